#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// The words of first byte 0x4E: trap, link, unlk, the usp moves, the fixed
// control instructions, and jsr or jmp for every second byte left over.
// The same contract as a line handler.
int DecodeControlGroup(const Image& image, std::int32_t& cursor, TextBuffer& text);

}  // namespace varodine
