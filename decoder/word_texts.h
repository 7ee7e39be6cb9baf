#pragma once

#include <array>
#include <cstdint>

#include "text/hex_text.h"
#include "text/image.h"
#include "text/line_text.h"
#include "text/size_field.h"
#include "text/line_template.h"
#include "text/text_buffer.h"

namespace varodine {

// The listing text of an instruction word as a template: the characters
// that the word alone decides, and the holes for the numbers that the bytes
// behind it or the cursor decide. A word not `held` (a movem register list,
// whose length varies, or a text too long for the template) is decoded each
// time.
struct WordText {
  bool held = false;
  std::uint8_t length = 0;   // of the text
  std::uint8_t advance = 0;  // the cursor's, 2 to 10
  std::uint8_t holeCount = 0;
  TextHole holes[kMaxTextHoles];
  char text[kMaxTemplateText] = {};
};
using WordTextTable = std::array<WordText, 0x10000>;

// The table of all 65,536 words, made once on first use by decoding each
// word with the decoder itself, then only read: the listing writes the text
// that the decoder gives by one copy and the holes' digits. Making it costs
// a few milliseconds, so a listing takes it only when it is long enough to
// gain.
const WordTextTable& WordTexts();

// The table for a listing of `bytes` bytes of image, or null for one too
// short to repay making it.
inline constexpr std::int64_t kWordTextsWorthBytes = std::int64_t{1} << 20;
const WordTextTable* WordTextsFor(std::int64_t bytes);

// The digits of one hole, in the text that begins at `text`.
inline void FillHole(char* text, const TextHole& hole, const Image& image, std::int32_t cursor) {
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

// Appends the text and trailer of the word at `cursor` from its template,
// which is held, and moves the cursor past the instruction, as the decoder
// would. Inline, for the listing loop.
inline void AppendWordText(const WordText& word, const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::size_t start = text.size();
  text.AppendCopyOf(word.text, word.length, sizeof word.text);
  for (int k = 0; k < word.holeCount; ++k) FillHole(&text[start], word.holes[k], image, cursor);
  AppendOffsetTrailer(text, cursor);
  AdvanceCursor(cursor, word.advance);
}


}  // namespace varodine
