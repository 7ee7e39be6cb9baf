/*
 * Decodes words at the end of images that have no spare bytes, so that operands which need
 * extension words have to reach past the end. All calls of a test share one text string, which
 * each decode must leave non-empty and ending in a newline.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_instruction.h"

namespace varodine {

namespace {

// Each image holds exactly the file's bytes, so in the sanitizer build any
// read outside them is reported.
void ExpectDecodesInside(const std::vector<std::uint8_t>& image, std::int32_t cursor, std::string& text) {
  const std::int32_t before = cursor;
  DecodeInstruction(Image(image), cursor, text);
  const std::int32_t advance = cursor - before;
  // The advance is judged, not the cursor, because a start at 3 makes every valid end odd.
  ASSERT_TRUE(advance >= 2 && advance <= 10 && advance % 2 == 0) << advance;
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
}

// From cursor 3 the straddling image offers just its last byte, the low half of `word`, as the
// first opcode byte: for 0x1234 that is 0x34, and the second byte lies outside.
TEST(ImageEnd, EveryWordInTheLastTwoBytesAndStraddlingTheLastByte) {
  std::string text;
  std::vector<std::uint8_t> lastTwo = {0x4E, 0x71, 0x4E, 0x71, 0, 0};
  std::vector<std::uint8_t> straddling = {0x4E, 0x71, 0x4E, 0};
  for (int word = 0; word <= 0xFFFF; ++word) {
    SCOPED_TRACE(word);
    lastTwo[4] = static_cast<std::uint8_t>(word >> 8);
    lastTwo[5] = static_cast<std::uint8_t>(word);
    ExpectDecodesInside(lastTwo, 4, text);
    straddling[2] = static_cast<std::uint8_t>(word >> 8);
    straddling[3] = static_cast<std::uint8_t>(word);
    ExpectDecodesInside(straddling, 3, text);
  }
}

// Here even the shortest advance, 2, carries the cursor past the end of the one-byte image.
TEST(ImageEnd, EveryWordOfATwoByteFileAndEveryByteOfAOneByteFile) {
  std::string text;
  std::vector<std::uint8_t> two(2), one(1);
  for (int word = 0; word <= 0xFFFF; ++word) {
    SCOPED_TRACE(word);
    two[0] = static_cast<std::uint8_t>(word >> 8);
    two[1] = static_cast<std::uint8_t>(word);
    ExpectDecodesInside(two, 0, text);
  }
  for (int byte = 0; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    one[0] = static_cast<std::uint8_t>(byte);
    ExpectDecodesInside(one, 0, text);
  }
}

}  // namespace

}  // namespace varodine
