#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// The four target digits of a branch whose displacement is counted from the
// word behind the instruction word (Cursor + 2): the low 16 bits of the
// target, whatever its sign or size.
void AppendBranchTarget(TextBuffer& text, std::int32_t cursor, int displacement);

// The target of the displacement word at Cursor + 2 (DBcc and the word form
// of the branches); that word is consumed, so ExtensionCount becomes 2.
void AppendWordBranchTarget(const Image& image, std::int32_t cursor, TextBuffer& text);

}  // namespace varodine
