#include <gtest/gtest.h>

#include "decode_support.h"

namespace varodine {

namespace {

// Type from second byte bits 4-3, count from word bits 11-9 (0 counts 8) or
// from the data register there.
TEST(LineE, RegisterShifts) {
  ExpectRowsDecode({
      {{0xE3, 0x48}, 0, "lsl.w #$1,d0", 2},
      {{0xE2, 0x48}, 0, "lsr.w #$1,d0", 2},
      {{0xE1, 0x88}, 0, "lsl.l #$8,d0", 2},
      {{0xE0, 0x40}, 0, "asr.w #$8,d0", 2},
      {{0xEE, 0x18}, 0, "ror.b #$7,d0", 2},
      {{0xE5, 0x12}, 0, "roxl.b #$2,d2", 2},
      {{0xED, 0x5F}, 0, "rol.w #$6,d7", 2},
      {{0xE2, 0xA0}, 0, "asr.l d1,d0", 2},
      {{0xE3, 0xB8}, 0, "rol.l d1,d0", 2},
      {{0xE4, 0x30}, 0, "roxr.b d2,d0", 2},
  });
}

// Type from first byte bits 2-1; bit 3 is not examined; any effective address
// that the destination renderer takes.
TEST(LineE, MemoryShifts) {
  ExpectRowsDecode({
      {{0xE0, 0xD0}, 0, "asr.w (a0)", 2},
      {{0xE3, 0xD8}, 0, "lsl.w (a0)+", 2},
      {{0xE5, 0xE8, 0x00, 0x10}, 0, "roxl.w $0010(a0)", 4},
      {{0xE6, 0xF8, 0x12, 0x34}, 0, "ror.w $1234.w", 4},
      {{0xE7, 0xF9, 0x00, 0x00, 0x12, 0x34}, 0, "rol.w $00001234.l", 6},
      {{0xE8, 0xD0}, 0, "asr.w (a0)", 2},
      {{0xE0, 0xC0}, 0, "asr.w d0", 2},
      {{0xE1, 0xC9}, 0, "asl.w a1", 2},
      {{0xE2, 0xFC, 0x12, 0x34}, 0, "lsr.w #$1234", 4},
      {{0xE4, 0xFA, 0xFF, 0xFE}, 0x100, "roxr.w $0100(pc)", 4},
  });
}

TEST(LineE, RefusedMemoryOperandsAreInvalidWords) {
  ExpectRowsDecode({
      {{0xE0, 0xFD}, 0, kInvalid, 2},
      {{0xEF, 0xFF, 0x12, 0x34}, 0x10, kInvalid, 2},
  });
}

}  // namespace

}  // namespace varodine
