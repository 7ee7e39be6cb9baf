#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_instruction.h"
#include "listing/listing.h"
#include "listing/word_texts.h"
#include "tests/support/every_word.h"
#include "text/line_text.h"
#include "text/text_buffer.h"
#include "tests/support/text_with.h"

namespace varodine {

namespace {

// Every word is held, and its template gives the decoder's line wherever
// the word stands and whatever follows it.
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
        ADD_FAILURE() << std::hex << "word " << word << " (\"" << decoded << "\") is not held";
        return false;
      }
      // The fetch ahead of its use reaches the holes that its text is filled
      // from: those kept apart for a general word without a register list.
      const bool holesApart = entry->general && entry->registerList == 0;
      const void* fetched = words.HolesToFetch(static_cast<std::size_t>(word));
      if (fetched != (holesApart ? static_cast<const void*>(words.GeneralHoles(static_cast<std::size_t>(word)))
                                 : static_cast<const void*>(entry))) {
        ADD_FAILURE() << std::hex << "word " << word << " (\"" << decoded << "\"): the fetch ahead misses its holes";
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
  EXPECT_EQ(held, 0x10000);
}

// movem's register list goes between the template's characters, in either
// layout, before or after an operand with a number (which moves with the
// list's length when it follows it): every mask word, with each kind of
// operand, gives the decoder's line.
TEST(WordTexts, MovemGivesTheDecodersLineForEveryMask) {
  WordTextTable& words = WordTexts();
  struct Movem {
    std::uint8_t word[2];
    std::uint8_t operand[4];  // the extension words behind the mask
  };
  const Movem movems[] = {
      {{0x48, 0xE7}, {0x4E, 0x71, 0x4E, 0x71}},  // movem.l list,-(a7)
      {{0x48, 0xA0}, {0x4E, 0x71, 0x4E, 0x71}},  // movem.w list,-(a0)
      {{0x48, 0xEE}, {0xFF, 0xF0, 0x4E, 0x71}},  // movem.l list,$FFF0(a6)
      {{0x48, 0xB0}, {0xA8, 0x80, 0x4E, 0x71}},  // movem.w list,$80(a0,a2.l)
      {{0x48, 0xF9}, {0x00, 0xFF, 0x12, 0x34}},  // movem.l list,$00FF1234.l
      {{0x4C, 0xDF}, {0x4E, 0x71, 0x4E, 0x71}},  // movem.l (a7)+,list
      {{0x4C, 0xAE}, {0x00, 0x08, 0x4E, 0x71}},  // movem.w $0008(a6),list
      {{0x4C, 0xFA}, {0x12, 0x34, 0x4E, 0x71}},  // movem.l $1234(pc),list
      {{0x4C, 0xBB}, {0x10, 0xFE, 0x4E, 0x71}},  // movem.w $FE(pc,d1.w),list
  };
  for (const Movem& movem : movems) {
    const auto word = static_cast<std::size_t>(movem.word[0] << 8 | movem.word[1]);
    const WordText* entry = words.Held(word);
    ASSERT_NE(entry, nullptr) << std::hex << word;
    for (int mask = 0; mask <= 0xFFFF; ++mask) {
      const std::vector<std::uint8_t> image = {0x4E, 0x71, movem.word[0], movem.word[1],
                                               static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask),
                                               movem.operand[0], movem.operand[1], movem.operand[2], movem.operand[3]};
      std::int32_t decodedCursor = 2;
      const std::string decoded = DecodeInstruction(Image(image), decodedCursor);
      TextBuffer copied = TextWith("");
      std::int32_t copiedCursor = 2;
      AppendWordText(*entry, words.GeneralHoles(word), Image(image), copiedCursor, copied);
      if (copied.view() != decoded || copiedCursor != decodedCursor) {
        ADD_FAILURE() << std::hex << "word " << word << " mask " << mask << ": template gives \"" << copied.view()
                      << "\", decoder \"" << decoded << "\"";
        break;
      }
    }
  }
}

// The listing from the word texts is the decoder's listing, byte for byte:
// every word followed by each pattern, listed in blocks and at once, by the
// loop for the processor's best instructions and by the one for any.
TEST(WordTexts, ListingFromThemIsTheDecodersListing) {
  std::vector<std::uint8_t> image;
  ForEveryWordAndPattern([&](const std::vector<std::uint8_t>& bytes, int) {
    image.insert(image.end(), bytes.begin(), bytes.end());
    return true;
  });
  for (const auto instructions : {LoopInstructions::kBest, LoopInstructions::kBaseline}) {
    SCOPED_TRACE(instructions == LoopInstructions::kBest ? "best instructions" : "baseline");
    for (const std::size_t blockBytes : {std::size_t{1} << 20, std::size_t{1000}}) {
      TextBuffer decoded;
      TextBuffer copied;
      std::int32_t decodedCursor = 3;  // odd, and in step with nothing
      std::int32_t copiedCursor = 3;
      for (bool more = true; more;) {
        decoded.clear();
        copied.clear();
        more = AppendListingBlock(Image(image), decodedCursor, 0, decoded, blockBytes);
        const bool copiedMore =
            AppendListingBlock(Image(image), copiedCursor, 0, copied, blockBytes, &WordTexts(), instructions);
        ASSERT_EQ(copiedMore, more);
        ASSERT_EQ(copiedCursor, decodedCursor);
        ASSERT_EQ(copied.view(), decoded.view());
      }
    }
  }
}

}  // namespace

}  // namespace varodine
