#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"
#include "varodine/varodine.h"
#include "text/text_buffer.h"

namespace varodine {

// DecodeInstruction, both forms, is declared in the public header: the
// instruction's text and its offset trailer, or the invalid-word line, and
// the cursor moved past the instruction by an even count of 2 to 10.

// The same appended to `listing` instead of replacing it, so that a listing
// is built in one buffer without copying each line.
void AppendInstruction(const Image& image, std::int32_t& cursor, TextBuffer& listing);

// The frame's first half: the handler's text alone, without the trailer, and
// the cursor not yet moved (but by the failure protocol). Returns the
// handler's status: 0, or OperandFailed with the invalid-word line written.
int AppendInstructionText(const Image& image, std::int32_t& cursor, TextBuffer& listing);

}  // namespace varodine
