/*
 * Calls the source and destination operand renderers directly, without the instruction decoder
 * around them. Each row places bytes at a cursor behind zero padding, presets the shared
 * ExtensionCount and compares what the renderer leaves behind. On success the text grows, the
 * count moves past the operand's words and the cursor stays; on refusal the text is replaced and
 * the cursor moves by two. The count has to be set before each call, because the renderers read it
 * to find their next extension word.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "operands/operands.h"
#include "text/line_text.h"
#include "text/size_field.h"
#include "tests/support/text_with.h"

namespace varodine {

namespace {

// One renderer call: bytes at the cursor, size code, ExtensionCount before,
// the text appended and ExtensionCount after.
struct OperandRow {
  // Also the number of zero bytes placed before the row's bytes, so it must not be negative.
  std::int32_t cursor;
  std::vector<std::uint8_t> bytes;
  // Operand width in bytes, which decides how an immediate is read: 1 prints the low byte of a
  // whole word, 2 a word, 4 a long. With 0 the row for 4E BC expects a bare "#$" and an unchanged
  // count.
  int sizeCode;
  // Extension bytes already used when the renderer is called. Its next word is at cursor + 2 +
  // this count: cursor 0x200 with count 2 reads at 0x204, and displacement 0x10 gives $0214(pc).
  std::int32_t countBefore;
  std::string appended;
  std::int32_t countAfter;
};

using Renderer = int (*)(const Image&, std::int32_t&, int, TextBuffer&);

// The "op " already in the buffer shows that the renderer appends and leaves earlier text alone.
// The cursor must stay put, since the address of a later operand is still worked out from it.
void ExpectRendered(Renderer render, const OperandRow& row) {
  SCOPED_TRACE(row.appended);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(row.cursor), 0);
  image.insert(image.end(), row.bytes.begin(), row.bytes.end());
  std::int32_t cursor = row.cursor;
  // Shared between calls, so a value left by the previous row would shift where this row's
  // extension words are read.
  ExtensionCount = row.countBefore;
  TextBuffer text = TextWith("op ");
  EXPECT_EQ(render(Image(image), cursor, row.sizeCode, text), 0);
  EXPECT_EQ(text.view(), "op " + row.appended);
  EXPECT_EQ(ExtensionCount, row.countAfter);
  EXPECT_EQ(cursor, row.cursor);
}

// Starts with a half-written line to show that refusal throws away the mnemonic and the first
// operand too. The rows leave the appended text empty because it is not looked at here.
void ExpectFailed(Renderer render, const OperandRow& row) {
  SCOPED_TRACE(row.cursor);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(row.cursor), 0);
  image.insert(image.end(), row.bytes.begin(), row.bytes.end());
  std::int32_t cursor = row.cursor;
  ExtensionCount = row.countBefore;
  TextBuffer text = TextWith("move.w #$1234,");
  EXPECT_EQ(render(Image(image), cursor, row.sizeCode, text), OperandFailed);
  // Built from row.cursor, since the renderer has already moved its own cursor past the word.
  EXPECT_EQ(text.view(), InvalidWordLine(Image(image), row.cursor));
  EXPECT_EQ(cursor, row.cursor + 2);
  EXPECT_EQ(ExtensionCount, row.countAfter);
}

TEST(AppendSourceOperand, EveryAddressingMode) {
  // Index words carry the register in the top four bits, the size in bit 11 and a signed
  // displacement in the low byte. At 0x234, A8 7F means a2, long, +0x7F, so the target is 0x236 +
  // 0x7F = 0x2B5.
  const OperandRow rows[] = {
      {0x0, {0x30, 0x01}, 2, 0, "d1", 0},
      {0x0, {0x20, 0x09}, 4, 0, "a1", 0},
      {0x0, {0x30, 0x12}, 2, 0, "(a2)", 0},
      {0x0, {0x30, 0x1B}, 2, 0, "(a3)+", 0},
      {0x0, {0x30, 0x24}, 2, 0, "-(a4)", 0},
      {0x0, {0x30, 0x2D, 0xFF, 0xFE}, 2, 0, "$FFFE(a5)", 2},
      {0x0, {0x30, 0x36, 0xF0, 0x04}, 2, 0, "$04(a6,a7.w)", 2},
      {0x0, {0x30, 0x30, 0x18, 0x80}, 2, 0, "$80(a0,d1.l)", 2},
      {0x0, {0x30, 0x38, 0x12, 0x34}, 2, 0, "$1234.w", 2},
      {0x0, {0x20, 0x39, 0x00, 0x12, 0x34, 0x56}, 4, 0, "$00123456.l", 4},
      {0x100, {0x30, 0x3A, 0x00, 0x10}, 2, 0, "$0112(pc)", 2},
      {0x100, {0x30, 0x3A, 0xFF, 0xFE}, 2, 0, "$0100(pc)", 2},
      {0x40, {0x30, 0x3B, 0x20, 0xF0}, 2, 0, "$0032(pc,d2.w)", 2},
      {0x234, {0x30, 0x3B, 0xA8, 0x7F}, 2, 0, "$02B5(pc,a2.l)", 2},
      // A target before the start of the image prints its low 16 bits.
      {0x0, {0x30, 0x3B, 0x00, 0x80}, 2, 0, "$FF82(pc,d0.w)", 2},
      {0x0, {0x30, 0x3A, 0x80, 0x00}, 2, 0, "$8002(pc)", 2},
      {0x0, {0x30, 0x3C, 0x12, 0x34}, 2, 0, "#$1234", 2},
      {0x0, {0x10, 0x3C, 0xAB, 0x7F}, 1, 0, "#$7F", 2},
      {0x0, {0x20, 0x3C, 0x12, 0x34, 0x56, 0x78}, 4, 0, "#$12345678", 4},
      {0x0, {0x4E, 0xBC, 0x12, 0x34}, 0, 0, "#$", 0},
      {0x0, {0x4C, 0xA8, 0x00, 0xFF, 0x00, 0x10}, 2, 2, "$0010(a0)", 4},
      {0x200, {0x4C, 0xBA, 0x00, 0xFF, 0x00, 0x10}, 2, 2, "$0214(pc)", 4},
  };
  for (const auto& row : rows) ExpectRendered(AppendSourceOperand, row);
}

TEST(AppendSourceOperand, ModeSevenRegistersFiveToSevenFail) {
  // The last row enters with count 2 and keeps it: refusal does not reset the count.
  const OperandRow rows[] = {
      {0x0, {0x30, 0x3D}, 2, 0, "", 0},
      {0x234, {0x30, 0x3E}, 2, 0, "", 0},
      {0x0, {0x30, 0x3F}, 2, 2, "", 2},
  };
  for (const auto& row : rows) ExpectFailed(AppendSourceOperand, row);
}

TEST(AppendDestinationOperand, EveryAddressingModeAndField) {
  const OperandRow rows[] = {
      // The move family's destination field, word bits 11-6.
      {0x0, {0x30, 0x01}, 2, 0, "d0", 0},
      {0x0, {0x32, 0x41}, 2, 0, "a1", 0},
      {0x0, {0x30, 0x81}, 2, 0, "(a0)", 0},
      {0x0, {0x30, 0xC1}, 2, 0, "(a0)+", 0},
      {0x0, {0x31, 0x01}, 2, 0, "-(a0)", 0},
      {0x0, {0x31, 0x41, 0x00, 0x10}, 2, 0, "$0010(a0)", 2},
      {0x0, {0x31, 0x81, 0x98, 0xFE}, 2, 0, "$FE(a0,a1.l)", 2},
      {0x0, {0x31, 0xC1, 0x12, 0x34}, 2, 0, "$1234.w", 2},
      {0x0, {0x23, 0xC1, 0x00, 0x01, 0x23, 0x45}, 4, 0, "$00012345.l", 4},
      {0x0, {0x23, 0xFC, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x10, 0x00}, 4, 4, "$00001000.l", 8},
      {0x0, {0x11, 0xFC, 0x00, 0x41, 0x20, 0x00}, 1, 2, "$2000.w", 4},
      {0x100, {0x35, 0xC0, 0x00, 0x10}, 2, 0, "$0112(pc)", 2},
      {0x100, {0x37, 0xC0, 0x10, 0xFC}, 2, 0, "$00FE(pc,d1.w)", 2},
      {0x0, {0x39, 0xC0, 0x12, 0x34}, 2, 0, "#$1234", 2},
      {0x0, {0x19, 0xC0, 0xAB, 0x7F}, 1, 0, "#$7F", 2},
      {0x0, {0x29, 0xC0, 0x12, 0x34, 0x56, 0x78}, 4, 0, "#$12345678", 4},
      // Line 0: a pending byte immediate becomes a whole word first.
      {0x0, {0x00, 0x28, 0x00, 0x12, 0x00, 0x10}, 1, 1, "$0010(a0)", 4},
      {0x0, {0x00, 0x39, 0x00, 0xFF, 0x00, 0x01, 0x23, 0x45}, 1, 1, "$00012345.l", 6},
      {0x0, {0x00, 0x00, 0x00, 0x12}, 1, 1, "d0", 2},
      // Line 0's mode field 001: a data register, or a displacement.
      {0x0, {0x00, 0x08, 0x00, 0x12}, 1, 1, "d0", 2},
      {0x0, {0x08, 0x08, 0x00, 0x03}, 1, 2, "d4", 2},
      {0x0, {0x02, 0x89, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x10}, 4, 4, "$0010(a1)", 6},
      // Every other line: the effective address of the second byte.
      {0x0, {0x40, 0xC0}, 2, 0, "d0", 0},
      {0x0, {0x42, 0x80}, 4, 0, "d0", 0},
      {0x0, {0x46, 0x50}, 2, 0, "(a0)", 0},
      {0x0, {0x48, 0xA8, 0x00, 0xFF, 0x00, 0x10}, 2, 2, "$0010(a0)", 4},
      {0x0, {0x4A, 0xD0}, 1, 0, "(a0)", 0},
      {0x0, {0x5F, 0x48}, 2, 0, "a0", 0},
      {0x0, {0xD1, 0x50}, 2, 0, "(a0)", 0},
      {0x0, {0xE7, 0xF8, 0x12, 0x34}, 2, 0, "$1234.w", 2},
  };
  for (const auto& row : rows) ExpectRendered(AppendDestinationOperand, row);
}

TEST(AppendDestinationOperand, ModeSevenRegistersFiveToSevenFail) {
  // 3B C0 has register 5 and mode 7 in bits 11-6; its low six bits alone would name d0.
  const OperandRow rows[] = {
      {0x0, {0x3B, 0xC0}, 2, 0, "", 0},
      {0x0, {0x3F, 0xFC, 0x12, 0x34}, 2, 2, "", 2},
      // The entry rule has already turned the pending byte immediate into 2.
      {0x0, {0x00, 0x3D, 0x00, 0x12}, 1, 1, "", 2},
  };
  for (const auto& row : rows) ExpectFailed(AppendDestinationOperand, row);
}

}  // namespace

}  // namespace varodine
