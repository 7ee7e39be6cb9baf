#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_instruction.h"
#include "tests/support/every_word.h"

namespace varodine {

namespace {

// Every 16-bit word gives one line that ends its text, and moves the cursor by
// an even count of 2 to 10.
TEST(EveryWord, DecodesToOneLineAndAnEvenAdvanceOfTwoToTen) {
  std::string text;
  ForEveryWordAndPattern([&](const std::vector<std::uint8_t>& image, int word) {
    std::int32_t cursor = 0;
    DecodeInstruction(Image(image), cursor, text);
    const bool oneLine = !text.empty() && text.find('\n') == text.size() - 1;
    if (cursor >= 2 && cursor <= 10 && cursor % 2 == 0 && oneLine) return true;
    ADD_FAILURE() << "word " << std::hex << word << " after pattern " << int{image[2]} << ": advance " << std::dec
                  << cursor << ", text \"" << text << "\"";
    return false;
  });
}

}  // namespace

}  // namespace varodine
