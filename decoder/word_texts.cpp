#include "decoder/word_texts.h"

#include <memory>
#include <string_view>

#include "decoder/decode_instruction.h"
#include "text/image.h"
#include "text/line_text.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// A byte branch (opcode line 6, second byte other than 0) is the one text
// that reads the cursor without an extension word: its target.
bool ByteBranch(int word) { return (word >> 12) == 0x6 && (word & 0xFF) != 0; }

std::unique_ptr<WordTextTable> MakeWordTexts() {
  auto table = std::make_unique<WordTextTable>();
  // The word alone, followed by zero bytes: a word that takes no extension
  // word reads none of them.
  std::uint8_t bytes[2 + 8] = {};
  const Image image(bytes);
  char storage[kLineRoom];
  const std::size_t trailer = OffsetTrailer(0).size();
  for (int word = 0; word <= 0xFFFF; ++word) {
    bytes[0] = static_cast<std::uint8_t>(word >> 8);
    bytes[1] = static_cast<std::uint8_t>(word);
    TextBuffer line(storage, sizeof storage);
    std::int32_t cursor = 0;
    AppendInstruction(image, cursor, line);
    const std::size_t length = line.size() - trailer;
    WordText& entry = (*table)[static_cast<std::size_t>(word)];
    if (cursor != 2 || ByteBranch(word) || length > sizeof entry.text) continue;
    entry.held = true;
    entry.length = static_cast<std::uint8_t>(length);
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
