#include "text/hex_text.h"

std::string HexByte(int value) {
  std::string text;
  AppendHexByte(text, value);
  return text;
}

void AppendTargetDigits(std::string& text, long long target) {
  const int low16 = static_cast<int>(target & 0xFFFF);
  char digits[4];
  WriteHexByte(digits, low16 >> 8);
  WriteHexByte(digits + 2, low16);
  text.append(digits, sizeof digits);
}
