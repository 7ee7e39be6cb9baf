/*
 * Checks the decoding of words that begin with the hex digit 4, one test case per table row. Each
 * table is a group of related words and is instantiated under its own prefix, so a failing case
 * shows its group, its bytes and its cursor. Where bit patterns overlap, the tables fix which
 * instruction wins.
 */
#include <gtest/gtest.h>

#include <vector>

#include "decode_support.h"

namespace varodine {

namespace {

using Line4Rows = testing::TestWithParam<DecodeRow>;

// The rows hold text without the trailer; ExpectRowDecodes adds it from the row's cursor before it
// compares.
TEST_P(Line4Rows, ListsTextAndAdvance) { ExpectRowDecodes(GetParam()); }

// Status-register moves, the single-operand group, ext, nbcd, swap, pea,
// illegal, tas and tst, in the order in which the line tests them.
const std::vector<DecodeRow> kOperandGroups = {
    {{0x40, 0xC0}, 0, "move sr,d0", 2},
    {{0x40, 0xC8}, 0, "move sr,a0", 2},
    {{0x40, 0xE8, 0x00, 0x10}, 0, "move sr,$0010(a0)", 4},
    {{0x44, 0xD0}, 0, "move (a0),ccr", 2},
    {{0x44, 0xFC, 0x00, 0x05}, 0, "move #$05,ccr", 4},
    {{0x44, 0xFC, 0x12, 0x34}, 0, "move #$34,ccr", 4},  // the high byte is ignored, as for ori to ccr
    {{0x46, 0xD8}, 0, "move (a0)+,sr", 2},
    {{0x46, 0xFC, 0x27, 0x00}, 0, "move #$2700,sr", 4},
    {{0x42, 0xC0}, 0, "move", 2},
    {{0x42, 0xFF}, 0, "move", 2},
    {{0x40, 0x80}, 0, "negx.l d0", 2},
    {{0x40, 0x39, 0x00, 0x00, 0x12, 0x34}, 0, "negx.b $00001234.l", 6},
    {{0x42, 0x50}, 0, "clr.w (a0)", 2},
    {{0x42, 0x79, 0x00, 0xFF, 0x00, 0x00}, 0, "clr.w $00FF0000.l", 6},
    {{0x44, 0x03}, 0, "neg.b d3", 2},
    {{0x46, 0xA1}, 0, "not.l -(a1)", 2},
    {{0x48, 0x80}, 0, "ext.w d0", 2},
    {{0x48, 0xC1}, 0, "ext.l d1", 2},
    {{0x48, 0x00}, 0, "nbcd.b d0", 2},
    {{0x48, 0x10}, 0, "nbcd.b (a0)", 2},
    {{0x48, 0x09}, 0, "nbcd.b a1", 2},
    {{0x48, 0x47}, 0, "swap.w d7", 2},
    {{0x48, 0x50}, 0, "pea.l (a0)", 2},
    {{0x48, 0x68, 0xFF, 0xFE}, 0, "pea.l $FFFE(a0)", 4},
    {{0x4A, 0xFC}, 0, "illegal", 2},
    {{0x4A, 0xC0}, 0, "tas.b d0", 2},
    {{0x4A, 0xD0}, 0, "tas.b (a0)", 2},
    {{0x4A, 0x40}, 0, "tst.w d0", 2},
    {{0x4A, 0x48}, 0, "tst.w a0", 2},
    {{0x4A, 0xB9, 0x00, 0x00, 0x10, 0x00}, 0, "tst.l $00001000.l", 6},
    {{0x4A, 0x3C, 0x00, 0x12}, 0, "tst.b #$12", 4},
};
// GoogleTest needs unique names within an instantiation, and RowName uses only bytes and cursor,
// so a row must not be repeated in a table. 0x4AFC shows why order counts: its bits also fit tas
// with an immediate operand, so illegal has to be recognised first.
INSTANTIATE_TEST_SUITE_P(Operand, Line4Rows, testing::ValuesIn(kOperandGroups), RowName);

// First byte 0x4E: the control group, and jsr or jmp for the rest.
const std::vector<DecodeRow> kControlGroup = {
    {{0x4E, 0x40}, 0, "trap #0", 2},
    {{0x4E, 0x49}, 0, "trap #9", 2},
    {{0x4E, 0x4A}, 0, "trap #10", 2},
    {{0x4E, 0x4F}, 0, "trap #15", 2},
    {{0x4E, 0x56, 0xFF, 0xF8}, 0, "link a6,#$FFF8", 4},
    {{0x4E, 0x50, 0x00, 0x00}, 0, "link a0,#$0000", 4},
    {{0x4E, 0x5E}, 0, "unlk a6", 2},
    {{0x4E, 0x60}, 0, "move.l a0,usp", 2},
    {{0x4E, 0x6F}, 0, "move.l usp,a7", 2},
    {{0x4E, 0x70}, 0, "reset", 2},
    {{0x4E, 0x71}, 0, "nop", 2},
    {{0x4E, 0x72, 0x27, 0x00}, 0, "stop #$2700", 4},
    {{0x4E, 0x73}, 0, "rte", 2},
    {{0x4E, 0x75}, 0, "rts", 2},
    {{0x4E, 0x76}, 0, "trapv", 2},
    {{0x4E, 0x77}, 0, "rtr", 2},
    {{0x4E, 0x90}, 0, "jsr (a0)", 2},
    {{0x4E, 0xA8, 0x00, 0x10}, 0, "jsr $0010(a0)", 4},
    {{0x4E, 0xB9, 0x00, 0x00, 0x10, 0x00}, 0, "jsr $00001000.l", 6},
    {{0x4E, 0xD0}, 0, "jmp (a0)", 2},
    {{0x4E, 0xF8, 0x10, 0x00}, 0, "jmp $1000.w", 4},
    {{0x4E, 0x74, 0x00, 0x08}, 0, "jmp $08(a4,d0.w)", 4},
    {{0x4E, 0x78, 0x10, 0x00}, 0, "jmp $1000.w", 4},
    {{0x4E, 0x7C, 0x12, 0x34}, 0, "jmp #$", 2},
    {{0x4E, 0xBC, 0x12, 0x34}, 0, "jsr #$", 2},
    {{0x4E, 0x00}, 0, "jsr d0", 2},
    {{0x4E, 0xC8}, 0, "jmp a0", 2},
};
// Words outside the control group are split by word bit 6: set gives jmp, clear gives jsr. So
// 0x4E74 becomes a jmp with mode 110 and register 4, listed as $08(a4,d0.w), while 0x4E00 becomes
// jsr d0. The immediate forms 0x4E7C and 0x4EBC end at "#$" and advance by 2, leaving the
// following word to be decoded next.
INSTANTIATE_TEST_SUITE_P(Control, Line4Rows, testing::ValuesIn(kControlGroup), RowName);

// Odd first bytes: word bit 6 alone chooses lea or chk.
const std::vector<DecodeRow> kLeaAndChk = {
    {{0x41, 0xF9, 0x00, 0x00, 0x10, 0x00}, 0, "lea.l $00001000.l,a0", 6},
    {{0x43, 0xE8, 0x00, 0x10}, 0, "lea.l $0010(a0),a1", 4},
    {{0x4F, 0xEF, 0x00, 0x04}, 0, "lea.l $0004(a7),a7", 4},
    {{0x4B, 0xD0}, 0, "lea.l (a0),a5", 2},
    {{0x41, 0xC0}, 0, "lea.l d0,a0", 2},
    {{0x41, 0x40}, 0, "lea.l d0,a0", 2},
    {{0x4F, 0x48}, 0, "lea.l a0,a7", 2},
    {{0x41, 0x81}, 0, "chk.w d1,d0", 2},
    {{0x43, 0x90}, 0, "chk.w (a0),d1", 2},
    {{0x4F, 0xBC, 0x00, 0x10}, 0, "chk.w #$0010,d7", 4},
    {{0x41, 0x00}, 0, "chk.w d0,d0", 2},
};
// Word bit 7 makes no difference: 0x4140 and 0x41C0 both list as lea.l d0,a0, and 0x4100 is chk
// just as 0x4181 is. Word bits 11-9 give the register written last, so 0x4F names a7 for lea and
// d7 for chk.
INSTANTIATE_TEST_SUITE_P(LeaChk, Line4Rows, testing::ValuesIn(kLeaAndChk), RowName);

// Targets count from the extension word, two bytes after the cursor, with a signed displacement: 0
// + 2 + 0x10 gives $0012, and 0x300 + 2 - 2 gives $0300, the jsr's own offset.
const std::vector<DecodeRow> kProgramCounter = {
    {{0x48, 0x7A, 0x00, 0x10}, 0, "pea.l $0012(pc)", 4},
    {{0x4E, 0xFA, 0x00, 0x10}, 0, "jmp $0012(pc)", 4},
    {{0x45, 0xFA, 0x00, 0x10}, 0, "lea.l $0012(pc),a2", 4},
    {{0x4E, 0xBA, 0xFF, 0xFE}, 0x300, "jsr $0300(pc)", 4},
};
// RowName writes the cursor in decimal, so the row at 0x300 ends in _at768.
INSTANTIATE_TEST_SUITE_P(ProgramCounter, Line4Rows, testing::ValuesIn(kProgramCounter), RowName);

// A refused operand, wherever in the cascade: the invalid-word line.
const std::vector<DecodeRow> kFailures = {
    {{0x4A, 0xFF}, 0, kInvalid, 2},
    {{0x4E, 0x7D}, 0, kInvalid, 2},
    {{0x4E, 0x3F}, 0, kInvalid, 2},
    {{0x44, 0xFD}, 0x40, kInvalid, 2},
    {{0x42, 0xBE}, 0, kInvalid, 2},
    {{0x41, 0xFD}, 0, kInvalid, 2},
};
// These second bytes have mode field 111 with register field 5, 6 or 7. The marker makes
// ExpectedText build the line from the row's first two bytes and its cursor, so no part of a
// mnemonic already written may remain. 0x42FF has the same operand field as 0x4AFF but is no
// failure: it lists as a bare move.
INSTANTIATE_TEST_SUITE_P(Failure, Line4Rows, testing::ValuesIn(kFailures), RowName);

}  // namespace

}  // namespace varodine
