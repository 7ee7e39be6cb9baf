#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// The source effective address of the second byte (mode bits 5-3, register
// bits 2-0). Returns 0, or OperandFailed after the failure protocol.
int AppendSourceOperand(const Image& image, std::int32_t& cursor, int sizeCode, TextBuffer& text);

// The destination operand: the effective address of the second byte, the
// move family's destination field (word bits 11-6) for first bytes 0x10 to
// 0x3F, and line 0's own reading of mode field 001. A pending byte immediate
// (ExtensionCount 1) becomes a whole word first.
int AppendDestinationOperand(const Image& image, std::int32_t& cursor, int sizeCode, TextBuffer& text);

}  // namespace varodine
