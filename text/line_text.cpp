#include "text/line_text.h"

#include <string_view>

#include "text/hex_text.h"

namespace varodine {

std::string OffsetTrailer(std::int32_t cursor) {
  std::string text;
  AppendOffsetTrailer(text, cursor);
  return text;
}

void AppendOffsetTrailer(std::string& text, std::int32_t cursor) {
  // Every line ends with it, so it is appended whole and its digits are
  // written in place.
  constexpr std::string_view kTrailer = "\t; offset $00000000\n";
  const std::size_t digits = text.size() + kTrailer.find('0');
  text += kTrailer;
  WriteHexByte(&text[digits], cursor / 0x1000000);
  WriteHexByte(&text[digits + 2], cursor / 0x10000);
  WriteHexByte(&text[digits + 4], cursor / 0x100);
  WriteHexByte(&text[digits + 6], cursor);
}

void AppendInvalidWord(std::string& text, const Image& image, std::int32_t cursor) {
  text += "dc.w $";
  AppendHexByte(text, ImageByte(image, cursor));
  AppendHexByte(text, ImageByte(image, std::int64_t{cursor} + 1));
  text += "\t; Invalid Opcode";
}

std::string InvalidWordLine(const Image& image, std::int32_t cursor) {
  std::string text;
  AppendInvalidWordLine(text, image, cursor);
  return text;
}

void AppendInvalidWordLine(std::string& text, const Image& image, std::int32_t cursor) {
  AppendInvalidWord(text, image, cursor);
  AppendOffsetTrailer(text, cursor);
}

}  // namespace varodine
