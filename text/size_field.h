#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// Returned by the size and operand helpers once the instruction has been
// replaced by its invalid-word line.
inline constexpr int OperandFailed = -1;

// Appends ".b ", ".w " or ".l " for the size field in second-byte bits 7-6 and
// returns the size code 1, 2 or 4; size field 11 fails the instruction.
int AppendSizeSuffix(const Image& image, std::int32_t& cursor, TextBuffer& text);

// Where in the text the instruction being decoded begins: 0 when each
// instruction has a text of its own, the end of the lines before it when
// instructions are appended to one listing. Set by the decoder frame for
// every instruction; one per thread, like ExtensionCount.
extern constinit thread_local std::size_t InstructionStart;

// The failure protocol: the instruction's whole text (all of the text from
// InstructionStart on) becomes the invalid-word line of the word at the
// cursor, the cursor moves on by exactly 2, and OperandFailed is returned for
// the caller to pass straight up.
int FailInstruction(const Image& image, std::int32_t& cursor, TextBuffer& text);

// Moves the cursor forward without passing the largest 32-bit offset.
inline void AdvanceCursor(std::int32_t& cursor, std::int32_t count) {
  constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
  cursor = cursor > kLast - count ? kLast : cursor + count;
}

}  // namespace varodine
