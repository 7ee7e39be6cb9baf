/*
 * Builds the offset trailer and the invalid-word line, the string forms by running the appending
 * forms over a stack buffer of kLineRoom characters and copying the result.
 */
#include "text/line_text.h"

#include <string_view>

#include "text/hex_text.h"
#include "text/text_buffer.h"

namespace varodine {

std::string OffsetTrailer(std::int32_t cursor) {
  char storage[kLineRoom];
  TextBuffer text(storage, sizeof storage);
  AppendOffsetTrailer(text, cursor);
  return std::string(text.view());
}

void AppendInvalidWord(TextBuffer& text, const Image& image, std::int32_t cursor) {
  text += "dc.w $";
  AppendHexByte(text, ImageByte(image, cursor));
  // The sum is made in 64 bits so that the largest cursor cannot overflow. At the image's last
  // byte, say 4E, this digit pair is 00 and the word reads $4E00.
  AppendHexByte(text, ImageByte(image, std::int64_t{cursor} + 1));
  text += "\t; Invalid Opcode";
}

std::string InvalidWordLine(const Image& image, std::int32_t cursor) {
  char storage[kLineRoom];
  TextBuffer text(storage, sizeof storage);
  AppendInvalidWordLine(text, image, cursor);
  return std::string(text.view());
}

void AppendInvalidWordLine(TextBuffer& text, const Image& image, std::int32_t cursor) {
  AppendInvalidWord(text, image, cursor);
  AppendOffsetTrailer(text, cursor);
}

}  // namespace varodine
