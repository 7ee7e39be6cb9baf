/*
 * Wraps the header's inline digit writers: a byte's pair as a string, and a target's digits
 * written over four appended zeros.
 */
#include "text/hex_text.h"
#include "text/text_buffer.h"

namespace varodine {

std::string HexByte(int value) {
  char storage[2];
  TextBuffer text(storage, sizeof storage);
  AppendHexByte(text, value);
  return std::string(text.view());
}

void AppendTargetDigits(TextBuffer& text, long long target) {
  WriteTargetDigits(AppendShape(text, "0000"), target);
}

}  // namespace varodine
