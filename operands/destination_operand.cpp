#include "operands/effective_address.h"
#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/hex_text.h"
#include "text/text_buffer.h"

namespace varodine {

int AppendDestinationOperand(const Image& image, std::int32_t& cursor, int sizeCode, TextBuffer& text) {
  if (ExtensionCount == 1) ExtensionCount = 2;

  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  const int modeField = (second >> 3) & 7;
  const int registerField = second & 7;

  if ((first & 0xF0) == 0x00 && modeField == 1) {
    // Line 0 reads mode field 001 as a displacement from the address register
    // (bit 7 set) or as the data register of first-byte bits 3-1.
    if (second & 0x80) return AppendEffectiveAddress(image, cursor, 5, registerField, sizeCode, text);
    RecordRegister(OperandKind::DataRegister, first >> 1);
    text += 'd';
    AppendRegisterDigit(text, first >> 1);
    return 0;
  }
  if ((first & 0xF0) != 0x00 && first < 0x40) {
    // The move family's destination field: mode and register reversed.
    const int moveMode = (first & 1) * 4 + (second >> 6);
    return AppendEffectiveAddress(image, cursor, moveMode, (first >> 1) & 7, sizeCode, text);
  }
  return AppendEffectiveAddress(image, cursor, modeField, registerField, sizeCode, text);
}

}  // namespace varodine
