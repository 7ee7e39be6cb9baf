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

namespace varodine {

namespace {

// A word the table holds decodes to that text wherever it stands and
// whatever follows it, and takes two bytes; a word it does not hold is one
// whose text depends on what follows it or on where it stands.
TEST(WordTexts, HoldExactlyTheTextsThatDependOnTheWordAlone) {
  const WordTextTable& words = WordTexts();
  int held = 0;
  // The word at 0x1236, behind other bytes, and followed by the pattern.
  std::vector<std::uint8_t> image(0x1236 + 10, 0x4E);
  ForEveryWordAndPattern([&](const std::vector<std::uint8_t>& pattern, int word) {
    std::copy(pattern.begin(), pattern.end(), image.begin() + 0x1236);
    std::int32_t cursor = 0x1236;
    const std::string line = DecodeInstruction(Image(image), cursor);
    const std::string text = line.substr(0, line.size() - OffsetTrailer(0).size());
    const WordText& entry = words[static_cast<std::size_t>(word)];
    if (entry.held) {
      held += pattern[2] == 0x00;
      if (std::string(entry.text, entry.length) == text && cursor == 0x1238) return true;
      ADD_FAILURE() << std::hex << "word " << word << ": held \"" << std::string(entry.text, entry.length)
                    << "\", decoded \"" << text << "\"";
      return false;
    }
    // Not held: it reads an extension word, or names a target.
    const bool readsMore = cursor != 0x1238;
    const bool byteBranch = (word >> 12) == 6 && (word & 0xFF) != 0;
    if (readsMore || byteBranch) return true;
    ADD_FAILURE() << std::hex << "word " << word << " (\"" << text << "\") is not held";
    return false;
  });
  // Every word without extension words and target: about half of them.
  EXPECT_GT(held, 20000);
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

TEST(WordTexts, TakenOnlyForListingsLongEnoughToGain) {
  EXPECT_EQ(WordTextsFor(kWordTextsWorthBytes - 1), nullptr);
  EXPECT_EQ(WordTextsFor(kWordTextsWorthBytes), &WordTexts());
}

}  // namespace

}  // namespace varodine
