#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// Renders addressing mode `mode` with register `reg` by the mode table that
// source and destination operands share, reading extension words at
// Cursor + ExtensionCount + 2 and raising ExtensionCount by what it consumed.
// Returns 0, or OperandFailed (after the failure protocol) for mode 7 with
// register 5, 6 or 7.
int AppendEffectiveAddress(const Image& image, std::int32_t& cursor, int mode, int reg, int sizeCode,
                           TextBuffer& text);

}  // namespace varodine
