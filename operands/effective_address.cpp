#include "operands/effective_address.h"

#include "operands/operand_record.h"
#include "text/hex_text.h"
#include "text/line_template.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

// Each operand is appended as its shape and its digits are then written in
// place; the positions are those of the shape beside them. Each is recorded
// with its numbers as it is appended (only while Decode fills an
// instruction).

namespace {

char RegisterDigit(int reg) { return HexDigits[reg & 7]; }

// Offset of the operand's extension word, from which program-counter targets
// are counted, and the same counted from the cursor, as a hole in the text
// records it.
std::int64_t ExtensionWordOffset(std::int32_t cursor) { return std::int64_t{cursor} + ExtensionCount + 2; }
std::int64_t ExtensionWordFromCursor() { return std::int64_t{ExtensionCount} + 2; }

// The next extension word, and the long of the next two, from
// Cursor + ExtensionCount + 2 on.
std::uint32_t ExtensionWord(const Image& image, std::int32_t cursor) {
  return ImageBytes(image, ExtensionWordOffset(cursor), 2);
}
std::uint32_t ExtensionLong(const Image& image, std::int32_t cursor) {
  return ImageBytes(image, ExtensionWordOffset(cursor), 4);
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
  if (Recording()) {
    const int count = sizeCode == 1 || sizeCode == 2 || sizeCode == 4 ? sizeCode : 0;
    RecordImmediate(ImmediateValue(image, cursor, sizeCode), ExtensionWordFromCursor() + (sizeCode == 1 ? 1 : 0),
                    count);
  }
  if (sizeCode == 1) {
    char* out = AppendShape(text, "#$00") + 2;
    RecordHole(text, out, HoleKind::Hex, ExtensionWordFromCursor() + 1, 1);
    WriteHexByte(out, ExtensionByte(image, cursor, 3));
    ExtensionCount += 2;
  } else if (sizeCode == 2) {
    char* out = AppendShape(text, "#$0000") + 2;
    RecordHole(text, out, HoleKind::Hex, ExtensionWordFromCursor(), 2);
    WriteHexWord(out, ExtensionWord(image, cursor));
    ExtensionCount += 2;
  } else if (sizeCode == 4) {
    char* out = AppendShape(text, "#$00000000") + 2;
    RecordHole(text, out, HoleKind::Hex, ExtensionWordFromCursor(), 4);
    WriteHexLong(out, ExtensionLong(image, cursor));
    ExtensionCount += 4;
  } else {
    text += "#$";
  }
}

// An absolute address of `bytes` bytes (2 short, 4 long) from the extension
// words, its digits behind the "$" of `shape`.
void AppendAbsolute(const Image& image, std::int32_t cursor, OperandKind kind, std::string_view shape, int bytes,
                    TextBuffer& text) {
  const std::uint32_t address = ImageBytes(image, ExtensionWordOffset(cursor), bytes);
  RecordAbsolute(kind, address, ExtensionWordFromCursor());
  char* out = AppendShape(text, shape) + 1;
  RecordHole(text, out, HoleKind::Hex, ExtensionWordFromCursor(), bytes);
  if (bytes == 2) {
    WriteHexWord(out, address);
  } else {
    WriteHexLong(out, address);
  }
  ExtensionCount += bytes;
}

int AppendModeSeven(const Image& image, std::int32_t& cursor, int reg, int sizeCode, TextBuffer& text) {
  switch (reg) {
    case 0:
      AppendAbsolute(image, cursor, OperandKind::AbsoluteShort, "$0000.w", 2, text);
      return 0;
    case 1:
      AppendAbsolute(image, cursor, OperandKind::AbsoluteLong, "$00000000.l", 4, text);
      return 0;
    case 2: {  // program counter with displacement
      const int displacement = static_cast<std::int16_t>(ExtensionWord(image, cursor));
      RecordPcRelative(OperandKind::PcDisplacement, displacement, ExtensionWordOffset(cursor) + displacement,
                       ExtensionWordFromCursor());
      char* out = AppendShape(text, "$0000(pc)") + 1;
      RecordHole(text, out, HoleKind::WordTarget, ExtensionWordFromCursor());
      WriteTargetDigits(out, ExtensionWordOffset(cursor) + displacement);
      ExtensionCount += 2;
      return 0;
    }
    case 3: {  // program counter with index
      const std::uint32_t word = ExtensionWord(image, cursor);
      const auto indexByte = static_cast<std::uint8_t>(word >> 8);
      const int displacement = static_cast<std::int8_t>(word);
      RecordIndex(RecordPcRelative(OperandKind::PcIndexed, displacement, ExtensionWordOffset(cursor) + displacement,
                                   ExtensionWordFromCursor()),
                  indexByte);
      char* out = AppendShape(text, "$0000(pc,d0.w)");
      RecordHole(text, out + 1, HoleKind::ByteTarget, ExtensionWordFromCursor());
      RecordHole(text, out + 9, HoleKind::Index, ExtensionWordFromCursor());
      WriteTargetDigits(out + 1, ExtensionWordOffset(cursor) + displacement);
      WriteIndexRegister(out + 9, indexByte);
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
      const std::uint32_t word = ExtensionWord(image, cursor);
      RecordDisplacement(OperandKind::Displacement, reg, static_cast<std::int16_t>(word), ExtensionWordFromCursor());
      char* out = AppendShape(text, "$0000(a0)");
      RecordHole(text, out + 1, HoleKind::Hex, ExtensionWordFromCursor(), 2);
      WriteHexWord(out + 1, word);
      out[7] = RegisterDigit(reg);
      ExtensionCount += 2;
      return 0;
    }
    case 6: {
      const std::uint32_t word = ExtensionWord(image, cursor);
      RecordIndex(RecordDisplacement(OperandKind::Indexed, reg, static_cast<std::int8_t>(word), ExtensionWordFromCursor()),
                  static_cast<std::uint8_t>(word >> 8));
      char* out = AppendShape(text, "$00(a0,d0.w)");
      RecordHole(text, out + 1, HoleKind::Hex, ExtensionWordFromCursor() + 1, 1);
      RecordHole(text, out + 7, HoleKind::Index, ExtensionWordFromCursor());
      WriteHexByte(out + 1, static_cast<int>(word));
      out[5] = RegisterDigit(reg);
      WriteIndexRegister(out + 7, static_cast<std::uint8_t>(word >> 8));
      ExtensionCount += 2;
      return 0;
    }
    default:
      return AppendModeSeven(image, cursor, reg, sizeCode, text);
  }
}

}  // namespace varodine
