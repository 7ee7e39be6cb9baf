#include "operands/effective_address.h"

#include "operands/operand_record.h"
#include "text/hex_text.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

// Each operand is appended as its shape and its digits are then written in
// place; the positions are those of the shape beside them. Each is recorded
// with its numbers as it is appended (only while Decode fills an
// instruction).

namespace {

// Writes "a" or "d", the register of bits 6-4 and "l" or "w" into the index
// shape "d0.w" at `out`, from the high byte of an index extension word.
void WriteIndex(char* out, std::uint8_t indexByte) {
  out[0] = (indexByte & 0x80) ? 'a' : 'd';
  out[1] = HexDigits[(indexByte >> 4) & 7];
  out[3] = (indexByte & 0x08) ? 'l' : 'w';
}

char RegisterDigit(int reg) { return HexDigits[reg & 7]; }

// Offset of the operand's extension word, from which program-counter targets
// are counted.
std::int64_t ExtensionWordOffset(std::int32_t cursor) { return std::int64_t{cursor} + ExtensionCount + 2; }

// The `count` bytes of extension words from Cursor + ExtensionCount + 2 on, as
// two digits each, written at `out`.
void WriteExtensionBytes(char* out, const Image& image, std::int32_t cursor, int count) {
  for (int k = 0; k < count; ++k) WriteHexByte(out + 2 * k, ExtensionByte(image, cursor, 2 + k));
}

// The next extension word, and the long of the next two.
std::uint32_t ExtensionWord(const Image& image, std::int32_t cursor) {
  return static_cast<std::uint32_t>(ExtensionByte(image, cursor, 2) << 8 | ExtensionByte(image, cursor, 3));
}
std::uint32_t ExtensionLong(const Image& image, std::int32_t cursor) {
  return ExtensionWord(image, cursor) << 16 |
         static_cast<std::uint32_t>(ExtensionByte(image, cursor, 4) << 8 | ExtensionByte(image, cursor, 5));
}

// The immediate as its digits show it: the low byte of its word for a byte,
// nothing for an operand without size.
std::uint32_t ImmediateValue(const Image& image, std::int32_t cursor, int sizeCode) {
  switch (sizeCode) {
    case 1:
      return ExtensionByte(image, cursor, 3);
    case 2:
      return ExtensionWord(image, cursor);
    case 4:
      return ExtensionLong(image, cursor);
    default:
      return 0;
  }
}

void AppendImmediateDigits(const Image& image, std::int32_t cursor, int sizeCode, TextBuffer& text) {
  RecordNumber(OperandKind::Immediate, ImmediateValue(image, cursor, sizeCode));
  if (sizeCode == 1) {
    WriteHexByte(AppendShape(text, "#$00") + 2, ExtensionByte(image, cursor, 3));
    ExtensionCount += 2;
  } else if (sizeCode == 2) {
    WriteExtensionBytes(AppendShape(text, "#$0000") + 2, image, cursor, 2);
    ExtensionCount += 2;
  } else if (sizeCode == 4) {
    WriteExtensionBytes(AppendShape(text, "#$00000000") + 2, image, cursor, 4);
    ExtensionCount += 4;
  } else {
    text += "#$";
  }
}

int AppendModeSeven(const Image& image, std::int32_t& cursor, int reg, int sizeCode, TextBuffer& text) {
  switch (reg) {
    case 0:  // absolute short
      RecordAbsolute(OperandKind::AbsoluteShort, ExtensionWord(image, cursor));
      WriteExtensionBytes(AppendShape(text, "$0000.w") + 1, image, cursor, 2);
      ExtensionCount += 2;
      return 0;
    case 1:  // absolute long
      RecordAbsolute(OperandKind::AbsoluteLong, ExtensionLong(image, cursor));
      WriteExtensionBytes(AppendShape(text, "$00000000.l") + 1, image, cursor, 4);
      ExtensionCount += 4;
      return 0;
    case 2: {  // program counter with displacement
      const int displacement = static_cast<std::int16_t>(ExtensionByte(image, cursor, 2) << 8 |
                                                         ExtensionByte(image, cursor, 3));
      RecordPcRelative(OperandKind::PcDisplacement, displacement, ExtensionWordOffset(cursor) + displacement);
      WriteTargetDigits(AppendShape(text, "$0000(pc)") + 1, ExtensionWordOffset(cursor) + displacement);
      ExtensionCount += 2;
      return 0;
    }
    case 3: {  // program counter with index
      const std::uint8_t indexByte = ExtensionByte(image, cursor, 2);
      const int displacement = static_cast<std::int8_t>(ExtensionByte(image, cursor, 3));
      RecordIndex(RecordPcRelative(OperandKind::PcIndexed, displacement, ExtensionWordOffset(cursor) + displacement),
                  indexByte);
      char* out = AppendShape(text, "$0000(pc,d0.w)");
      WriteTargetDigits(out + 1, ExtensionWordOffset(cursor) + displacement);
      WriteIndex(out + 9, indexByte);
      ExtensionCount += 2;
      return 0;
    }
    case 4:
      AppendImmediateDigits(image, cursor, sizeCode, text);
      return 0;
    default:
      return FailInstruction(image, cursor, text);
  }
}

}  // namespace

int AppendEffectiveAddress(const Image& image, std::int32_t& cursor, int mode, int reg, int sizeCode,
                           TextBuffer& text) {
  switch (mode) {
    case 0:
      RecordRegister(OperandKind::DataRegister, reg);
      AppendShape(text, "d0")[1] = RegisterDigit(reg);
      return 0;
    case 1:
      RecordRegister(OperandKind::AddressRegister, reg);
      AppendShape(text, "a0")[1] = RegisterDigit(reg);
      return 0;
    case 2:
      RecordRegister(OperandKind::Indirect, reg);
      AppendShape(text, "(a0)")[2] = RegisterDigit(reg);
      return 0;
    case 3:
      RecordRegister(OperandKind::PostIncrement, reg);
      AppendShape(text, "(a0)+")[2] = RegisterDigit(reg);
      return 0;
    case 4:
      RecordRegister(OperandKind::PreDecrement, reg);
      AppendShape(text, "-(a0)")[3] = RegisterDigit(reg);
      return 0;
    case 5: {
      RecordDisplacement(OperandKind::Displacement, reg, static_cast<std::int16_t>(ExtensionWord(image, cursor)));
      char* out = AppendShape(text, "$0000(a0)");
      WriteExtensionBytes(out + 1, image, cursor, 2);
      out[7] = RegisterDigit(reg);
      ExtensionCount += 2;
      return 0;
    }
    case 6: {
      RecordIndex(RecordDisplacement(OperandKind::Indexed, reg, static_cast<std::int8_t>(ExtensionByte(image, cursor, 3))),
                  ExtensionByte(image, cursor, 2));
      char* out = AppendShape(text, "$00(a0,d0.w)");
      WriteHexByte(out + 1, ExtensionByte(image, cursor, 3));
      out[5] = RegisterDigit(reg);
      WriteIndex(out + 7, ExtensionByte(image, cursor, 2));
      ExtensionCount += 2;
      return 0;
    }
    default:
      return AppendModeSeven(image, cursor, reg, sizeCode, text);
  }
}

}  // namespace varodine
