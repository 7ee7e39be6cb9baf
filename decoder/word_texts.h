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
// Plain data, so that the table is made without first being cleared: each
// entry is written whole.
struct WordText {
  bool held;
  std::uint8_t length;   // of the text
  std::uint8_t advance;  // the cursor's, 2 to 10
  std::uint8_t holeCount;
  TextHole holes[kMaxTextHoles];
  char text[kMaxTemplateText];
};
// The templates of all 65,536 words, and apart from them the cursor's
// advance of every word (held or not, 2 to 10), which the listing reads to
// find the lines ahead of the one it writes.
struct WordTextTable {
  std::array<WordText, 0x10000> words;
  std::array<std::uint8_t, 0x10000> advances;

  const WordText& operator[](std::size_t word) const { return words[word]; }
};

// The table of all 65,536 words, made once on first use by decoding each
// word with the decoder itself, then only read: the listing writes the text
// that the decoder gives by one copy and the holes' digits. Making it costs
// a few milliseconds, shared by `helperThreads` threads beside the caller's
// when the first caller asks for them, so a listing takes it only when it is
// long enough to gain.
const WordTextTable& WordTexts(int helperThreads = 0);

// The table for a listing of `bytes` bytes of image, or null for one too
// short to repay making it.
inline constexpr std::int64_t kWordTextsWorthBytes = std::int64_t{1} << 20;
const WordTextTable* WordTextsFor(std::int64_t bytes, int helperThreads = 0);

// The bytes behind an instruction word as one big-endian number of `count`
// bytes at an offset: through the image's bounds test, or straight from
// memory where the caller has made sure that the whole instruction lies
// inside the image.
struct CheckedBytes {
  const Image& image;
  std::uint32_t operator()(std::int64_t at, int count) const { return ImageBytes(image, at, count); }
};
struct BytesInside {
  const std::uint8_t* bytes;
  std::uint32_t operator()(std::int64_t at, int count) const {
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k) value = value << 8 | bytes[at + k];
    return value;
  }
};

// The digits of one hole, in the text that begins at `text`.
template <class Bytes>
inline void FillHole(char* text, const TextHole& hole, const Bytes& bytes, std::int32_t cursor) {
  char* out = text + hole.position;
  const std::int64_t at = std::int64_t{cursor} + hole.from;
  switch (hole.kind) {
    case HoleKind::Hex:
      if (hole.count == 1) {
        WriteHexByte(out, static_cast<int>(bytes(at, 1)));
      } else if (hole.count == 2) {
        WriteHexWord(out, bytes(at, 2));
      } else {
        WriteHexLong(out, bytes(at, 4));
      }
      return;
    case HoleKind::WordTarget:
      WriteTargetDigits(out, at + static_cast<std::int16_t>(bytes(at, 2)));
      return;
    case HoleKind::ByteTarget:
      WriteTargetDigits(out, at + static_cast<std::int8_t>(bytes(at + 1, 1)));
      return;
    case HoleKind::CursorTarget:
      WriteTargetDigits(out, std::int64_t{cursor} + hole.value);
      return;
    case HoleKind::Index:
      WriteIndexRegister(out, static_cast<std::uint8_t>(bytes(at, 1)));
      return;
  }
}

// Appends the text and trailer of the word at `cursor` from its template,
// which is held, and moves the cursor past the instruction, as the decoder
// would. Inline, for the listing loop.
inline void AppendWordText(const WordText& word, const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::size_t start = text.size();
  text.AppendCopyOf(word.text, word.length, sizeof word.text);
  for (int k = 0; k < word.holeCount; ++k) FillHole(&text[start], word.holes[k], CheckedBytes{image}, cursor);
  AppendOffsetTrailer(text, cursor);
  AdvanceCursor(cursor, word.advance);
}


}  // namespace varodine
