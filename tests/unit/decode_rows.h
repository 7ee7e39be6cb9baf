#pragma once

#include <gtest/gtest.h>

#include <string>

#include "decode_support.h"
#include "text/hex_text.h"

// Decodes one row and compares the whole listing text and the advance.
inline void ExpectRowDecodes(const DecodeRow& row) {
  const Decoded decoded = DecodeAt(row.bytes, row.cursor);
  EXPECT_EQ(decoded.text, ExpectedText(row));
  EXPECT_EQ(decoded.advance, row.advance);
}

// A case name from the row's bytes and cursor, the cursor in decimal
// (x51C8FFFC_at4096), so that a failing case names its row.
inline std::string RowName(const testing::TestParamInfo<DecodeRow>& info) {
  std::string name = "x";
  for (const std::uint8_t byte : info.param.bytes) AppendHexByte(name, byte);
  name += "_at";
  name += std::to_string(info.param.cursor);
  return name;
}
