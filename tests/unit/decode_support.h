#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_instruction.h"
#include "text/line_text.h"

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
