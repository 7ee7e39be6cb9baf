#pragma once

#include <cstddef>
#include <cstdint>

#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

// A line's text as the constant characters that its instruction word alone
// decides, and the holes where the numbers that the bytes behind the word,
// or the cursor, decide are written: what a listing needs to write the line
// of the word again without decoding it.

enum class HoleKind : std::uint8_t {
  Hex,          // `count` bytes at Cursor + `from`, two digits each
  WordTarget,   // the four target digits of Cursor + `from` + the signed word there
  ByteTarget,   // the four target digits of Cursor + `from` + the signed byte at Cursor + `from` + 1
  CursorTarget, // the four target digits of Cursor + `value`
  Index,        // the index register of the byte at Cursor + `from`: "a"/"d", digit, ".", "l"/"w"
};

// Plain data, so that a table of them is made without first being cleared.
struct TextHole {
  std::uint8_t position;  // in the instruction's text
  HoleKind kind;
  std::uint8_t from;
  std::uint8_t count;
  std::int16_t value;
};

inline constexpr int kMaxTextHoles = 4;
inline constexpr std::size_t kMaxTemplateText = 48;

struct LineTemplate {
  bool usable = true;  // false: more holes than a template keeps, or one out of its reach
  std::uint8_t holeCount = 0;
  TextHole holes[kMaxTextHoles] = {};
  // movem's register list, a part of the text of its own length: where it
  // goes (0: none) and its layout.
  std::uint8_t listPosition = 0;
  bool predecrementList = false;
};

// The template that the decoder fills while the word texts are made, or
// null while it lists or decodes. One per thread, like ExtensionCount.
extern constinit thread_local LineTemplate* RecordedTemplate;

// A hole at `at` in the text of the instruction being decoded.
inline void RecordHole(const TextBuffer& text, const char* at, HoleKind kind, std::int64_t from, int count = 0,
                       int value = 0) {
  LineTemplate* recorded = RecordedTemplate;
  if (recorded == nullptr) return;
  const std::ptrdiff_t position = at - text.data() - static_cast<std::ptrdiff_t>(InstructionStart);
  if (recorded->holeCount == kMaxTextHoles || position < 0 || position > 0xFF || from < 0 || from > 0xFF) {
    recorded->usable = false;
    return;
  }
  recorded->holes[recorded->holeCount++] = {static_cast<std::uint8_t>(position), kind, static_cast<std::uint8_t>(from),
                                            static_cast<std::uint8_t>(count), static_cast<std::int16_t>(value)};
}

// movem's register list, about to be written at the text's end: its length
// varies with the mask word at Cursor + 2, so the template leaves it out
// (the template's mask is zero, whose list is empty) and the listing writes
// it there. The holes that follow it are counted in the text without it.
inline void RecordRegisterListHole(const TextBuffer& text, bool predecrementLayout) {
  LineTemplate* recorded = RecordedTemplate;
  if (recorded == nullptr) return;
  const std::size_t position = text.size() - InstructionStart;
  if (position == 0 || position >= kMaxTemplateText || recorded->listPosition != 0) {
    recorded->usable = false;
    return;
  }
  recorded->listPosition = static_cast<std::uint8_t>(position);
  recorded->predecrementList = predecrementLayout;
}

// The failure protocol: the text is now the invalid-word line, which the
// word alone decides.
inline void RecordNoHoles() {
  if (LineTemplate* recorded = RecordedTemplate) *recorded = LineTemplate{};
}

}  // namespace varodine
