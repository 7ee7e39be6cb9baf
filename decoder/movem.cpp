#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/hex_text.h"
#include "text/line_template.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// The register that mask bit `maskBit` (0 to 15) names. In the control
// layout bits 0-7 are d0-d7 and bits 8-15 a0-a7; the predecrement layout is
// its mirror image (bit 15 is d0, bit 0 is a7).
void AppendMaskRegister(int maskBit, bool predecrementLayout, TextBuffer& text) {
  const int controlBit = predecrementLayout ? 15 - maskBit : maskBit;
  text += controlBit < 8 ? 'd' : 'a';
  AppendRegisterDigit(text, controlBit);
}

// The register list of the mask word at Cursor + 2 (a hole of the word's
// template, which the listing fills from the same text).
void AppendRegisterList(const Image& image, std::int32_t cursor, bool predecrementLayout, TextBuffer& text) {
  const auto mask = static_cast<std::uint16_t>(ImageByte(image, std::int64_t{cursor} + 2) << 8 |
                                               ImageByte(image, std::int64_t{cursor} + 3));
  RecordRegisterListHole(text, predecrementLayout);
  RecordRegisterList(mask, predecrementLayout, 2);
  AppendRegisterListText(mask, predecrementLayout, text);
}

// Register list, ",", destination; only the predecrement mode (mode field
// 100) uses the predecrement layout.
int AppendRegistersToMemory(const Image& image, std::int32_t& cursor, int sizeCode, TextBuffer& text) {
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  AppendRegisterList(image, cursor, (second & 0x38) == 0x20, text);
  text += ',';
  ExtensionCount = 2;  // the mask word: the operand's words lie behind it
  return AppendDestinationOperand(image, cursor, sizeCode, text);
}

// Source, ",", register list, always in the control layout.
int AppendMemoryToRegisters(const Image& image, std::int32_t& cursor, int sizeCode, TextBuffer& text) {
  ExtensionCount = 2;  // the mask word: the operand's words lie behind it
  if (AppendSourceOperand(image, cursor, sizeCode, text) == OperandFailed) return OperandFailed;
  text += ',';
  AppendRegisterList(image, cursor, false, text);
  return 0;
}

}  // namespace

// One entry per set bit of the mask, scanned from mask bit 15 down to bit 0,
// separated by "/"; no ranges, and an empty mask gives an empty list.
void AppendRegisterListText(std::uint16_t mask, bool predecrementLayout, TextBuffer& text) {
  bool firstEntry = true;
  for (int n = 15; n >= 0; --n) {
    if (((mask & BitMask(n)) >> n) != 1) continue;
    if (!firstEntry) text += '/';
    firstEntry = false;
    AppendMaskRegister(n, predecrementLayout, text);
  }
}

int DecodeMovem(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  const int sizeCode = (second & 0x40) == 0 ? 2 : 4;
  text += "movem";
  text += sizeCode == 2 ? ".w " : ".l ";
  if ((first & 0x04) == 0) return AppendRegistersToMemory(image, cursor, sizeCode, text);
  return AppendMemoryToRegisters(image, cursor, sizeCode, text);
}

}  // namespace varodine
