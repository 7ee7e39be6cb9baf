#include "decoder/line_handlers.h"
#include "operands/operands.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// The size field of lines 1 to 3, first byte bits 5-4, tested in this order.
// Returns the size code passed to both operands.
int AppendMoveSize(std::uint8_t first, TextBuffer& text) {
  const int field = first & 0x30;
  if (field == 0x10) {
    text += ".b ";
    return 1;
  }
  if (field == 0x30) {
    text += ".w ";
    return 2;
  }
  text += ".l ";  // 0x20: field 0x00 is line 0, not a move
  return 4;
}

}  // namespace

int DecodeMove(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);

  // Destination mode, word bits 8-6: mode 1 (an address register) is movea,
  // at every size.
  const int destinationMode = (first & 1) * 4 + (second >> 6);
  text += destinationMode == 1 ? "movea" : "move";
  const int sizeCode = AppendMoveSize(first, text);

  // The source's extension words lie first, the destination's behind them.
  if (AppendSourceOperand(image, cursor, sizeCode, text) == OperandFailed) return OperandFailed;
  text += ',';
  return AppendDestinationOperand(image, cursor, sizeCode, text);
}

}  // namespace varodine
