#include "decoder/word_texts.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>

#include "decoder/decode_instruction.h"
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
// template of `word` with no hole, or with one that is not an index
// register's, on a processor that keeps numbers little-endian in memory. Its
// eight bytes lie inside the text, and the four bytes that it reads inside
// the sixteen from the cursor that a listing may read without a test.
bool NumberHoleOf(const LineTemplate& recorded, std::uint16_t word, NumberHole& number) {
  if constexpr (std::endian::native != std::endian::little) return false;
  constexpr std::uint8_t kNoDigits = 64;
  constexpr std::uint8_t kTarget = 0xFF;
  if (recorded.holeCount == 0) {
    number = {0, 0, 0, 0, kNoDigits, 0, 0};
    return true;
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
      // The word's low byte is read, signed, and taken off again, so that
      // the words whose byte is their displacement (a short branch's) share
      // one addend: only the target's low sixteen bits are listed, so the
      // addend may wrap.
      const auto read = static_cast<std::int8_t>(word & 0xFF);
      number = {hole.position, 1, 24, kTarget, digits(4), 0, static_cast<std::int16_t>(hole.value - read)};
      break;
    }
    case HoleKind::Index:
      return false;
  }
  if (index != nullptr) {
    if (index->from + 1 != number.readFrom || index->position == 0 || std::size_t{index->position} + 4 > kMaxTemplateText) {
      return false;
    }
    number.indexPosition = index->position;
  }
  return number.position + sizeof(std::uint64_t) <= kMaxTemplateText && number.readFrom + 4 <= kBytesReadBehind;
}

// A word's template as its decoded line gives it, its holes' digits zeros
// (a target's, made from the word itself, are not), with no digit left to
// the word.
struct MadeWord {
  bool held = false;
  std::uint8_t extension = 0;
  WordText text{};
  std::array<TextHole, kMaxTextHoles> holes{};
};

// How many characters a hole's digits take, which it writes whole.
std::size_t HoleDigits(const TextHole& hole) {
  switch (hole.kind) {
    case HoleKind::Hex:
      return 2 * std::size_t{hole.count};
    case HoleKind::WordTarget:
    case HoleKind::ByteTarget:
    case HoleKind::CursorTarget:
      return 4;
    case HoleKind::Index:
      return 0;  // from a zero byte, its characters are always the same
  }
  return 0;
}

MadeWord MakeWord(std::uint16_t word) {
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
  MadeWord made;
  made.extension = static_cast<std::uint8_t>(cursor - 2);
  const std::size_t length = line.size() - kOffsetTrailer.size();
  if (!recorded.usable || length > kMaxHeldText) return made;
  WordText& entry = made.text;
  const bool numberHole = NumberHoleOf(recorded, word, entry.number);
  // A register list goes with a number hole alone.
  if (recorded.listPosition != 0 && !numberHole) return made;
  entry.general = !numberHole || recorded.listPosition != 0;
  entry.registerList = recorded.listPosition == 0 ? 0
                       : static_cast<std::uint8_t>(recorded.listPosition |
                                                   (recorded.predecrementList ? WordText::kPredecrementList : 0));
  entry.length = static_cast<std::uint8_t>(length);
  entry.advance = static_cast<std::uint8_t>(cursor);
  std::copy_n(line.data(), length + kOffsetDigits, entry.text);
  entry.holeCount = recorded.holeCount;
  if (numberHole) {
    std::fill_n(entry.text + entry.number.position, (64 - entry.number.droppedBits) / 8, '0');
  } else {
    std::copy_n(recorded.holes, recorded.holeCount, made.holes.begin());
    for (int k = 0; k < entry.holeCount; ++k) std::fill_n(entry.text + made.holes[k].position, HoleDigits(made.holes[k]), '0');
  }
  const auto trailerDigit = static_cast<std::uint8_t>(length + kOffsetDigits);
  std::fill(std::begin(entry.registerDigits), std::end(entry.registerDigits), trailerDigit);
  made.held = true;
  return made;
}

// The words of a group by their register fields: the k-th field's value in
// kRegisterFieldWidth bits of the member's number, the first field lowest.
constexpr int kFieldValues = 1 << kRegisterFieldWidth;
constexpr int kGroupWords = 1 << (kRegisterFieldWidth * kRegisterFields.size());
constexpr int FieldOf(int member, std::size_t k) {
  return member >> (kRegisterFieldWidth * static_cast<int>(k)) & (kFieldValues - 1);
}
constexpr int WithField(int member, std::size_t k, int value) {
  const int shift = kRegisterFieldWidth * static_cast<int>(k);
  return (member & ~((kFieldValues - 1) << shift)) | value << shift;
}
std::uint16_t GroupWord(std::size_t first, int member) {
  std::size_t word = first;
  for (std::size_t k = 0; k < kRegisterFields.size(); ++k) {
    word |= static_cast<std::size_t>(FieldOf(member, k)) << kRegisterFields[k];
  }
  return static_cast<std::uint16_t>(word);
}

// Where the text of `made` has the digit of the register field whose value
// is `value`: the one character in which it differs from the text of
// `other`, the same word with another value in the field, with the two
// values' digits there; -1 where there is none.
int RegisterDigitAt(const MadeWord& made, int value, const MadeWord& other, int otherValue) {
  if (!made.held || !other.held || made.text.length != other.text.length || made.text.registerList != 0) return -1;
  const char* text = made.text.text;
  const char* end = text + made.text.length;
  const auto differs = std::mismatch(text, end, other.text.text);
  if (differs.first == end || *differs.first != '0' + value || *differs.second != '0' + otherValue) return -1;
  return std::equal(differs.first + 1, end, differs.second + 1) ? static_cast<int>(differs.first - text) : -1;
}

std::uint64_t HashOf(const WordText& text, const std::array<TextHole, kMaxTextHoles>& holes) {
  std::uint64_t hash = 0xCBF29CE484222325;
  const auto mix = [&hash](const void* bytes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) hash = (hash ^ static_cast<const unsigned char*>(bytes)[k]) * 0x100000001B3;
  };
  mix(&text, sizeof text);
  mix(holes.data(), sizeof holes);
  return hash;
}

}  // namespace

const WordText* WordTextTable::Make(std::size_t word) {
  const std::unique_lock lock(making_, std::try_to_lock);
  if (lock.owns_lock() && (states_[word].load(std::memory_order_relaxed) & kStateBits) == kNotMade) {
    MakeGroup(word & ~std::size_t{kRegisterFieldBits});
  }
  const std::uint8_t state = states_[word].load(std::memory_order_acquire) & kStateBits;
  return state == kHeld ? TemplateOf(word) : nullptr;
}

void WordTextTable::MakeGroup(std::size_t first) {
  std::array<MadeWord, kGroupWords> made;
  for (int member = 0; member < kGroupWords; ++member) made[member] = MakeWord(GroupWord(first, member));
  // Each field's digit is found against the same word with the field 1 (or
  // 0, for a word whose field is 1), and left to the word.
  std::array<MadeWord, kGroupWords> shared = made;
  for (int member = 0; member < kGroupWords; ++member) {
    for (std::size_t k = 0; k < kRegisterFields.size(); ++k) {
      const int value = FieldOf(member, k);
      const int otherValue = value == 1 ? 0 : 1;
      const int at = RegisterDigitAt(made[member], value, made[WithField(member, k, otherValue)], otherValue);
      if (at < 0) continue;
      shared[member].text.text[at] = '0';
      shared[member].text.registerDigits[k] = static_cast<std::uint8_t>(at);
    }
  }
  for (int member = 0; member < kGroupWords; ++member) {
    const std::uint16_t word = GroupWord(first, member);
    const bool held = shared[member].held;
    if (held) places_[word].store(Keep(shared[member].text, shared[member].holes), std::memory_order_relaxed);
    const auto extension = static_cast<std::uint8_t>(made[member].extension << kExtensionShift);
    states_[word].store(extension | (held ? kHeld : kNotHeld), std::memory_order_release);
  }
}

// The place of a template with the bytes and holes of `made`: one made
// before, or a new one.
std::uint16_t WordTextTable::Keep(const WordText& made, const std::array<TextHole, kMaxTextHoles>& holes) {
  for (std::size_t slot = HashOf(made, holes) % byHash_.size();; slot = (slot + 1) % byHash_.size()) {
    if (byHash_[slot] == 0) {
      const std::uint32_t place = madeTemplates_.load(std::memory_order_relaxed);
      templates_[place] = made;
      generalHoles_[place] = holes;
      madeTemplates_.store(place + 1, std::memory_order_relaxed);
      byHash_[slot] = place + 1;
      return static_cast<std::uint16_t>(place);
    }
    const std::uint32_t place = byHash_[slot] - 1;
    if (std::memcmp(&templates_[place], &made, sizeof made) == 0 &&
        std::memcmp(generalHoles_[place].data(), holes.data(), sizeof holes) == 0) {
      return static_cast<std::uint16_t>(place);
    }
  }
}

WordTextTable& WordTexts() { return SharedWordTexts; }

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
