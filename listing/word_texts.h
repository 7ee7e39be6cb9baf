#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "text/hex_text.h"
#include "text/image.h"
#include "text/line_text.h"
#include "text/size_field.h"
#include "text/line_template.h"
#include "text/text_buffer.h"

namespace varodine {

// The bytes from the cursor that filling a line's holes may read: a listing
// that reads without tests makes sure that they all lie inside the image.
inline constexpr int kBytesReadBehind = 16;

// The hole of a template that is filled without a branch: every hole but an
// index register's is the hexadecimal digits (two, four or eight) of a
// number that is the bytes behind the word, or a target counted from the
// cursor. The number is the four bytes from Cursor + readFrom (most
// significant first) as a signed number shifted right by `shift` (0 to 24,
// the sign kept), plus the cursor where `fromCursor` is all ones, plus
// `addend`; its digits are the last of its eight, 64 - droppedBits bits of
// them (0 to 56 dropped), and the template's characters where they go are
// zeros, so that they are put in with an "or". A word with no hole has one
// all the same, of eight digits, where the trailer's digits go behind its
// text: the trailer, written after it, covers them. The digits kept never
// reach the bits that the sign fills, but a target's, whose displacement is
// the signed field; a target from the cursor alone reads the word's own low
// byte and takes it off again in the addend, which may wrap, since only a
// target's low sixteen bits are listed. The index register's four
// characters are written at `indexPosition` from the byte before the
// number's (a brief extension word's high byte); a hole without one has an
// indexPosition of 0 (no template's index begins its text) and writes none,
// behind a branch that lines of code nearly always take the same way (a
// twentieth of the instructions of a run of real code, which no longer
// copy an unused register's text). readFrom is never 0.
struct NumberHole {
  std::uint8_t position;
  std::uint8_t readFrom;
  std::uint8_t shift;
  std::uint8_t fromCursor;  // 0 or 0xFF
  std::uint8_t droppedBits;
  std::uint8_t indexPosition;
  std::int16_t addend;
};

// The listing text of an instruction word as a template: the characters
// that the word alone decides, and the holes for the numbers that the bytes
// behind it or the cursor decide: at most one number hole, or (`general`) a
// list of holes, kept in the table apart, filled one by one. A movem word is
// general too: its register list, whose length varies, goes at
// `registerList`'s position, between the characters before it and the rest,
// and its number hole is counted in the text without the list. The text is
// followed by the offset trailer's characters before its digits, so that
// copying the template writes them too. A word not held (a text too long
// for the template, or too many holes) is decoded each time. One cache line,
// so that fetching an entry takes one fetch and the threads that make
// entries never share a line.
struct alignas(64) WordText {
  static constexpr std::uint8_t kListPosition = 0x7F;
  static constexpr std::uint8_t kPredecrementList = 0x80;
  std::uint8_t length;     // of the text, without the trailer's characters behind it
  std::uint8_t advance;    // the cursor's, 2 to 10
  std::uint8_t holeCount;  // 0 or 1 for a word with a number hole, else the length of its list
  bool general;
  NumberHole number;
  std::uint8_t registerList;  // 0, or the list's position and kPredecrementList for that layout
  std::uint8_t unused[3];  // so that the text is three aligned blocks of 16
  char text[kMaxTemplateText];
};
static_assert(sizeof(WordText) == 64);
// The longest text that a template holds, with the trailer's characters.
inline constexpr std::size_t kMaxHeldText = kMaxTemplateText - kOffsetDigits;

// movem's register lists by halves of the mask word, for each layout: the
// list of the high byte's registers (mask bits 15-8) and of the low byte's
// (bits 7-0), each made by the decoder's own list text. A mask's list is
// its high byte's, a "/" where both halves name registers, and its low
// byte's.
struct RegisterListHalf {
  std::uint8_t length;
  char text[23];  // eight registers and seven "/"
};
struct RegisterListTexts {
  RegisterListHalf halves[2][2][256];  // [predecrement layout][low byte][byte]
};
// Made on first use, then only read.
const RegisterListTexts& RegisterLists();

// What the table knows of a word, in a byte: once made, the bytes of
// extension words behind it (the low four bits, where the listing loop's
// cursor takes them from, with no shift on its way from one line to the
// next), the state of its template, whether it is held and not general
// (kCommonWord: the loop's common path writes it) and whether the holes of
// a held word are kept apart (kHolesApart).
enum WordState : std::uint8_t {
  kNotMade = 0,       // no listing has needed the word yet
  kBeingMade = 0x10,  // a thread is making it
  kHeld = 0x20,       // made: its entry is its template
  kNotHeld = 0x30,    // made: the word's lines are decoded
};
inline constexpr std::uint8_t kExtensionBits = 0x0F;
inline constexpr std::uint8_t kStateBits = 0x30;
inline constexpr std::uint8_t kCommonWord = 0x40;
inline constexpr std::uint8_t kHolesApart = 0x80;

// Where a word's entries lie in the table: at its two bytes read as a number
// in the processor's own order, so that a listing finds them from the bytes
// as they lie in the image, without turning them round.
inline constexpr std::size_t SlotOf(std::size_t word) {
  if constexpr (std::endian::native == std::endian::little) return (word & 0xFF) << 8 | (word >> 8 & 0xFF);
  return word;
}
inline std::size_t SlotAt(const std::uint8_t* bytes) {
  std::uint16_t slot;
  std::memcpy(&slot, bytes, sizeof slot);
  return slot;
}

// The templates of all 65,536 words, each made by decoding the word with the
// decoder itself the first time that a listing needs it, then only read.
// Apart from them, a byte for each word (64 KiB, which the caches keep) with
// the state of its template and the bytes of extension words behind it (0
// for a word not yet made, for which the cursor's advance is taken to be a
// word), which the listing reads to find the lines ahead of the one it
// writes. Any number of threads may use the table at once: an entry is
// written only by the thread that takes it from kNotMade to kBeingMade, and
// read only once its state says it is made. An entry's page is first
// touched when it is made, so that the system never has to replace a page
// that the threads have read.
// Where the system has large pages (2 MiB on Linux), the templates, 4 MiB,
// are moved onto them before any is made: in code that is not code the
// words come at random, and on small pages nearly every line would miss the
// processor's cache of page addresses (random bytes list about 15% faster
// on one processor).
class WordTextTable {
 public:
  constexpr WordTextTable() = default;

  // The template of `word`, made now if no listing has needed it before;
  // null where the word is not held, or is being made by another thread at
  // this moment (the caller then decodes the line itself).
  const WordText* Held(std::size_t word) { return HeldAt(SlotOf(word)); }
  // The same for the word in the table's slot `slot` (SlotAt).
  const WordText* HeldAt(std::size_t slot) {
    const std::uint8_t state = states_[slot].load(std::memory_order_acquire) & kStateBits;
    if (state == kHeld) return &words_[slot];
    return state == kNotMade ? Make(slot) : nullptr;
  }
  // The holes of a general word, once it is held.
  const TextHole* GeneralHoles(std::size_t word) const { return GeneralHolesAt(SlotOf(word)); }
  // What to fetch ahead of a word's use beside its entry: its holes, where
  // they are kept apart, else its entry again (a choice without a branch).
  const void* HolesToFetch(std::size_t word) const { return HolesToFetchAt(SlotOf(word), StateAt(SlotOf(word))); }
  std::uint8_t ExtensionBytes(std::size_t word) const { return ExtensionBytesOf(StateAt(SlotOf(word))); }

  // By slot, for the listing loop. The word's state byte, read with the
  // entry that it says is made:
  std::uint8_t StateAt(std::size_t slot) const { return states_[slot].load(std::memory_order_acquire); }
  static std::uint8_t ExtensionBytesOf(std::uint8_t state) { return state & kExtensionBits; }
  // The entry whatever its state, for a fetch ahead of its use.
  const WordText* EntryAt(std::size_t slot) const { return &words_[slot]; }
  const TextHole* GeneralHolesAt(std::size_t slot) const { return generalHoles_[slot].data(); }
  const void* HolesToFetchAt(std::size_t slot, std::uint8_t state) const {
    const auto holes = reinterpret_cast<std::uintptr_t>(generalHoles_[slot].data());
    const auto entry = reinterpret_cast<std::uintptr_t>(&words_[slot]);
    const std::uintptr_t apart = (state & kHolesApart) != 0 ? ~std::uintptr_t{0} : 0;
    return reinterpret_cast<const void*>((holes & apart) | (entry & ~apart));
  }

  // How many words have been made so far.
  std::uint32_t MadeWords() const { return madeWords_.load(std::memory_order_relaxed); }
  // Puts the templates on large pages, where the system gives them; only
  // before any word is made.
  void MoveToLargePages();

 private:
  const WordText* Make(std::size_t slot);

  // All by slot.
  std::atomic<std::uint32_t> madeWords_{0};
  std::array<std::atomic<std::uint8_t>, 0x10000> states_{};
  std::array<std::array<TextHole, kMaxTextHoles>, 0x10000> generalHoles_{};
  // The templates: here, or on the large pages that they were moved to.
  std::array<WordText, 0x10000> smallPageWords_{};
  WordText* words_ = smallPageWords_.data();
};

// The table that all listings share.
WordTextTable& WordTexts();

// The bytes behind an instruction word as one big-endian number of `count`
// bytes at an offset: through the image's bounds test, or straight from
// memory where the caller has made sure that the whole instruction lies
// inside the image. Both are passed by value, so that no store of the
// text can be taken to change them.
struct CheckedBytes {
  const Image& image;
  std::uint32_t operator()(std::int64_t at, int count) const { return ImageBytes(image, at, count); }
};
struct BytesInside {
  const std::uint8_t* bytes;
  std::uint32_t operator()(std::int64_t at, int count) const {
    if (count == 4) return BigEndianLongAt(bytes + at);
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k) value = value << 8 | bytes[at + k];
    return value;
  }
};

// The digits of one hole, in the text that begins at `text`.
template <class Bytes>
inline void FillHole(char* text, const TextHole& hole, Bytes bytes, std::int64_t cursor) {
  char* out = text + hole.position;
  const std::int64_t at = cursor + hole.from;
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
      WriteTargetDigits(out, cursor + hole.value);
      return;
    case HoleKind::Index:
      WriteIndexRegister(out, static_cast<std::uint8_t>(bytes(at, 1)));
      return;
  }
}

// What the listing loop's common path is made with: instructions that any
// processor of the kind has, or (WideProcessor) those of AVX2 and BMI2,
// for the loop built for them alone.
struct AnyProcessor {
  static DigitsOfTwo Digits(std::uint32_t first, std::uint32_t second) { return DigitsOf(first, second); }
  static void CopyTemplate(char* text, const char* templateText) { std::memcpy(text, templateText, kMaxTemplateText); }
};
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
struct WideProcessor {
  [[gnu::target("avx2,bmi2")]] static DigitsOfTwo Digits(std::uint32_t first, std::uint32_t second) {
    return DigitsOfByShuffle(first, second);
  }
  // One copy of 32 bytes and one of 16.
  [[gnu::target("avx2,bmi2")]] static void CopyTemplate(char* text, const char* templateText) {
    static_assert(kMaxTemplateText == 48);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(text),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(templateText)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 32),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(templateText + 32)));
  }
};
#endif

// Fills a number hole of the text at `text`, which is a copy of `templateText`
// (the template's own bytes are read, not the copy's, so that no read waits
// for the copy's stores): eight bytes from the hole's place, the template's
// with the hole's digits put in. Returns the digits of the number and of
// the cursor, made together, for the line's trailer.
template <class Processor = AnyProcessor, class Bytes>
[[gnu::always_inline]] inline DigitsOfTwo FillNumberHole(char* text, const char* templateText, const NumberHole& hole,
                                                         Bytes bytes, std::int64_t cursor) {
  const std::int64_t at = cursor + hole.readFrom;
  const auto read = static_cast<std::int32_t>(bytes(at, 4));
  const std::uint32_t fromCursor = static_cast<std::uint32_t>(static_cast<std::int8_t>(hole.fromCursor));
  const std::uint32_t number = static_cast<std::uint32_t>(read >> hole.shift) +
                               (static_cast<std::uint32_t>(cursor) & fromCursor) +
                               static_cast<std::uint32_t>(hole.addend);
  const DigitsOfTwo digits = Processor::Digits(number, static_cast<std::uint32_t>(cursor));
  std::uint64_t eight;
  std::memcpy(&eight, templateText + hole.position, sizeof eight);
  eight |= FirstDigits(digits) >> (hole.droppedBits & 63);
  std::memcpy(text + hole.position, &eight, sizeof eight);
  if (hole.indexPosition != 0) [[unlikely]] {
    std::memcpy(text + hole.indexPosition, IndexRegisterTexts[bytes(at - 1, 1) & 0xFF].data(), 4);
  }
  return digits;
}

// Where a word's text ends, and the digits of the cursor made with its
// number (the second of the two), for the line's trailer.
struct WrittenText {
  char* end;
  DigitsOfTwo digits;
};

// The text of a movem word, whose template is copied to `text`: the
// template's characters up to the register list, the list of the mask word
// at Cursor + 2, the rest of the template's; the number hole filled where it
// lies, before the list (first, since its bytes may reach past the list's
// place) or after it.
template <class Bytes>
WrittenText WriteRegisterListWord(char* text, const WordText& word, Bytes bytes, std::int64_t cursor) {
  const std::size_t at = word.registerList & WordText::kListPosition;
  const bool numberAfterList = word.number.position >= at;
  DigitsOfTwo digits{};
  if (!numberAfterList) digits = FillNumberHole(text, word.text, word.number, bytes, cursor);
  const std::uint32_t mask = bytes(cursor + 2, 2);
  const auto& layout = RegisterLists().halves[(word.registerList & WordText::kPredecrementList) != 0 ? 1 : 0];
  const RegisterListHalf& high = layout[0][mask >> 8];
  const RegisterListHalf& low = layout[1][mask & 0xFF];
  char* list = text + at;
  std::memcpy(list, high.text, sizeof high.text);
  list += high.length;
  *list = '/';
  list += high.length != 0 && low.length != 0 ? 1 : 0;
  std::memcpy(list, low.text, sizeof low.text);
  list += low.length;
  const std::size_t listLength = static_cast<std::size_t>(list - (text + at));
  std::memcpy(list, word.text + at, word.length - at + kOffsetDigits);
  if (numberAfterList) digits = FillNumberHole(text + listLength, word.text, word.number, bytes, cursor);
  return {text + word.length + listLength, digits};
}

// The holes of a general word, one by one.
template <class Bytes>
DigitsOfTwo FillGeneralHoles(char* text, const WordText& word, const TextHole* general, Bytes bytes,
                             std::int64_t cursor) {
  for (int k = 0; k < word.holeCount; ++k) FillHole(text, general[k], bytes, cursor);
  return DigitsOf(0, static_cast<std::uint32_t>(cursor));
}

// The text of a general word, whose template is copied to `text`: its
// register list, or its holes one by one. Apart from the listing's loop, in
// which their branches and registers would crowd the common words' path.
template <class Bytes>
[[gnu::noinline]] WrittenText WriteGeneralWordText(char* text, const WordText& word, const TextHole* general,
                                                   Bytes bytes, std::int64_t cursor) {
  if (word.registerList != 0) return WriteRegisterListWord(text, word, bytes, cursor);
  return {text + word.length, FillGeneralHoles(text, word, general, bytes, cursor)};
}

// Writes the text of a held word that is not general at `text`, which has
// the room of a line: its template with the number hole filled. The
// trailer's characters before its digits follow the text.
template <class Processor = AnyProcessor, class Bytes>
[[gnu::always_inline]] inline WrittenText WriteCommonWordText(char* text, const WordText& word, Bytes bytes,
                                                              std::int64_t cursor) {
  Processor::CopyTemplate(text, word.text);
  return {text + word.length, FillNumberHole<Processor>(text, word.text, word.number, bytes, cursor)};
}

// The same for any held word; `general` is the list of a general word's
// holes.
template <class Bytes>
inline WrittenText WriteWordText(char* text, const WordText& word, const TextHole* general, Bytes bytes,
                                 std::int64_t cursor) {
  if (!word.general) return WriteCommonWordText(text, word, bytes, cursor);
  AnyProcessor::CopyTemplate(text, word.text);
  return WriteGeneralWordText(text, word, general, bytes, cursor);
}

// Appends the text and trailer of the word at `cursor` from its template,
// which is held, and moves the cursor past the instruction, as the decoder
// would. Inline, for the listing loop.
inline void AppendWordText(const WordText& word, const TextHole* general, const Image& image, std::int32_t& cursor,
                           TextBuffer& text) {
  assert(text.room() >= kLineRoom - 1);
  const WrittenText written = WriteWordText(text.end(), word, general, CheckedBytes{image}, cursor);
  text.SetEnd(WriteOffsetTrailerDigits(written.end, SecondDigits(written.digits)));
  AdvanceCursor(cursor, word.advance);
}

}  // namespace varodine
