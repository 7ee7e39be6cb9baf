#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// One handler per group of opcode lines. Each appends the instruction's text
// (without trailer) to `text`, which holds nothing of this instruction yet
// (InstructionStart is its end), and returns 0 for the frame's normal
// exit, or OperandFailed when a size or operand helper has already replaced
// the text with the invalid-word line and moved the cursor (early exit).
using LineHandler = int (*)(const Image& image, std::int32_t& cursor, TextBuffer& text);

int DecodeImmediateBitMovep(const Image& image, std::int32_t& cursor, TextBuffer& text);  // line 0
int DecodeMove(const Image& image, std::int32_t& cursor, TextBuffer& text);               // lines 1-3
int DecodeMiscellaneous(const Image& image, std::int32_t& cursor, TextBuffer& text);      // line 4
int DecodeMovem(const Image& image, std::int32_t& cursor, TextBuffer& text);              // line 4 movem
// movem's register list of `mask`, in the predecrement layout or the control one.
void AppendRegisterListText(std::uint16_t mask, bool predecrementLayout, TextBuffer& text);
int DecodeQuickAndConditions(const Image& image, std::int32_t& cursor, TextBuffer& text);  // line 5
int DecodeBranch(const Image& image, std::int32_t& cursor, TextBuffer& text);             // line 6
int DecodeMoveq(const Image& image, std::int32_t& cursor, TextBuffer& text);              // line 7
int DecodeArithmeticLogic(const Image& image, std::int32_t& cursor, TextBuffer& text);    // lines 8, 9, B, C, D
int DecodeShiftRotate(const Image& image, std::int32_t& cursor, TextBuffer& text);        // line E
int DecodeInvalidLine(const Image& image, std::int32_t& cursor, TextBuffer& text);        // lines A, F

}  // namespace varodine
