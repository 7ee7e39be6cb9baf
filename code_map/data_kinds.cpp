// The bytes that no path reached, cut where code refers into them, each piece
// told apart as fill (a run of one byte value), text, a table of pointers
// into the image, or plain data.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "code_map/data_kinds.h"
#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

namespace {

// The shortest runs that are taken for what they look like.
constexpr std::int32_t kShortestFill = 8;
constexpr std::int32_t kShortestText = 6;
constexpr std::int32_t kShortestEndedText = 4;       // text ended by a zero, all but one of it letters
constexpr std::int32_t kShortestReferencedText = 2;  // text that code points at, ended by a zero
constexpr std::int32_t kFewestLetters = 4;
constexpr std::int32_t kFewestPointers = 3;

// Per byte value: 1 for printable text, 2 more for a letter.
constexpr std::array<std::uint8_t, 256> kTextClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int byte = 0x20; byte < 0x7F; ++byte) table[static_cast<std::size_t>(byte)] = 1;
  for (int byte : {'\t', '\n', '\r'}) table[static_cast<std::size_t>(byte)] = 1;
  for (int byte = 'A'; byte <= 'Z'; ++byte) table[static_cast<std::size_t>(byte)] = 3;
  for (int byte = 'a'; byte <= 'z'; ++byte) table[static_cast<std::size_t>(byte)] = 3;
  return table;
}();
bool IsText(std::uint8_t byte) { return kTextClass[byte] != 0; }
bool IsLetter(std::uint8_t byte) { return kTextClass[byte] == 3; }

static_assert(kShortestFill == 8, "StartsFill compares one long word");
// Whether the eight bytes from `bytes` are all one value.
bool StartsFill(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word == 0x0101010101010101ULL * bytes[0];
}

std::int32_t FillLength(const MapBuilder& builder, std::int32_t offset, std::int32_t end) {
  const std::uint8_t* bytes = builder.image.data();
  return RunEnd(bytes, offset, end, bytes[offset]) - offset;
}

// The length of the text at `offset` with its ending zero, or 0 when it is
// not text enough.
std::int32_t TextLength(const MapBuilder& builder, std::int32_t offset, std::int32_t end, bool referenced) {
  std::int32_t next = offset;
  std::int32_t letters = 0;
  while (next < end && IsText(builder.image[static_cast<std::size_t>(next)])) {
    letters += IsLetter(builder.image[static_cast<std::size_t>(next)]) ? 1 : 0;
    ++next;
  }
  const std::int32_t length = next - offset;
  const bool ended = next < end && builder.image[static_cast<std::size_t>(next)] == 0;
  const bool enough = (length >= kShortestText && letters >= kFewestLetters) ||
                      (ended && length >= kShortestEndedText && letters >= kShortestEndedText - 1) ||
                      (referenced && ended && length >= kShortestReferencedText && letters > 0);
  if (!enough) return 0;
  return length + (ended ? 1 : 0);
}

// A run of zeros that ends in the first bytes of a long that points into
// the image (a pointer $0000xxxx or $000000xx after zeros) ends before
// that long.
std::int32_t FillBefore(const MapBuilder& builder, std::int32_t offset, std::int32_t length, std::int32_t end) {
  if (builder.image[static_cast<std::size_t>(offset)] != 0) return length;
  const std::int32_t next = offset + length;
  for (std::int32_t back = 2; back <= 3; ++back) {
    const std::int32_t start = next - back;
    if (length - back < kShortestFill || start + 4 > end || ((builder.base + static_cast<std::uint32_t>(start)) & 1) != 0) {
      continue;
    }
    const std::uint32_t value = builder.LongAt(start);
    if (value != 0 && builder.OffsetOf(value) >= 0) return length - back;
  }
  return length;
}

// A long that may be a pointer into the image: an address inside it, not 0.
bool PointsIntoImage(const MapBuilder& builder, std::uint32_t value) {
  return value != 0 && builder.OffsetOf(value) >= 0;
}

std::int32_t PointerCount(const MapBuilder& builder, std::int32_t offset, std::int32_t end) {
  if ((offset & 1) != 0) return 0;
  std::int32_t count = 0;
  bool differ = false;
  const std::uint32_t first = offset + 4 <= end ? builder.LongAt(offset) : 0;
  while (offset + 4 * (count + 1) <= end) {
    const std::uint32_t value = builder.LongAt(offset + 4 * count);
    if (!PointsIntoImage(builder, value)) break;
    differ |= value != first;
    ++count;
  }
  return count >= kFewestPointers && differ ? count : 0;
}

void AddRegion(CodeMap& map, std::int32_t start, std::int32_t end, RegionKind kind, Evidence evidence) {
  Region region;
  region.start = start;
  region.end = end;
  region.kind = kind;
  region.evidence = evidence;
  region.entrySize = kind == RegionKind::Pointers ? 4 : 1;
  map.regions.push_back(region);
}

// Eight bytes at a time (byte k of a block in bits 8k to 8k+7): each
// byte's high bit says something of it.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
constexpr std::uint64_t Low7(std::uint64_t x) { return x & ~kHighs; }
// The high bit of each byte that is 0.
constexpr std::uint64_t ZeroBytes(std::uint64_t x) { return ~((Low7(x) + ~kHighs) | x) & kHighs; }
// The high bit of each printable byte ($20 to $7E).
constexpr std::uint64_t PrintableBytes(std::uint64_t x) {
  const std::uint64_t atLeast20 = (Low7(x) + 0x60 * kOnes) & kHighs;
  const std::uint64_t is7F = (Low7(x) + kOnes) & kHighs;
  return atLeast20 & ~is7F & ~x & kHighs;
}
// The high bits gathered: bit k for byte k.
constexpr std::uint32_t ByteMask(std::uint64_t highs) {
  return static_cast<std::uint32_t>(((highs >> 7) * 0x0102040810204080ULL) >> 56);
}
static_assert(ByteMask(0x0000000000000080ULL) == 0x01 && ByteMask(0x8000000000000000ULL) == 0x80 &&
              ByteMask(0x0000800000008000ULL) == 0x22);
static_assert(ZeroBytes(0x0001FF0000000000ULL) == 0x8000008080808080ULL);
static_assert(PrintableBytes(0x7F7E201F80FF4109ULL) == 0x0080800000008000ULL);

std::uint64_t LoadBlock(const std::uint8_t* bytes) {
  std::uint64_t block = 0;
  for (int k = 7; k >= 0; --k) block = (block << 8) | bytes[k];
  return block;
}

// The first offset from `offset` on, in blocks of 8 bytes, at which the
// search of NextRun byte by byte may find something, with `textRun` as that
// search would leave it before it: in each block passed over, no run of
// text bytes reaches its fourth, no byte equals the next (a fill's start),
// no byte is a tab or a line end (text too) and no even offset holds a
// first byte that an address of the image has (a pointer's start). An
// image whose addresses have more than one first byte is searched byte by
// byte.
constexpr std::int32_t kQuietBlock = 8;
std::int32_t QuietEnd(const MapBuilder& builder, std::int32_t offset, std::int32_t end, std::int32_t& textRun) {
  const std::uint8_t* bytes = builder.image.data();
  const std::uint32_t top = builder.base >> 24;
  if (((builder.base + static_cast<std::uint32_t>(builder.size) - 1) >> 24) != top) return offset;
  // The even offsets' bytes of a block that starts at an even offset.
  constexpr std::uint64_t kEvenBytes = 0x0080008000800080ULL;
  while (offset + 2 * kQuietBlock <= end) {
    const std::uint64_t block = LoadBlock(bytes + offset);
    const std::uint64_t next = LoadBlock(bytes + offset + 1);
    const std::uint64_t even = (offset & 1) == 0 ? kEvenBytes : kEvenBytes << 8;
    const std::uint64_t loud = ZeroBytes(block ^ next) | ZeroBytes(block ^ (0x09 * kOnes)) |
                               ZeroBytes(block ^ (0x0A * kOnes)) | ZeroBytes(block ^ (0x0D * kOnes)) |
                               (ZeroBytes(block ^ (top * kOnes)) & even);
    if (loud != 0) return offset;
    // The text bytes of the block after the four before it (as textRun says).
    const std::uint32_t text = ByteMask(PrintableBytes(block));
    const std::uint32_t before = textRun >= 4 ? 0xFu : ((1u << textRun) - 1) << (4 - textRun);
    const std::uint32_t run = before | (text << 4);
    // A fourth text byte after one that is not: a run's fourth.
    if ((run & (run << 1) & (run << 2) & (run << 3) & ~(run << 4) & 0xFF0u) != 0) return offset;
    const int trailing = std::countl_one(static_cast<std::uint8_t>(text));
    textRun = trailing == kQuietBlock ? kShortestEndedText + 1 : std::min(trailing, kShortestEndedText + 1);
    offset += kQuietBlock;
  }
  return offset;
}

// A run of fill, text or pointers found among plain data.
struct Found {
  std::int32_t start = 0;
  std::int32_t length = 0;  // 0: none up to the piece's end
  RegionKind kind = RegionKind::Data;
};

// The first run of fill, text or pointers from `offset` on, `start` being
// the piece's start (text that code points at may be shorter there). Text
// is only looked at where a run of four text bytes begins; fill and pointers
// inside such a run go to the text when it is long enough.
Found NextRun(const MapBuilder& builder, std::int32_t start, std::int32_t offset, std::int32_t end,
              bool referenced) {
  const std::uint8_t* bytes = builder.image.data();
  const std::uint32_t base = builder.base;
  const auto size = static_cast<std::uint32_t>(builder.size);
  constexpr std::int32_t kLookedAt = kShortestEndedText + 1;  // past the point where a run is looked at
  if (referenced && offset == start && IsText(bytes[offset])) {
    const std::int32_t length = TextLength(builder, offset, end, true);
    if (length > 0) return {offset, length, RegionKind::String};
  }
  // The text bytes up to and with the current one (kLookedAt: more, or a run
  // that began before `offset`).
  std::int32_t textRun = offset > start && IsText(bytes[offset - 1]) ? kLookedAt : 0;
  // Text that begins a run before `at` and is long enough, once its run is
  // known to hold `at`.
  auto textBefore = [&](std::int32_t at) -> Found {
    if (textRun == 0 || textRun >= kShortestEndedText) return {};
    const std::int32_t runStart = at - textRun + 1;
    const std::int32_t length = TextLength(builder, runStart, end, false);
    return length > 0 ? Found{runStart, length, RegionKind::String} : Found{};
  };
  // Blocks in which nothing can be found are passed over; the block where
  // that stops is searched byte by byte.
  std::int32_t quietFrom = offset;
  for (; offset < end; ++offset) {
    if (offset >= quietFrom) {
      offset = QuietEnd(builder, offset, end, textRun);
      quietFrom = offset + kQuietBlock;
      if (offset >= end) break;
    }
    const std::uint8_t byte = bytes[offset];
    textRun = IsText(byte) ? std::min(textRun + 1, kLookedAt) : 0;
    if (textRun == kShortestEndedText) {
      const std::int32_t runStart = offset - kShortestEndedText + 1;
      const std::int32_t length = TextLength(builder, runStart, end, false);
      if (length > 0) return {runStart, length, RegionKind::String};
    }
    if (offset + kShortestFill <= end && bytes[offset + 1] == byte && StartsFill(bytes + offset)) {
      if (const Found text = textBefore(offset); text.length > 0) return text;
      return {offset, FillBefore(builder, offset, FillLength(builder, offset, end), end), RegionKind::Fill};
    }
    if ((offset & 1) == 0 && offset + 4 <= end) {
      const std::uint32_t value = (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
                                  (std::uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
      if (value != 0 && value - base < size) {
        const std::int32_t count = PointerCount(builder, offset, end);
        if (count > 0) {
          if (const Found text = textBefore(offset); text.length > 0) return text;
          return {offset, 4 * count, RegionKind::Pointers};
        }
      }
    }
  }
  return {end, 0, RegionKind::Data};
}

// One piece of unreached bytes, which code refers to at its start or not.
void ClassifyPiece(MapBuilder& builder, std::int32_t start, std::int32_t end, Evidence evidence) {
  CodeMap& map = *builder.map;
  const bool referenced = evidence.kind == EvidenceKind::Reference;
  std::int32_t offset = start;
  while (offset < end) {
    const Found found = NextRun(builder, start, offset, end, referenced);
    if (offset < found.start) {
      AddRegion(map, offset, found.start, RegionKind::Data, evidence);
      evidence = {};
    }
    if (found.length == 0) break;
    AddRegion(map, found.start, found.start + found.length, found.kind, evidence);
    evidence = {};
    if (found.kind == RegionKind::Pointers) {
      for (std::int32_t entry = found.start; entry < found.start + found.length; entry += 4) {
        builder.pointerReferences.push_back({entry, builder.LongAt(entry), ReferenceKind::Table});
        // The place each points at gets a label, for the source to name it.
        const std::int32_t target = builder.OffsetOf(builder.LongAt(entry));
        if (target >= 0) builder.marks[static_cast<std::size_t>(target)] |= kMarkRead;
      }
    }
    offset = found.start + found.length;
  }
}

}  // namespace

void ClassifyData(MapBuilder& builder, std::int32_t start, std::int32_t end) {
  std::int32_t offset = start;
  while (offset < end) {
    const std::int32_t from = (builder.marks[static_cast<std::size_t>(offset)] & (kMarkRead | kMarkTable)) != 0
                                  ? FirstReferenceTo(builder, offset)
                                  : -1;
    const Evidence evidence = from >= 0 ? Evidence{EvidenceKind::Reference, from, 0} : Evidence{};
    const std::int32_t next = FindMasked(builder.marks.data(), offset + 1, end, kMarkRead | kMarkTable);
    ClassifyPiece(builder, offset, next, evidence);
    offset = next;
  }
}

}  // namespace varodine::code_map_internal
