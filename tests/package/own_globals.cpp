// A program with global names of its own that an embedded decoder might also
// use. It links the installed library and must still list an image correctly:
// the library keeps all of its names in namespace varodine.
#include <varodine/varodine.h>

#include <cstdint>
#include <iostream>
#include <span>
#include <string>

using Bytes = std::span<const std::uint8_t>;

int ExtensionCount = 7;
std::string HexByte(int value) { return "byte " + std::to_string(value); }
std::string ListImage(const Bytes& image, std::int32_t start, std::int32_t end) {
  return "own listing of " + std::to_string(image.size()) + " bytes from " + std::to_string(start) + " to " +
         std::to_string(end);
}
void DecodeInstruction(const Bytes& image, std::int32_t& cursor, std::string& text) {
  text = "own decoder at " + std::to_string(cursor) + " of " + std::to_string(image.size());
  cursor += 2;
}

int main() {
  const std::uint8_t code[] = {0x4E, 0x71, 0x70, 0x05, 0x4E, 0x75};
  std::int32_t cursor = 0;
  std::string text;
  DecodeInstruction(code, cursor, text);
  std::cout << text << '\n' << HexByte(ExtensionCount) << '\n' << ListImage(code, 0, 0) << '\n';
  cursor = 0;
  varodine::DecodeInstruction(code, cursor, text);
  std::cout << text << varodine::ListImage(code, cursor);
  return varodine::WriteListing(code, 0, 0, std::cout) ? 0 : 1;
}
