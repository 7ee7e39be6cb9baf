#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "decoder/decode_instruction.h"
#include "text/hex_text.h"
#include "text/line_text.h"

namespace varodine {

// One row of a decoder table: the bytes at the cursor, the cursor, the text
// without the trailer (or the whole invalid-word line) and the advance.
struct DecodeRow {
  std::vector<std::uint8_t> bytes;
  std::int32_t cursor;
  std::string text;
  std::int32_t advance;
};

struct Decoded {
  std::string text;
  std::int32_t advance;
};

// Decodes `bytes` placed at offset `cursor` of an image that holds exactly
// the zero bytes before them and the bytes themselves, nothing after.
inline Decoded DecodeAt(const std::vector<std::uint8_t>& bytes, std::int32_t cursor = 0) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(cursor), 0);
  image.insert(image.end(), bytes.begin(), bytes.end());
  std::int32_t moved = cursor;
  std::string text = DecodeInstruction(Image(image), moved);
  return {text, moved - cursor};
}

// The listing text that an instruction text without trailer becomes.
inline std::string WithTrailer(const std::string& text, std::int32_t cursor) {
  return text + OffsetTrailer(cursor);
}

// The invalid-word line of the first two bytes at `cursor`.
inline std::string InvalidLine(const std::vector<std::uint8_t>& bytes, std::int32_t cursor = 0) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(cursor), 0);
  image.insert(image.end(), bytes.begin(), bytes.end());
  return InvalidWordLine(Image(image), cursor);
}

// Rows whose text is the invalid-word line say so with this marker.
inline const std::string kInvalid = "<invalid>";

// The full text that a row expects.
inline std::string ExpectedText(const DecodeRow& row) {
  return row.text == kInvalid ? InvalidLine(row.bytes, row.cursor) : WithTrailer(row.text, row.cursor);
}

// "08 D1 00 07 at 0": the row's bytes and cursor, naming a failing row.
inline std::string RowLabel(const DecodeRow& row) {
  std::string label;
  for (const std::uint8_t byte : row.bytes) {
    label += HexByte(byte);
    label += ' ';
  }
  return label + "at " + std::to_string(row.cursor);
}

// Shown in test names and failures instead of the row's raw bytes.
inline void PrintTo(const DecodeRow& row, std::ostream* os) { *os << RowLabel(row); }

// Decodes one row and compares the whole listing text and the advance.
inline void ExpectRowDecodes(const DecodeRow& row) {
  const Decoded decoded = DecodeAt(row.bytes, row.cursor);
  EXPECT_EQ(decoded.text, ExpectedText(row));
  EXPECT_EQ(decoded.advance, row.advance);
}

inline void ExpectRowsDecode(const std::vector<DecodeRow>& rows) {
  for (const DecodeRow& row : rows) {
    SCOPED_TRACE(RowLabel(row));
    ExpectRowDecodes(row);
  }
}

// A parameterised case name from the row's bytes and cursor (x51C8FFFC_at4096).
inline std::string RowName(const testing::TestParamInfo<DecodeRow>& info) {
  std::string name = "x";
  for (const std::uint8_t byte : info.param.bytes) name += HexByte(byte);
  return name + "_at" + std::to_string(info.param.cursor);
}

}  // namespace varodine
