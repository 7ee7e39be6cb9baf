/*
 * Holds the decoder to tables of words whose first hex digit is 8, 9, B, C or D. Each row's bytes
 * are placed at the very end of an image and decoded once, then the whole text and the advance are
 * compared. The cursor matters for pc-relative operands and for the offset in the trailer.
 */
#include <gtest/gtest.h>

#include "decode_support.h"

namespace varodine {

namespace {

// The sbcd rows keep the .b suffix whatever word bits 7-6 hold: 0x8100 and 0x8140 give the same
// text. A byte immediate still takes a whole extension word, so or.b #$12 advances by 4.
TEST(Line8, DivideOrAndSbcd) {
  ExpectRowsDecode({
      {{0x80, 0xC1}, 0, "divu.w d1,d0", 2},
      {{0x8E, 0xC2}, 0, "divu.w d2,d7", 2},
      {{0x81, 0xFC, 0x00, 0x0A}, 0, "divs.w #$000A,d0", 4},
      {{0x81, 0x00}, 0, "sbcd.b d0,d0", 2},
      {{0x83, 0x0A}, 0, "sbcd.b -(a2),-(a1)", 2},
      {{0x8F, 0x0C}, 0, "sbcd.b -(a4),-(a7)", 2},
      {{0x81, 0x40}, 0, "sbcd.b d0,d0", 2},
      {{0x81, 0x88}, 0, "sbcd.b -(a0),-(a0)", 2},
      {{0x80, 0x41}, 0, "or.w d1,d0", 2},
      {{0x80, 0x09}, 0, "or.b a1,d0", 2},
      {{0x80, 0x3C, 0x00, 0x12}, 0, "or.b #$12,d0", 4},
      {{0x82, 0x28, 0x00, 0x04}, 0, "or.b $0004(a0),d1", 4},
      {{0x81, 0x50}, 0, "or.w d0,(a0)", 2},
  });
}

// With word bit 8 set and a size other than 11, the mode field picks the form: 0x9142 has mode 000
// and is subx, 0x9368 has mode 101 and subtracts into memory.
TEST(Line9, SubtractForms) {
  ExpectRowsDecode({
      {{0x90, 0x81}, 0, "sub.l d1,d0", 2},
      {{0x90, 0x3C, 0x00, 0x01}, 0, "sub.b #$01,d0", 4},
      {{0x94, 0x9B}, 0, "sub.l (a3)+,d2", 2},
      {{0x93, 0x68, 0x00, 0x10}, 0, "sub.w d1,$0010(a0)", 4},
      {{0x92, 0xC9}, 0, "suba.w a1,a1", 2},
      {{0x93, 0xFC, 0x00, 0x01, 0x00, 0x00}, 0, "suba.l #$00010000,a1", 6},
      {{0x91, 0x42}, 0, "subx.w d2,d0", 2},
      {{0x97, 0x0C}, 0, "subx.b -(a4),-(a3)", 2},
  });
}

// A pc-relative operand is listed as its target, counted from the extension word: at cursor 0x100
// that word lies at 0x102, and 0x102 + 0x10 gives $0112.
TEST(LineB, CompareAndEor) {
  ExpectRowsDecode({
      {{0xB0, 0x41}, 0, "cmp.w d1,d0", 2},
      {{0xBE, 0x88}, 0, "cmp.l a0,d7", 2},
      {{0xB2, 0x7C, 0x12, 0x34}, 0, "cmp.w #$1234,d1", 4},
      {{0xB5, 0xC9}, 0, "cmpa.l a1,a2", 2},
      {{0xB0, 0xFA, 0x00, 0x10}, 0x100, "cmpa.w $0112(pc),a0", 4},
      {{0xB3, 0x0F}, 0, "cmpm.b (a7)+,(a1)+", 2},
      {{0xB1, 0x41}, 0, "eor.w d0,d1", 2},
      {{0xB3, 0x50}, 0, "eor.w d1,(a0)", 2},
  });
}

// The exg rows differ in word bits 7-3. 0xCB84 matches none of the three register pairings, so its
// expected text is the mnemonic and its space, without operands.
TEST(LineC, MultiplyAndAbcdAndExchange) {
  ExpectRowsDecode({
      {{0xC0, 0xC1}, 0, "mulu.w d1,d0", 2},
      {{0xC1, 0xF8, 0x12, 0x34}, 0, "muls.w $1234.w,d0", 4},
      {{0xC3, 0x0A}, 0, "abcd.b -(a2),-(a1)", 2},
      {{0xC1, 0x00}, 0, "abcd.b d0,d0", 2},
      {{0xC1, 0x41}, 0, "exg.l d0,d1", 2},
      {{0xCB, 0x4C}, 0, "exg.l a5,a4", 2},
      {{0xCB, 0x8C}, 0, "exg.l d5,a4", 2},
      {{0xCB, 0x84}, 0, "exg.l ", 2},
      {{0xC0, 0x41}, 0, "and.w d1,d0", 2},
      {{0xC4, 0x38, 0x00, 0x40}, 0, "and.b $0040.w,d2", 4},
      {{0xC1, 0x50}, 0, "and.w d0,(a0)", 2},
  });
}

TEST(LineD, AddForms) {
  ExpectRowsDecode({
      {{0xD0, 0x41}, 0, "add.w d1,d0", 2},
      {{0xD0, 0xBC, 0x00, 0x00, 0x00, 0xFF}, 0, "add.l #$000000FF,d0", 6},
      {{0xD1, 0x50}, 0, "add.w d0,(a0)", 2},
      {{0xD1, 0x7C, 0x12, 0x34}, 0, "add.w d0,#$1234", 4},
      {{0xD3, 0xC8}, 0, "adda.l a0,a1", 2},
      {{0xD5, 0xC0}, 0, "adda.l d0,a2", 2},
      {{0xD1, 0x08}, 0, "addx.b -(a0),-(a0)", 2},
      {{0xD1, 0x88}, 0, "addx.l -(a0),-(a0)", 2},
  });
}

// A refused effective address replaces the whole text, whichever form had
// begun it.
TEST(Lines8To0D, RefusedOperandsAreInvalidWords) {
  // The second bytes all have mode field 111 with register field 5, 6 or 7. The advance stays 2
  // even where extension bytes follow, as after 0x93FE.
  ExpectRowsDecode({
      {{0x80, 0x3D}, 0, kInvalid, 2},
      {{0x81, 0x7D}, 0, kInvalid, 2},
      {{0x93, 0xFE, 0x12, 0x34}, 0, kInvalid, 2},
      {{0xC1, 0xFF}, 0x40, kInvalid, 2},
      {{0xB3, 0x7F}, 0, kInvalid, 2},
  });
}

}  // namespace

}  // namespace varodine
