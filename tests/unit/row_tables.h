#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_support.h"
#include "text/hex_text.h"

// "08 D1 00 07 at 0x0": the row's bytes and cursor, naming a failing row.
inline std::string RowLabel(const DecodeRow& row) {
  std::string name;
  for (std::uint8_t byte : row.bytes) {
    AppendHexByte(name, byte);
    name += ' ';
  }
  return name + "at " + std::to_string(row.cursor);
}

// Decodes every row at its cursor and compares the whole text and the advance.
inline void ExpectRowsDecode(const std::vector<DecodeRow>& rows) {
  for (const DecodeRow& row : rows) {
    SCOPED_TRACE(RowLabel(row));
    const Decoded decoded = DecodeAt(row.bytes, row.cursor);
    EXPECT_EQ(decoded.text, ExpectedText(row));
    EXPECT_EQ(decoded.advance, row.advance);
  }
}
