/*
 * Renders a source operand by passing the second byte's two fields to AppendEffectiveAddress.
 */
#include "operands/effective_address.h"
#include "operands/operands.h"
#include "text/text_buffer.h"

namespace varodine {

int AppendSourceOperand(const Image& image, std::int32_t& cursor, int sizeCode, TextBuffer& text) {
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  // The mask drops bits 7-6, so 0xA8 gives mode 5, register 0.
  return AppendEffectiveAddress(image, cursor, (second >> 3) & 7, second & 7, sizeCode, text);
}

}  // namespace varodine
