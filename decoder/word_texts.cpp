#include "decoder/word_texts.h"

#include <algorithm>
#include <memory>

#include "decoder/decode_instruction.h"
#include "text/hex_text.h"
#include "text/line_text.h"
#include "text/size_field.h"

namespace varodine {

constinit thread_local LineTemplate* RecordedTemplate = nullptr;

namespace {

std::unique_ptr<WordTextTable> MakeWordTexts() {
  auto table = std::make_unique<WordTextTable>();
  // The word followed by zero bytes: the holes say where the bytes that
  // follow it go.
  std::uint8_t bytes[2 + 8] = {};
  const Image image(bytes);
  char storage[kLineRoom];
  const std::size_t trailer = OffsetTrailer(0).size();
  for (int word = 0; word <= 0xFFFF; ++word) {
    bytes[0] = static_cast<std::uint8_t>(word >> 8);
    bytes[1] = static_cast<std::uint8_t>(word);
    TextBuffer line(storage, sizeof storage);
    std::int32_t cursor = 0;
    LineTemplate recorded;
    RecordedTemplate = &recorded;
    AppendInstruction(image, cursor, line);
    RecordedTemplate = nullptr;
    const std::size_t length = line.size() - trailer;
    table->advances[static_cast<std::size_t>(word)] = static_cast<std::uint8_t>(cursor);
    WordText& entry = table->words[static_cast<std::size_t>(word)];
    if (!recorded.usable || length > sizeof entry.text) continue;
    entry.held = true;
    entry.length = static_cast<std::uint8_t>(length);
    entry.advance = static_cast<std::uint8_t>(cursor);
    entry.holeCount = recorded.holeCount;
    std::copy_n(recorded.holes, recorded.holeCount, entry.holes);
    std::copy_n(line.data(), length, entry.text);
  }
  return table;
}

}  // namespace

const WordTextTable& WordTexts() {
  static const std::unique_ptr<WordTextTable> table = MakeWordTexts();
  return *table;
}

const WordTextTable* WordTextsFor(std::int64_t bytes) { return bytes >= kWordTextsWorthBytes ? &WordTexts() : nullptr; }

}  // namespace varodine
