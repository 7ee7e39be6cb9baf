#include <array>
#include <string_view>

#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/hex_text.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// The shift types by their two-bit field: first byte bits 2-1 in the memory
// form, second byte bits 4-3 in the register form.
constexpr std::array<std::string_view, 4> kShiftTypes = {"as", "ls", "rox", "ro"};

// Word bit 8: 0 shifts right, 1 left.
void AppendDirection(TextBuffer& text, std::uint8_t first) { text += (first & 1) ? 'l' : 'r'; }

// One word in memory, shifted by one bit.
int AppendMemoryShift(const Image& image, std::int32_t& cursor, std::uint8_t first, TextBuffer& text) {
  text += kShiftTypes[(first & 0x06) >> 1];
  AppendDirection(text, first);
  text += ".w ";
  return AppendDestinationOperand(image, cursor, 2, text);
}

// Data register Ry, shifted by the count in data register Rx (word bit 5 set)
// or by the quick count.
int AppendRegisterShift(const Image& image, std::int32_t& cursor, std::uint8_t first, std::uint8_t second,
                        TextBuffer& text) {
  text += kShiftTypes[(second & 0x18) >> 3];
  AppendDirection(text, first);
  if (AppendSizeSuffix(image, cursor, text) == OperandFailed) return OperandFailed;
  if (second & 0x20) {
    RecordRegister(OperandKind::DataRegister, first >> 1);
    text += 'd';
    AppendRegisterDigit(text, first >> 1);
  } else {
    RecordQuick(QuickNumber(first));
    text += "#$";
    AppendQuickDigit(text, first);
  }
  RecordRegister(OperandKind::DataRegister, second);
  text += ",d";
  AppendRegisterDigit(text, second);
  return 0;
}

}  // namespace

// Size field 11 is the memory form; every other size field the register form.
int DecodeShiftRotate(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  if ((second & 0xC0) == 0xC0) return AppendMemoryShift(image, cursor, first, text);
  return AppendRegisterShift(image, cursor, first, second, text);
}

}  // namespace varodine
