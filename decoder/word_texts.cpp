#include "decoder/word_texts.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "decoder/decode_instruction.h"
#include "text/hex_text.h"
#include "text/line_text.h"
#include "text/size_field.h"

namespace varodine {

constinit thread_local LineTemplate* RecordedTemplate = nullptr;

namespace {

constexpr int kWords = 0x10000;

// The entries of the words from `first` to `last` (not included).
void MakeWordTexts(WordTextTable& table, int first, int last) {
  // The word followed by zero bytes: the holes say where the bytes that
  // follow it go.
  std::uint8_t bytes[2 + 8] = {};
  const Image image(bytes);
  char storage[kLineRoom];
  const std::size_t trailer = OffsetTrailer(0).size();
  for (int word = first; word < last; ++word) {
    bytes[0] = static_cast<std::uint8_t>(word >> 8);
    bytes[1] = static_cast<std::uint8_t>(word);
    TextBuffer line(storage, sizeof storage);
    std::int32_t cursor = 0;
    LineTemplate recorded;
    RecordedTemplate = &recorded;
    AppendInstruction(image, cursor, line);
    RecordedTemplate = nullptr;
    const std::size_t length = line.size() - trailer;
    table.advances[static_cast<std::size_t>(word)] = static_cast<std::uint8_t>(cursor);
    WordText& entry = table.words[static_cast<std::size_t>(word)];
    entry = WordText{};
    if (!recorded.usable || length > sizeof entry.text) continue;
    entry.held = true;
    entry.length = static_cast<std::uint8_t>(length);
    entry.advance = static_cast<std::uint8_t>(cursor);
    entry.holeCount = recorded.holeCount;
    std::copy_n(recorded.holes, recorded.holeCount, entry.holes);
    std::copy_n(line.data(), length, entry.text);
  }
}

std::unique_ptr<WordTextTable> MakeWordTexts(int helperThreads) {
  // Not cleared first: every entry is written, each by the thread that
  // makes it.
  auto table = std::make_unique_for_overwrite<WordTextTable>();
  const int parts = std::clamp(helperThreads, 0, 63) + 1;
  const int perPart = (kWords + parts - 1) / parts;
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(parts - 1));
  for (int part = 1; part < parts; ++part) {
    helpers.emplace_back([&table, part, perPart] {
      MakeWordTexts(*table, part * perPart, std::min(kWords, (part + 1) * perPart));
    });
  }
  MakeWordTexts(*table, 0, std::min(kWords, perPart));
  for (std::thread& helper : helpers) helper.join();
  return table;
}

}  // namespace

const WordTextTable& WordTexts(int helperThreads) {
  static const std::unique_ptr<WordTextTable> table = MakeWordTexts(helperThreads);
  return *table;
}

const WordTextTable* WordTextsFor(std::int64_t bytes, int helperThreads) {
  return bytes >= kWordTextsWorthBytes ? &WordTexts(helperThreads) : nullptr;
}

}  // namespace varodine
