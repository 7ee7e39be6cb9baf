/*
 * Checks the text helpers that the decoders build their lines from: hex digits, condition names,
 * the offset trailer, the invalid-word line, size suffixes and cursor movement. The tests call the
 * helpers directly, mostly with values at the edges of their ranges. The size suffix tests also
 * cover the state shared with the operand renderers: on refusal the text is replaced and the
 * cursor moves, but ExtensionCount is left alone.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "text/condition_names.h"
#include "text/hex_text.h"
#include "text/line_text.h"
#include "text/size_field.h"
#include "tests/support/text_with.h"

namespace varodine {

namespace {

// Values outside 0 to 255 are cut to their low byte, so a negative displacement prints in two's
// complement: -126 is 256 - 126 = 0x82.
TEST(HexByte, TwoUpperCaseDigitsOfTheLowByte) {
  const struct {
    int value;
    const char* text;
  } rows[] = {{0x00, "00"}, {0x0A, "0A"}, {0x3C, "3C"}, {0xFF, "FF"}, {0x134, "34"}, {-1, "FF"}, {-126, "82"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(HexByte(row.value), row.text);
  }
}

// Targets may lie before the image or beyond 0xFFFF; both wrap to four digits, so -2 gives FFFE
// and 0x10000 gives 0000.
TEST(AppendTargetDigits, LowSixteenBitsOfAnyTarget) {
  const struct {
    long long target;
    const char* text;
  } rows[] = {{0, "0000"}, {0x112, "0112"}, {0xFFFF, "FFFF"}, {0x10000, "0000"}, {0x12345, "2345"},
              {-2, "FFFE"}, {-126, "FF82"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    TextBuffer text = TextWith("");
    AppendTargetDigits(text, row.target);
    EXPECT_EQ(text.view(), row.text);
  }
}

// Every digit value at every place of the eight digits, against the C
// library's own formatting.
TEST(WriteHexLong, EveryDigitAtEveryPlace) {
  // The outer loops put one digit at one place, and rest fills the other seven, so a digit that
  // disturbs its neighbours would show up.
  for (int place = 0; place < 8; ++place) {
    for (std::uint32_t digit = 0; digit < 16; ++digit) {
      for (const std::uint32_t rest : {0x00000000u, 0xFFFFFFFFu, 0x9A9A9A9Au, 0x12345678u}) {
        // Clears the four bits at the place before setting them: place 1, digit 0xA and rest
        // 0x12345678 give 0x123456A8.
        const std::uint32_t value = (rest & ~(0xFu << (4 * place))) | digit << (4 * place);
        // Exactly eight characters with no terminator, so the comparison below has to pass the
        // length.
        char written[8];
        WriteHexLong(written, value);
        char expected[9];
        std::snprintf(expected, sizeof expected, "%08X", static_cast<unsigned>(value));
        EXPECT_EQ(std::string(written, 8), expected) << std::hex << value;
      }
    }
  }
}

// The array is indexed directly by the four-bit condition field, so its order is part of the
// encoding; swapping two entries would rename instructions.
TEST(ConditionNames, TableInConditionFieldOrder) {
  const char* expected[] = {"t", "f", "hi", "ls", "cc", "cs", "ne", "eq",
                            "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
  for (int field = 0; field < 16; ++field) EXPECT_EQ(ConditionNames[field], expected[field]) << field;
}

// Bit numbers run from 0 to 7, the bits of one byte: BitMask(3) is 8.
TEST(BitMask, SingleBits) {
  for (int n = 0; n < 8; ++n) EXPECT_EQ(BitMask(n), 1 << n);
}

// The trailer carries the newline that ends a listing line. The largest 32-bit signed cursor still
// fits in the eight digits.
TEST(OffsetTrailer, EightDigitsOfTheCursor) {
  EXPECT_EQ(OffsetTrailer(0), "\t; offset $00000000\n");
  EXPECT_EQ(OffsetTrailer(0x3FE), "\t; offset $000003FE\n");
  EXPECT_EQ(OffsetTrailer(0x1000000), "\t; offset $01000000\n");
  EXPECT_EQ(OffsetTrailer(std::numeric_limits<std::int32_t>::max()), "\t; offset $7FFFFFFF\n");
}

// Only the two bytes at the cursor are shown, even when extension words follow: 06 C0 12 34 gives
// $06C0.
TEST(InvalidWordLine, InstructionWordOnly) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::int32_t cursor;
    const char* text;
  } rows[] = {
      {{0xA0, 0x00}, 0, "dc.w $A000\t; Invalid Opcode\t; offset $00000000\n"},
      {{0xF1, 0x23}, 0x100, "dc.w $F123\t; Invalid Opcode\t; offset $00000100\n"},
      {{0x06, 0xC0, 0x12, 0x34}, 0x2E, "dc.w $06C0\t; Invalid Opcode\t; offset $0000002E\n"},
      // A word at the last byte of the image: its second byte reads as zero.
      {{0x4E}, 0, "dc.w $4E00\t; Invalid Opcode\t; offset $00000000\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Zero padding puts the word at its cursor, so the helper must read there and not at the start
    // of the image.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(row.cursor), 0);
    image.insert(image.end(), row.bytes.begin(), row.bytes.end());
    EXPECT_EQ(InvalidWordLine(Image(image), row.cursor), row.text);
  }
}

// Bits 7-6 of the second byte select the size, and the rows take the lowest and highest byte of
// each range. The result is the size in bytes, and the suffix ends with the space that comes
// before the operands.
TEST(AppendSizeSuffix, SizeFieldAndItsBoundaries) {
  const struct {
    std::uint8_t second;
    const char* suffix;
    int result;
  } rows[] = {{0x00, ".b ", 1}, {0x3F, ".b ", 1}, {0x40, ".w ", 2}, {0x7F, ".w ", 2},
              {0x80, ".l ", 4}, {0xBF, ".l ", 4}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.second);
    const std::vector<std::uint8_t> image = {0x44, row.second};
    std::int32_t cursor = 0;
    TextBuffer text = TextWith("neg");
    EXPECT_EQ(AppendSizeSuffix(Image(image), cursor, text), row.result);
    EXPECT_EQ(text.view(), std::string("neg") + row.suffix);
    EXPECT_EQ(cursor, 0);
  }
}

// The word starts at 2, so the invalid line must name that offset even though the cursor has
// reached 4 by the time the call returns.
TEST(AppendSizeSuffix, SizeFieldElevenReplacesTheTextAndMovesByTwo) {
  for (const std::uint8_t second : {0xC0, 0xFF}) {
    const std::vector<std::uint8_t> image = {0x00, 0x00, 0x06, second, 0x12, 0x34};
    std::int32_t cursor = 2;
    ExtensionCount = 4;
    TextBuffer text = TextWith("addi");
    EXPECT_EQ(AppendSizeSuffix(Image(image), cursor, text), OperandFailed);
    EXPECT_EQ(text.view(), InvalidWordLine(Image(image), 2));
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(ExtensionCount, 4);
  }
}

// Adding 10 to the maximum less 3 would overflow a signed 32-bit integer, so the cursor is held at
// the maximum.
TEST(AdvanceCursor, StopsAtTheLargestOffset) {
  std::int32_t cursor = 10;
  AdvanceCursor(cursor, 4);
  EXPECT_EQ(cursor, 14);
  cursor = std::numeric_limits<std::int32_t>::max() - 3;
  AdvanceCursor(cursor, 10);
  EXPECT_EQ(cursor, std::numeric_limits<std::int32_t>::max());
}

}  // namespace

}  // namespace varodine
