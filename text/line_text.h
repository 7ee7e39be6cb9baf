#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"

namespace varodine {

// "\t; offset $" and the cursor as eight hexadecimal digits, then "\n".
std::string OffsetTrailer(std::int32_t cursor);
void AppendOffsetTrailer(std::string& text, std::int32_t cursor);

// "dc.w $XXXX\t; Invalid Opcode" and the offset trailer: the whole line that
// stands for a word that cannot be decoded.
std::string InvalidWordLine(const Image& image, std::int32_t cursor);
void AppendInvalidWordLine(std::string& text, const Image& image, std::int32_t cursor);

// Pieces 1 to 4 of the invalid-word line, without the trailer.
void AppendInvalidWord(std::string& text, const Image& image, std::int32_t cursor);

}  // namespace varodine
