#include "listing/word_texts.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>

#include "decoder/decode_instruction.h"
#include "listing/large_pages.h"
#include "decoder/line_handlers.h"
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

// The number hole that does what the recorded holes do, if there is one: a
// template of `word`, whose text is `length` characters long, with no hole,
// or with one that is not an index register's, on a processor that keeps
// numbers little-endian in memory. Its eight bytes lie inside the template,
// and the four bytes that it reads inside the sixteen from the cursor that
// a listing may read without a test.
bool NumberHoleOf(const LineTemplate& recorded, std::uint16_t word, std::size_t length, NumberHole& number) {
  if constexpr (std::endian::native != std::endian::little) return false;
  constexpr std::uint8_t kTarget = 0xFF;
  const auto fits = [](const NumberHole& hole) {
    return hole.position + sizeof(std::uint64_t) <= kMaxTemplateText && hole.readFrom >= 1 &&
           hole.readFrom + 4 <= kBytesReadBehind;
  };
  // Where the trailer's digits go, for what a word does not have.
  const auto trailerDigits = static_cast<std::uint8_t>(length + kOffsetDigits);
  if (recorded.holeCount == 0) {
    number = {trailerDigits, 1, 0, 0, 0, 0, 0};
    return fits(number);
  }
  // One hole, or a number and the index register of its brief extension
  // word, in either order.
  if (recorded.holeCount > 2) return false;
  const bool indexFirst = recorded.holes[0].kind == HoleKind::Index;
  const TextHole& hole = recorded.holes[indexFirst ? 1 : 0];
  const TextHole* index = recorded.holeCount == 2 ? &recorded.holes[indexFirst ? 0 : 1] : nullptr;
  if (index != nullptr && index->kind != HoleKind::Index) return false;
  const auto digits = [](int count) { return static_cast<std::uint8_t>(64 - 8 * count); };
  switch (hole.kind) {
    case HoleKind::Hex:
      number = {hole.position, hole.from, static_cast<std::uint8_t>(32 - 8 * hole.count), 0,
                digits(2 * hole.count), 0, 0};
      break;
    case HoleKind::WordTarget:
      number = {hole.position, hole.from, 16, kTarget, digits(4), 0, hole.from};
      break;
    case HoleKind::ByteTarget:
      number = {hole.position, static_cast<std::uint8_t>(hole.from + 1), 24, kTarget, digits(4), 0, hole.from};
      break;
    case HoleKind::CursorTarget: {
      // The word's low byte is read, signed, and taken off again: only the
      // target's low sixteen bits are listed, so the addend may wrap.
      const auto read = static_cast<std::int8_t>(word & 0xFF);
      number = {hole.position, 1, 24, kTarget, digits(4), 0, static_cast<std::int16_t>(hole.value - read)};
      break;
    }
    case HoleKind::Index:
      return false;
  }
  if (index != nullptr &&
      (index->from + 1 != number.readFrom || index->position == 0 || std::size_t{index->position} + 4 > kMaxTemplateText)) {
    return false;
  }
  number.indexPosition = index != nullptr ? index->position : 0;
  return fits(number);
}

}  // namespace

const WordText* WordTextTable::Make(std::size_t slot) {
  std::uint8_t expected = kNotMade;
  if (!states_[slot].compare_exchange_strong(expected, kBeingMade, std::memory_order_acquire)) {
    return (expected & kStateBits) == kHeld ? &words_[slot] : nullptr;
  }
  const std::size_t word = SlotOf(slot);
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
  const auto extension = static_cast<std::uint8_t>(cursor - 2);
  madeWords_.fetch_add(1, std::memory_order_relaxed);

  const std::size_t length = line.size() - kOffsetTrailer.size();
  WordText& entry = words_[slot];
  if (!recorded.usable || length > kMaxHeldText) {
    states_[slot].store(extension | kNotHeld, std::memory_order_release);
    return nullptr;
  }
  const bool numberHole = NumberHoleOf(recorded, static_cast<std::uint16_t>(word), length, entry.number);
  // A register list goes with a number hole alone.
  if (recorded.listPosition != 0 && !numberHole) {
    states_[slot].store(extension | kNotHeld, std::memory_order_release);
    return nullptr;
  }
  entry.general = !numberHole || recorded.listPosition != 0;
  entry.registerList = recorded.listPosition == 0 ? 0
                       : static_cast<std::uint8_t>(recorded.listPosition |
                                                   (recorded.predecrementList ? WordText::kPredecrementList : 0));
  entry.length = static_cast<std::uint8_t>(length);
  entry.advance = static_cast<std::uint8_t>(cursor);
  std::copy_n(line.data(), length + kOffsetDigits, entry.text);
  std::fill(entry.text + length + kOffsetDigits, std::end(entry.text), '\0');
  // The number's digits are put in with an "or": zeros where they go.
  if (numberHole) std::fill_n(entry.text + entry.number.position, (64 - entry.number.droppedBits) / 8, '\0');
  entry.holeCount = recorded.holeCount;
  if (!numberHole) std::copy_n(recorded.holes, recorded.holeCount, generalHoles_[slot].begin());
  states_[slot].store(extension | kHeld | (entry.general ? 0 : kCommonWord) | (numberHole ? 0 : kHolesApart),
                      std::memory_order_release);
  return &entry;
}

void WordTextTable::MoveToLargePages() {
  assert(MadeWords() == 0);
  // Never unmapped: the table lasts as long as the process.
  void* mapped = MapLargePages(sizeof smallPageWords_);
  if (mapped == nullptr) return;
  auto* moved = static_cast<WordText*>(mapped);
  std::uninitialized_default_construct_n(moved, smallPageWords_.size());
  words_ = moved;
}

WordTextTable& WordTexts() {
  // Once, before any listing makes a word.
  static const bool moved = [] {
    SharedWordTexts.MoveToLargePages();
    return true;
  }();
  static_cast<void>(moved);
  return SharedWordTexts;
}

const RegisterListTexts& RegisterLists() {
  static const RegisterListTexts lists = [] {
    RegisterListTexts made{};
    for (int predecrement = 0; predecrement < 2; ++predecrement) {
      for (int low = 0; low < 2; ++low) {
        for (int byte = 0; byte < 256; ++byte) {
          char storage[kLineRoom];
          TextBuffer text(storage, sizeof storage);
          AppendRegisterListText(static_cast<std::uint16_t>(low != 0 ? byte : byte << 8), predecrement != 0, text);
          RegisterListHalf& half = made.halves[predecrement][low][byte];
          half.length = static_cast<std::uint8_t>(text.size());
          std::copy_n(text.data(), text.size(), half.text);
        }
      }
    }
    return made;
  }();
  return lists;
}

}  // namespace varodine
