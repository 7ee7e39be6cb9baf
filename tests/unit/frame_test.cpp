/*
 * Checks what holds for the decoder around any single instruction: the invalid-word line, the
 * state carried between calls, and reads and cursor moves at the limits of the image and of the
 * cursor's type.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "decode_support.h"

namespace varodine {

namespace {

TEST(DecodeInstruction, LinesAAndFAreInvalidWordsWhateverTheSecondByte) {
  for (int first : {0xA0, 0xA5, 0xAF, 0xF0, 0xF7, 0xFF}) {
    for (int second : {0x00, 0x5A, 0xFF}) {
      // The two bytes behind the word must stay unread by the cursor: the advance is 2, not 4.
      const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second),
                                               0x12, 0x34};
      SCOPED_TRACE(first * 256 + second);
      const Decoded decoded = DecodeAt(bytes, 0x10);
      EXPECT_EQ(decoded.text, InvalidLine(bytes, 0x10));
      EXPECT_EQ(decoded.advance, 2);
    }
  }
}

// Other tests build the expected line with InvalidWordLine, so only literal texts like these would
// notice a change in its format.
TEST(DecodeInstruction, InvalidWordTexts) {
  EXPECT_EQ(DecodeAt({0xA5, 0x5A}, 0x10).text, "dc.w $A55A\t; Invalid Opcode\t; offset $00000010\n");
  EXPECT_EQ(DecodeAt({0xFF, 0xFF}, 0x20).text, "dc.w $FFFF\t; Invalid Opcode\t; offset $00000020\n");
}

TEST(DecodeInstruction, StartsEveryInstructionAfresh) {
  // A long-immediate move leaves ExtensionCount at 8; the next instruction
  // must not inherit it, nor any text.
  const std::vector<std::uint8_t> image = {0x23, 0xFC, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x10, 0x00, 0xA0, 0x00};
  // The cursor goes from 0 to 10 over the move, then to 12 over 0xA000, which is why the second
  // trailer shows offset $0000000A.
  std::int32_t cursor = 0;
  std::string text = "left over";
  DecodeInstruction(Image(image), cursor, text);
  DecodeInstruction(Image(image), cursor, text);
  EXPECT_EQ(text, "dc.w $A000\t; Invalid Opcode\t; offset $0000000A\n");
  EXPECT_EQ(cursor, 12);
}

TEST(DecodeInstruction, BytesOutsideTheImageReadAsZero) {
  // A word at the very end, and cursors past either end of the image.
  const std::vector<std::uint8_t> image = {0xA1};
  std::int32_t cursor = 0;
  EXPECT_EQ(DecodeInstruction(Image(image), cursor), "dc.w $A100\t; Invalid Opcode\t; offset $00000000\n");
  EXPECT_EQ(cursor, 2);
  const std::vector<std::uint8_t> empty;
  // Two bytes on from 0x7FFFFFFE would overflow a signed 32-bit cursor, so it is expected to stop
  // at the maximum, an advance of 1.
  cursor = std::numeric_limits<std::int32_t>::max() - 1;
  const std::string text = DecodeInstruction(Image(empty), cursor);
  EXPECT_NE(text.find("\t; offset $7FFFFFFE\n"), std::string::npos);
  EXPECT_EQ(cursor, std::numeric_limits<std::int32_t>::max());
}

}  // namespace

}  // namespace varodine
