#include "decoder/word_texts.h"

#include <algorithm>

#include "decoder/decode_instruction.h"
#include "text/hex_text.h"
#include "text/line_text.h"
#include "text/size_field.h"

namespace varodine {

constinit thread_local LineTemplate* RecordedTemplate = nullptr;

namespace {

// Zero, that is every word not made, before the program starts: nothing to
// make or clear at run time, and only the pages of the words that listings
// need are ever touched.
constinit WordTextTable SharedWordTexts;

}  // namespace

const WordText* WordTextTable::Make(std::size_t word) {
  std::uint8_t expected = kNotMade;
  if (!states_[word].compare_exchange_strong(expected, kBeingMade, std::memory_order_acquire)) {
    return (expected & kStateBits) == kHeld ? &words_[word] : nullptr;
  }
  // The word followed by zero bytes: the holes say where the bytes that
  // follow it go.
  std::uint8_t bytes[2 + 8] = {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  const Image image(bytes);
  char storage[kLineRoom];
  TextBuffer line(storage, sizeof storage);
  std::int32_t cursor = 0;
  LineTemplate recorded;
  RecordedTemplate = &recorded;
  AppendInstruction(image, cursor, line);
  RecordedTemplate = nullptr;
  const auto extension = static_cast<std::uint8_t>((cursor - 2) << kExtensionShift);
  madeWords_.fetch_add(1, std::memory_order_relaxed);

  const std::size_t length = line.size() - kOffsetTrailer.size();
  WordText& entry = words_[word];
  if (!recorded.usable || length > sizeof entry.text) {
    states_[word].store(extension | kNotHeld, std::memory_order_release);
    return nullptr;
  }
  entry.length = static_cast<std::uint8_t>(length);
  entry.advance = static_cast<std::uint8_t>(cursor);
  entry.holeCount = recorded.holeCount;
  std::copy_n(recorded.holes, recorded.holeCount, entry.holes);
  std::copy_n(line.data(), length, entry.text);
  states_[word].store(extension | kHeld, std::memory_order_release);
  return &entry;
}

WordTextTable& WordTexts() { return SharedWordTexts; }

}  // namespace varodine
