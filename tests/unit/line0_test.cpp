#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode_support.h"
#include "decoder/line_handlers.h"
#include "tests/support/text_with.h"

namespace varodine {

namespace {

TEST(Line0, ImmediateInstructionsInTheGeneralForm) {
  ExpectRowsDecode({
      {{0x00, 0x00, 0x00, 0x12}, 0, "ori.b #$12,d0", 4},
      {{0x00, 0x58, 0x12, 0x34}, 0, "ori.w #$1234,(a0)+", 4},
      {{0x02, 0xB8, 0x12, 0x34, 0x56, 0x78, 0x10, 0x00}, 0, "andi.l #$12345678,$1000.w", 8},
      {{0x04, 0x01, 0x00, 0x01}, 0, "subi.b #$01,d1", 4},
      {{0x04, 0x28, 0x00, 0x05, 0x00, 0x10}, 0, "subi.b #$05,$0010(a0)", 6},
      {{0x06, 0x80, 0x00, 0x00, 0x01, 0x00}, 0, "addi.l #$00000100,d0", 6},
      {{0x06, 0xB9, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00}, 0, "addi.l #$00010000,$00004000.l", 10},
      {{0x06, 0x40, 0x12, 0x34}, 0, "addi.w #$1234,d0", 4},
      {{0x0A, 0x50, 0x00, 0xFF}, 0, "eori.w #$00FF,(a0)", 4},
      {{0x0A, 0x18, 0x00, 0x80}, 0, "eori.b #$80,(a0)+", 4},
      {{0x0C, 0x40, 0x00, 0x10}, 0, "cmpi.w #$0010,d0", 4},
      {{0x0C, 0x39, 0x00, 0x41, 0x00, 0x01, 0x23, 0x45}, 0, "cmpi.b #$41,$00012345.l", 8},
      {{0x0C, 0x80, 0x00, 0x00, 0x00, 0x10}, 0, "cmpi.l #$00000010,d0", 6},
  });
}

// The byte immediate is counted as 1 until the destination renderer or the
// frame makes it a whole word, and the high byte of that word is never shown.
TEST(Line0, ByteImmediatesTakeAWholeWord) {
  ExpectRowsDecode({
      {{0x00, 0x3C, 0xFF, 0x12}, 0, "ori.b #$12,ccr", 4},
      {{0x04, 0x3C, 0x00, 0x12, 0x00, 0x34}, 0, "subi.b #$12,#$34", 6},
      {{0x0C, 0x3A, 0x00, 0x01, 0x00, 0x04}, 0, "cmpi.b #$01,$0008(pc)", 6},
      {{0x0C, 0x3A, 0x00, 0x01, 0x00, 0x04}, 0x100, "cmpi.b #$01,$0108(pc)", 6},
  });
}

TEST(Line0, ImmediateDestinationsBehindTheImmediate) {
  ExpectRowsDecode({
      {{0x0C, 0x7C, 0x00, 0x01, 0x00, 0x02}, 0, "cmpi.w #$0001,#$0002", 6},
      {{0x00, 0xBC, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 0, "ori.l #$12345678,#$9ABCDEF0", 10},
  });
}

TEST(Line0, CcrAndSrFormsOfOriAndiAndEori) {
  ExpectRowsDecode({
      {{0x00, 0x3C, 0x00, 0x12}, 0, "ori.b #$12,ccr", 4},
      {{0x00, 0x7C, 0x27, 0x00}, 0, "ori.w #$2700,sr", 4},
      {{0x02, 0x3C, 0x00, 0xFE}, 0, "andi.b #$FE,ccr", 4},
      {{0x02, 0x7C, 0xF8, 0xFF}, 0, "andi.w #$F8FF,sr", 4},
      {{0x0A, 0x3C, 0x00, 0x04}, 0, "eori.b #$04,ccr", 4},
      {{0x0A, 0x7C, 0x07, 0x00}, 0, "eori.w #$0700,sr", 4},
  });
}

// Only 0x3C and 0x7C after ori, andi and eori are the ccr and sr forms.
TEST(Line0, OtherSecondBytesAndOtherMnemonicsTakeTheGeneralForm) {
  ExpectRowsDecode({
      {{0x06, 0x7C, 0x27, 0x00, 0x00, 0x01}, 0, "addi.w #$2700,#$0001", 6},
      {{0x0C, 0x3C, 0x00, 0x12, 0x00, 0x34}, 0, "cmpi.b #$12,#$34", 6},
      {{0x02, 0x7D, 0x27, 0x00}, 0, kInvalid, 2},
      {{0x0A, 0x3D, 0x00, 0x04}, 0, kInvalid, 2},
  });
}

TEST(Line0, StaticBitInstructions) {
  ExpectRowsDecode({
      {{0x08, 0x00, 0x00, 0x03}, 0, "btst #$03,d0", 4},
      {{0x08, 0x40, 0x00, 0x1F}, 0, "bchg #$1F,d0", 4},
      {{0x08, 0x80, 0xFF, 0x05}, 0, "bclr #$05,d0", 4},
      {{0x08, 0xD1, 0x00, 0x07}, 0, "bset #$07,(a1)", 4},
      {{0x08, 0x6A, 0x00, 0x01, 0x00, 0x10}, 0, "bchg #$01,$0010(a2)", 6},
      {{0x08, 0x70, 0x00, 0x04, 0x10, 0x08}, 0, "bchg #$04,$08(a0,d1.w)", 6},
      {{0x08, 0xF9, 0x00, 0x07, 0x00, 0xFF, 0x00, 0x00}, 0, "bset #$07,$00FF0000.l", 8},
  });
}

TEST(Line0, DynamicBitInstructions) {
  ExpectRowsDecode({
      {{0x03, 0x10}, 0, "btst d1,(a0)", 2},
      {{0x0F, 0x40}, 0, "bchg d7,d0", 2},
      {{0x05, 0x80}, 0, "bclr d2,d0", 2},
      {{0x07, 0xC2}, 0, "bset d3,d2", 2},
      {{0x0D, 0x28, 0x00, 0x10}, 0, "btst d6,$0010(a0)", 4},
      {{0x03, 0xB8, 0x20, 0x00}, 0, "bclr d1,$2000.w", 4},
      {{0x09, 0xFC, 0x00, 0x12}, 0, "bset d4,#$12", 4},
      {{0x0B, 0xFB, 0x00, 0x02}, 0, "bset d5,$0004(pc,d0.w)", 4},
  });
}

TEST(Line0, MovepInBothDirections) {
  ExpectRowsDecode({
      {{0x01, 0x08, 0x00, 0x10}, 0, "movep.w $0010(a0),d0", 4},
      {{0x03, 0x49, 0x00, 0x04}, 0, "movep.l $0004(a1),d1", 4},
      {{0x0B, 0x48, 0x00, 0x20}, 0, "movep.l $0020(a0),d5", 4},
      {{0x03, 0x88, 0x12, 0x34}, 0, "movep.w d1,$1234(a0)", 4},
      {{0x0F, 0x8E, 0x01, 0x00}, 0, "movep.w d7,$0100(a6)", 4},
      {{0x05, 0xCF, 0xFF, 0xFE}, 0, "movep.l d2,$FFFE(a7)", 4},
      {{0x0D, 0xC8, 0x80, 0x00}, 0, "movep.l d6,$8000(a0)", 4},
  });
}

// First byte 0x0E: a line of its trailer alone, two bytes on.
TEST(Line0, FirstByte0EIsAnEmptyText) {
  ExpectRowsDecode({
      {{0x0E, 0x00}, 0, "", 2},
      {{0x0E, 0x79, 0x12, 0x34}, 0, "", 2},
      {{0x0E, 0xFF}, 0x20, "", 2},
  });
}

// Mode field 001 after an even first byte: a data register of word bits 11-9
// when word bit 7 is clear, a displacement when it is set.
TEST(Line0, ModeField001AfterEvenFirstBytes) {
  ExpectRowsDecode({
      {{0x00, 0x48, 0x12, 0x34}, 0, "ori.w #$1234,d0", 4},
      {{0x02, 0x89, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x10}, 0, "andi.l #$000000FF,$0010(a1)", 8},
      {{0x08, 0x08, 0x00, 0x01}, 0, "btst #$01,d4", 4},
  });
}

TEST(Line0, FailuresAreInvalidWordsTwoBytesLong) {
  ExpectRowsDecode({
      {{0x00, 0xC0}, 0, kInvalid, 2},
      {{0x0C, 0xFC}, 0, kInvalid, 2},
      {{0x06, 0xC0, 0x12, 0x34}, 0, kInvalid, 2},
      {{0x00, 0x3D, 0x00, 0x12}, 0, kInvalid, 2},
      {{0x08, 0xFE, 0x00, 0x07}, 0x10, kInvalid, 2},
      {{0x01, 0xBF}, 0, kInvalid, 2},
  });
}

struct ExtensionCountRow {
  std::vector<std::uint8_t> bytes;
  std::int32_t extensionCount;
};

// What the handler leaves for the frame, before the frame rounds a pending
// byte immediate up to its word.
TEST(Line0, HandlerSetsExtensionCountByInstructionGroup) {
  const std::vector<ExtensionCountRow> rows = {
      {{0x00, 0x3C, 0x00, 0x12}, 1},                          // to ccr
      {{0x00, 0x7C, 0x27, 0x00}, 2},                          // to sr
      {{0x00, 0x00, 0x00, 0x12}, 2},                          // byte immediate, made whole by the destination
      {{0x00, 0x40, 0x12, 0x34}, 2},                          // word immediate
      {{0x00, 0x80, 0x12, 0x34, 0x56, 0x78}, 4},              // long immediate
      {{0x0C, 0x79, 0x12, 0x34, 0x00, 0x01, 0x23, 0x45}, 6},  // word immediate and long destination
      {{0x08, 0x00, 0x00, 0x03}, 2},                          // static bit
      {{0x01, 0x08, 0x00, 0x10}, 2},                          // movep
      {{0x03, 0x10}, 0},                                      // dynamic bit
      {{0x0E, 0x79, 0x12, 0x34}, 0},                          // no instruction
  };
  for (const ExtensionCountRow& row : rows) {
    SCOPED_TRACE(RowLabel({row.bytes, 0, "", 0}));
    std::int32_t cursor = 0;
    TextBuffer text = TextWith("");
    ExtensionCount = 0;
    EXPECT_EQ(DecodeImmediateBitMovep(Image(row.bytes), cursor, text), 0);
    EXPECT_EQ(ExtensionCount, row.extensionCount);
    EXPECT_EQ(cursor, 0);
  }
}

}  // namespace

}  // namespace varodine
