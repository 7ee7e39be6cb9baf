#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "text/hex_text.h"
#include "text/text_buffer.h"

namespace varodine {

// The data byte as stored, without sign extension, into the data register of
// word bits 11-9; word bit 8 is not looked at.
int DecodeMoveq(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  RecordQuick(second);
  text += "moveq.l #$";
  AppendHexByte(text, second);
  RecordRegister(OperandKind::DataRegister, first >> 1);
  text += ",d";
  AppendRegisterDigit(text, first >> 1);
  return 0;
}

}  // namespace varodine
