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
    WordText& entry = (*table)[static_cast<std::size_t>(word)];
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

void FillHole(char* text, const TextHole& hole, const Image& image, std::int32_t cursor) {
  char* out = text + hole.position;
  const std::int64_t at = std::int64_t{cursor} + hole.from;
  switch (hole.kind) {
    case HoleKind::Hex:
      if (hole.count == 1) {
        WriteHexByte(out, ImageByte(image, at));
      } else if (hole.count == 2) {
        WriteHexWord(out, ImageBytes(image, at, 2));
      } else {
        WriteHexLong(out, ImageBytes(image, at, 4));
      }
      return;
    case HoleKind::WordTarget:
      WriteTargetDigits(out, at + static_cast<std::int16_t>(ImageBytes(image, at, 2)));
      return;
    case HoleKind::ByteTarget:
      WriteTargetDigits(out, at + static_cast<std::int8_t>(ImageByte(image, at + 1)));
      return;
    case HoleKind::CursorTarget:
      WriteTargetDigits(out, std::int64_t{cursor} + hole.value);
      return;
    case HoleKind::Index:
      WriteIndexRegister(out, ImageByte(image, at));
      return;
  }
}

}  // namespace

const WordTextTable& WordTexts() {
  static const std::unique_ptr<WordTextTable> table = MakeWordTexts();
  return *table;
}

const WordTextTable* WordTextsFor(std::int64_t bytes) { return bytes >= kWordTextsWorthBytes ? &WordTexts() : nullptr; }

void AppendWordText(const WordText& word, const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::size_t start = text.size();
  text.AppendCopyOf(word.text, word.length, sizeof word.text);
  for (int k = 0; k < word.holeCount; ++k) FillHole(&text[start], word.holes[k], image, cursor);
  AppendOffsetTrailer(text, cursor);
  AdvanceCursor(cursor, word.advance);
}

}  // namespace varodine
