#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_instruction.h"

namespace varodine {

namespace {

// Extension bytes behind the word: zeros, ones, sign bits alone, and a mixed
// pattern, so that every addressing mode, index kind and displacement sign is
// met. The image holds exactly the word and these bytes, so the sanitizer
// build reports any read beyond them.
constexpr std::array<std::array<std::uint8_t, 8>, 5> kExtensionPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    {0x7F, 0x01, 0x7F, 0x01, 0x7F, 0x01, 0x7F, 0x01},
    {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
}};

// Every 16-bit word gives one line that ends its text, and moves the cursor by
// an even count of 2 to 10.
TEST(EveryWord, DecodesToOneLineAndAnEvenAdvanceOfTwoToTen) {
  std::string text;
  for (const auto& pattern : kExtensionPatterns) {
    std::vector<std::uint8_t> image(2 + pattern.size());
    std::copy(pattern.begin(), pattern.end(), image.begin() + 2);
    int failures = 0;
    for (int word = 0; word <= 0xFFFF && failures < 5; ++word) {
      image[0] = static_cast<std::uint8_t>(word >> 8);
      image[1] = static_cast<std::uint8_t>(word);
      std::int32_t cursor = 0;
      DecodeInstruction(Image(image), cursor, text);
      const bool oneLine = !text.empty() && text.find('\n') == text.size() - 1;
      if (cursor < 2 || cursor > 10 || cursor % 2 != 0 || !oneLine) {
        ++failures;
        ADD_FAILURE() << "word " << std::hex << word << " after pattern " << int{pattern[0]} << ": advance "
                      << std::dec << cursor << ", text \"" << text << "\"";
      }
    }
  }
}

}  // namespace

}  // namespace varodine
