#include <gtest/gtest.h>

#include <vector>

#include "decode_support.h"

namespace varodine {

namespace {

using MovemRows = testing::TestWithParam<DecodeRow>;

TEST_P(MovemRows, ListsTextAndAdvance) { ExpectRowDecodes(GetParam()); }

// Register to memory with the predecrement mode: bit 15 is d0, bit 0 is a7.
const std::vector<DecodeRow> kPredecrementLayout = {
    {{0x48, 0xE7, 0xFF, 0xFE}, 0, "movem.l d0/d1/d2/d3/d4/d5/d6/d7/a0/a1/a2/a3/a4/a5/a6,-(a7)", 4},
    {{0x48, 0xE7, 0xFF, 0xFF}, 0, "movem.l d0/d1/d2/d3/d4/d5/d6/d7/a0/a1/a2/a3/a4/a5/a6/a7,-(a7)", 4},
    {{0x48, 0xE7, 0xC0, 0xC0}, 0, "movem.l d0/d1/a0/a1,-(a7)", 4},
    {{0x48, 0xE7, 0x80, 0x01}, 0, "movem.l d0/a7,-(a7)", 4},
    {{0x48, 0xA7, 0x80, 0x00}, 0, "movem.w d0,-(a7)", 4},
    {{0x48, 0xA7, 0x00, 0x01}, 0, "movem.w a7,-(a7)", 4},
};
INSTANTIATE_TEST_SUITE_P(Predecrement, MovemRows, testing::ValuesIn(kPredecrementLayout), RowName);

// Every other mode, and memory to register whatever the mode: bit 0 is d0,
// bit 15 is a7, listed from a7 down to d0.
const std::vector<DecodeRow> kControlLayout = {
    {{0x4C, 0xDF, 0x7F, 0xFF}, 0, "movem.l (a7)+,a6/a5/a4/a3/a2/a1/a0/d7/d6/d5/d4/d3/d2/d1/d0", 4},
    {{0x4C, 0xDF, 0xFF, 0xFF}, 0, "movem.l (a7)+,a7/a6/a5/a4/a3/a2/a1/a0/d7/d6/d5/d4/d3/d2/d1/d0", 4},
    {{0x4C, 0xDF, 0x03, 0x03}, 0, "movem.l (a7)+,a1/a0/d1/d0", 4},
    {{0x4C, 0xD8, 0x80, 0x01}, 0, "movem.l (a0)+,a7/d0", 4},
    {{0x4C, 0x98, 0x00, 0x01}, 0, "movem.w (a0)+,d0", 4},
    {{0x48, 0xD0, 0x00, 0x01}, 0, "movem.l d0,(a0)", 4},
    {{0x48, 0x90, 0x80, 0x00}, 0, "movem.w a7,(a0)", 4},
    {{0x48, 0xD8, 0x00, 0x01}, 0, "movem.l d0,(a0)+", 4},
    {{0x4C, 0xE0, 0x00, 0x01}, 0, "movem.l -(a0),d0", 4},
    {{0x4C, 0x10, 0x00, 0x01}, 0, "movem.w (a0),d0", 4},
    {{0x48, 0x88, 0x00, 0x01}, 0, "movem.w d0,a0", 4},
};
INSTANTIATE_TEST_SUITE_P(Control, MovemRows, testing::ValuesIn(kControlLayout), RowName);

// The operand's extension words lie behind the mask word.
const std::vector<DecodeRow> kOperandWords = {
    {{0x48, 0xA8, 0x01, 0x00, 0xFF, 0xF0}, 0, "movem.w a0,$FFF0(a0)", 6},
    {{0x4C, 0xE8, 0x00, 0x03, 0x00, 0x10}, 0, "movem.l $0010(a0),d1/d0", 6},
    {{0x48, 0xF9, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x00}, 0, "movem.l d0,$00FF0000.l", 8},
    {{0x4C, 0xB9, 0x00, 0xFF, 0x00, 0x00, 0x10, 0x00}, 0, "movem.w $00001000.l,d7/d6/d5/d4/d3/d2/d1/d0", 8},
    {{0x4C, 0xBA, 0x00, 0xFF, 0x00, 0x10}, 0x200, "movem.w $0214(pc),d7/d6/d5/d4/d3/d2/d1/d0", 6},
    {{0x48, 0xBA, 0x00, 0x01, 0x00, 0x10}, 0x200, "movem.w d0,$0214(pc)", 6},
};
INSTANTIATE_TEST_SUITE_P(OperandWords, MovemRows, testing::ValuesIn(kOperandWords), RowName);

// An all-zero mask lists nothing; the comma stays.
const std::vector<DecodeRow> kEmptyMask = {
    {{0x48, 0xE7, 0x00, 0x00}, 0, "movem.l ,-(a7)", 4},
    {{0x4C, 0xDF, 0x00, 0x00}, 0, "movem.l (a7)+,", 4},
};
INSTANTIATE_TEST_SUITE_P(EmptyMask, MovemRows, testing::ValuesIn(kEmptyMask), RowName);

// A refused operand discards the list already built (48 FD) and does not
// skip the mask word.
const std::vector<DecodeRow> kFailures = {
    {{0x48, 0xFD, 0x00, 0x01}, 0, kInvalid, 2},
    {{0x4C, 0xFD, 0x00, 0x01}, 0, kInvalid, 2},
    {{0x48, 0xFF, 0xFF, 0xFF}, 0x30, kInvalid, 2},
};
INSTANTIATE_TEST_SUITE_P(Failure, MovemRows, testing::ValuesIn(kFailures), RowName);

}  // namespace

}  // namespace varodine
