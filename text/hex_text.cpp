#include "text/hex_text.h"

namespace varodine {

std::string HexByte(int value) {
  std::string text;
  AppendHexByte(text, value);
  return text;
}

void AppendTargetDigits(std::string& text, long long target) {
  WriteTargetDigits(AppendShape(text, "0000"), target);
}

}  // namespace varodine
