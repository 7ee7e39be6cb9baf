#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace varodine {

// Extension bytes behind the word: zeros, ones, sign bits alone, a mixed
// pattern, and index words with an address register of long size, so that
// every addressing mode, index kind and displacement sign is met.
inline constexpr std::array<std::array<std::uint8_t, 8>, 6> kExtensionPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    {0x7F, 0x01, 0x7F, 0x01, 0x7F, 0x01, 0x7F, 0x01},
    {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
    {0xB8, 0xF6, 0xD8, 0x04, 0xA8, 0x7F, 0x98, 0x80},
}};

// Calls `check(image, word)` for every 16-bit word followed by each pattern,
// in an image that holds exactly the word and the pattern, so that the
// sanitizer build reports any read beyond them; `check` returns false for a
// failure, and each pattern stops after five.
template <typename Check>
void ForEveryWordAndPattern(Check check) {
  for (const auto& pattern : kExtensionPatterns) {
    std::vector<std::uint8_t> image(2 + pattern.size());
    std::copy(pattern.begin(), pattern.end(), image.begin() + 2);
    int failures = 0;
    for (int word = 0; word <= 0xFFFF && failures < 5; ++word) {
      image[0] = static_cast<std::uint8_t>(word >> 8);
      image[1] = static_cast<std::uint8_t>(word);
      if (!check(image, word)) ++failures;
    }
  }
}

}  // namespace varodine
