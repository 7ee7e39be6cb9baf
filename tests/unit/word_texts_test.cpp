#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_instruction.h"
#include "decoder/listing.h"
#include "decoder/word_texts.h"
#include "tests/support/every_word.h"
#include "text/line_text.h"
#include "text/text_buffer.h"
#include "tests/support/text_with.h"

namespace varodine {

namespace {

// A held word's template gives the decoder's line wherever the word stands
// and whatever follows it; the words not held are movem's, whose register
// list has a length of its own.
TEST(WordTexts, GiveTheDecodersLineWhereverTheWordStands) {
  WordTextTable& words = WordTexts();
  int held = 0;
  // The word behind other bytes and followed by the pattern, at an even and
  // an odd offset, near the start and near the largest offsets' low 16 bits.
  for (const std::int32_t at : {0x1236, 0x1237, 0xFFF1}) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(at) + 10, 0x4E);
    ForEveryWordAndPattern([&](const std::vector<std::uint8_t>& pattern, int word) {
      std::copy(pattern.begin(), pattern.end(), image.begin() + at);
      std::int32_t decodedCursor = at;
      const std::string decoded = DecodeInstruction(Image(image), decodedCursor);
      const WordText* entry = words.Held(static_cast<std::size_t>(word));
      // Made once, the word's entry and the bytes behind it stay as made.
      if (words.ExtensionBytes(static_cast<std::size_t>(word)) != decodedCursor - at - 2) {
        ADD_FAILURE() << std::hex << "word " << word << " (\"" << decoded << "\"): extension bytes "
                      << int{words.ExtensionBytes(static_cast<std::size_t>(word))};
        return false;
      }
      if (entry == nullptr) {
        if (decoded.starts_with("movem")) return true;
        ADD_FAILURE() << std::hex << "word " << word << " (\"" << decoded << "\") is not held";
        return false;
      }
      held += at == 0x1236 && pattern[2] == 0x00;
      TextBuffer copied = TextWith("");
      std::int32_t copiedCursor = at;
      AppendWordText(*entry, words.GeneralHoles(static_cast<std::size_t>(word)), Image(image), copiedCursor, copied);
      if (copied.view() == decoded && copiedCursor == decodedCursor) return true;
      ADD_FAILURE() << std::hex << "word " << word << " at " << at << ": template gives \"" << copied.view()
                    << "\", decoder \"" << decoded << "\"";
      return false;
    });
  }
  EXPECT_GT(held, 60000);
}

// The listing from the word texts is the decoder's listing, byte for byte:
// every word followed by each pattern, listed in blocks and at once.
TEST(WordTexts, ListingFromThemIsTheDecodersListing) {
  std::vector<std::uint8_t> image;
  ForEveryWordAndPattern([&](const std::vector<std::uint8_t>& bytes, int) {
    image.insert(image.end(), bytes.begin(), bytes.end());
    return true;
  });
  for (const std::size_t blockBytes : {std::size_t{1} << 20, std::size_t{1000}}) {
    TextBuffer decoded;
    TextBuffer copied;
    std::int32_t decodedCursor = 3;  // odd, and in step with nothing
    std::int32_t copiedCursor = 3;
    for (bool more = true; more;) {
      decoded.clear();
      copied.clear();
      more = AppendListingBlock(Image(image), decodedCursor, 0, decoded, blockBytes);
      const bool copiedMore = AppendListingBlock(Image(image), copiedCursor, 0, copied, blockBytes, &WordTexts());
      ASSERT_EQ(copiedMore, more);
      ASSERT_EQ(copiedCursor, decodedCursor);
      ASSERT_EQ(copied.view(), decoded.view());
    }
  }
}

}  // namespace

}  // namespace varodine
