#pragma once

#include <array>
#include <cstdint>

namespace varodine {

// The listing text of an instruction word whose text is the same wherever
// the word stands and whatever follows it: it consumes no extension word and
// names no target (or it is the invalid-word line). A word not `held` is
// decoded each time.
struct WordText {
  bool held = false;
  std::uint8_t length = 0;
  char text[30] = {};
};
using WordTextTable = std::array<WordText, 0x10000>;

// The table of all 65,536 words, made once on first use by decoding each
// word with the decoder itself, then only read: the same text the decoder
// gives, written by one copy instead of a decode. Making it costs a few
// milliseconds, so a listing takes it only when it is long enough to gain.
const WordTextTable& WordTexts();

// The table for a listing of `bytes` bytes of image, or null for one too
// short to repay making it.
inline constexpr std::int64_t kWordTextsWorthBytes = std::int64_t{1} << 20;
const WordTextTable* WordTextsFor(std::int64_t bytes);

}  // namespace varodine
