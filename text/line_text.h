#pragma once

#include <cstdint>
#include <string>

#include "text/hex_text.h"
#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// "\t; offset $" and the cursor as eight hexadecimal digits, then "\n".
std::string OffsetTrailer(std::int32_t cursor);
inline void AppendOffsetTrailer(TextBuffer& text, std::int32_t cursor) {
  // Every line ends with it, so it is appended whole and its digits are
  // written in place.
  constexpr std::string_view kTrailer = "\t; offset $00000000\n";
  char* out = AppendShape(text, kTrailer) + kTrailer.find('0');
  WriteHexLong(out, static_cast<std::uint32_t>(cursor));
}

// "dc.w $XXXX\t; Invalid Opcode" and the offset trailer: the whole line that
// stands for a word that cannot be decoded.
std::string InvalidWordLine(const Image& image, std::int32_t cursor);
void AppendInvalidWordLine(TextBuffer& text, const Image& image, std::int32_t cursor);

// Pieces 1 to 4 of the invalid-word line, without the trailer.
void AppendInvalidWord(TextBuffer& text, const Image& image, std::int32_t cursor);

}  // namespace varodine
