#include "text/hex_text.h"

std::string HexByte(int value) {
  std::string text;
  AppendHexByte(text, value);
  return text;
}

void AppendHexByte(std::string& text, int value) {
  text.push_back(HexDigits[(value >> 4) & 0xF]);
  text.push_back(HexDigits[value & 0xF]);
}

void AppendTargetDigits(std::string& text, long long target) {
  const int low16 = static_cast<int>(target & 0xFFFF);
  AppendHexByte(text, low16 >> 8);
  AppendHexByte(text, low16);
}
