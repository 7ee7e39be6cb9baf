/*
 * Checks how move and movea words are decoded, using tables of byte sequences. One parameterised
 * body hands a row to ExpectRowDecodes, and three tables feed it: accepted operand pairs,
 * program-counter operands and refused operands. A row holds the bytes, the cursor they are
 * decoded at, the text wanted and the number of bytes to move on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "decode_support.h"

namespace varodine {

namespace {

using MoveRows = testing::TestWithParam<DecodeRow>;

TEST_P(MoveRows, ListsTextAndAdvance) { ExpectRowDecodes(GetParam()); }

// The source is in the low six bits of the word, mode before register; the destination is in bits
// 11-6, register before mode. Source extension words come first: 23 FC 12 34 56 78 00 00 10 00
// gives #$12345678, then $00001000.l, and advances 2 + 4 + 4 = 10.
const std::vector<DecodeRow> kMoves = {
    {{0x22, 0x00}, 0, "move.l d0,d1", 2},
    {{0x30, 0x40}, 0, "movea.w d0,a0", 2},
    {{0x32, 0x10}, 0, "move.w (a0),d1", 2},
    {{0x3E, 0x1F}, 0, "move.w (a7)+,d7", 2},
    {{0x20, 0xC1}, 0, "move.l d1,(a0)+", 2},
    {{0x2F, 0x00}, 0, "move.l d0,-(a7)", 2},
    {{0x10, 0x49}, 0, "movea.b a1,a0", 2},
    {{0x10, 0x09}, 0, "move.b a1,d0", 2},
    {{0x30, 0x3C, 0x12, 0x34}, 0, "move.w #$1234,d0", 4},
    {{0x1E, 0x3C, 0x00, 0xFF}, 0, "move.b #$FF,d7", 4},
    {{0x10, 0x3C, 0xAB, 0x7F}, 0, "move.b #$7F,d0", 4},
    {{0x2A, 0x3C, 0x80, 0x00, 0x00, 0x01}, 0, "move.l #$80000001,d5", 6},
    {{0x2C, 0x7C, 0x00, 0x00, 0x10, 0x00}, 0, "movea.l #$00001000,a6", 6},
    {{0x3A, 0x2E, 0x00, 0x08}, 0, "move.w $0008(a6),d5", 4},
    {{0x20, 0x30, 0x10, 0x08}, 0, "move.l $08(a0,d1.w),d0", 4},
    {{0x12, 0xB0, 0x08, 0xF4}, 0, "move.b $F4(a0,d0.l),(a1)", 4},
    {{0x11, 0x7C, 0x00, 0x12, 0x00, 0x10}, 0, "move.b #$12,$0010(a0)", 6},
    {{0x11, 0xFC, 0x00, 0x41, 0x20, 0x00}, 0, "move.b #$41,$2000.w", 6},
    {{0x13, 0xFC, 0x00, 0x41, 0x00, 0x00, 0x20, 0x00}, 0, "move.b #$41,$00002000.l", 8},
    {{0x33, 0xEE, 0x00, 0x04, 0x00, 0x00, 0x12, 0x34}, 0x10, "move.w $0004(a6),$00001234.l", 8},
    {{0x23, 0xF9, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 0, "move.l $12345678.l,$9ABCDEF0.l", 10},
    {{0x23, 0xFC, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x10, 0x00}, 0, "move.l #$12345678,$00001000.l", 10},
    {{0x31, 0xC0, 0x12, 0x34}, 0, "move.w d0,$1234.w", 4},
    {{0x39, 0xC0, 0x12, 0x34}, 0, "move.w d0,#$1234", 4},
};
INSTANTIATE_TEST_SUITE_P(Move, MoveRows, testing::ValuesIn(kMoves), RowName);

// Program-counter targets are counted from each operand's own extension word.
const std::vector<DecodeRow> kProgramCounterMoves = {
    {{0x3C, 0x3A, 0x00, 0x04}, 0, "move.w $0006(pc),d6", 4},
    {{0x3C, 0x3A, 0x00, 0x04}, 0x100, "move.w $0106(pc),d6", 4},
    {{0x35, 0xC0, 0x00, 0x10}, 0, "move.w d0,$0012(pc)", 4},
    {{0x37, 0xC0, 0x00, 0x08}, 0, "move.w d0,$000A(pc,d0.w)", 4},
    {{0x30, 0x3B, 0x20, 0xF0}, 0x40, "move.w $0032(pc,d2.w),d0", 4},
    {{0x35, 0xFA, 0x00, 0x10, 0x00, 0x20}, 0x100, "move.w $0112(pc),$0124(pc)", 6},
};
// In the last row the source's word lies at 0x102 and the destination's at 0x104, so displacements
// 0x10 and 0x20 give $0112 and $0124.
INSTANTIATE_TEST_SUITE_P(ProgramCounter, MoveRows, testing::ValuesIn(kProgramCounterMoves), RowName);

// A refused source or destination: the invalid-word line, and extension words
// already rendered are not skipped.
const std::vector<DecodeRow> kFailedMoves = {
    {{0x30, 0x3D}, 0, kInvalid, 2},
    {{0x3F, 0xC0}, 0, kInvalid, 2},
    {{0x3B, 0xFC, 0x12, 0x34}, 0x20, kInvalid, 2},
};
// In 3B FC 12 34 the immediate source is acceptable, but destination mode 7, register 5 is not;
// the advance of 2 leaves the cursor on the immediate.
INSTANTIATE_TEST_SUITE_P(Failure, MoveRows, testing::ValuesIn(kFailedMoves), RowName);

}  // namespace

}  // namespace varodine
