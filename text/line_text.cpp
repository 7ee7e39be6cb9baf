#include "text/line_text.h"

#include "text/hex_text.h"

std::string OffsetTrailer(std::int32_t cursor) {
  std::string text;
  AppendOffsetTrailer(text, cursor);
  return text;
}

void AppendOffsetTrailer(std::string& text, std::int32_t cursor) {
  text += "\t; offset $";
  AppendHexByte(text, cursor / 0x1000000);
  AppendHexByte(text, cursor / 0x10000);
  AppendHexByte(text, cursor / 0x100);
  AppendHexByte(text, cursor);
  text += '\n';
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
