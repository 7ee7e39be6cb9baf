// The finished state read out as regions (code, tables, data by kind), the
// ascending instruction starts and the labels.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "code_map/data_kinds.h"
#include "code_map/map_builder.h"
#include "listing/large_pages.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

// Skips eight bytes at a time while they all equal `value`, then single bytes, and returns the
// first offset that differs, or `end`.
std::int32_t RunEnd(const std::uint8_t* bytes, std::int32_t offset, std::int32_t end, std::uint8_t value) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  // The product repeats the byte in all eight places: 2 gives 0x0202020202020202.
  const std::uint64_t pattern = kOnes * value;
  while (offset + 8 <= end) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + offset, sizeof word);
    if (word != pattern) break;
    offset += 8;
  }
  while (offset < end && bytes[offset] == value) ++offset;
  return offset;
}

namespace {

// The top bit of each of the word's eight bytes (in memory order, the
// machine's byte order) that is `value`, the other bits clear.
std::uint64_t BytesOf(std::uint64_t word, std::uint8_t value) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t x = word ^ (kOnes * value);
  // Adding 0x7F to the low seven bits sets the top bit unless they are all zero, and never carries
  // into the next byte, as 0x7F + 0x7F is 0xFE. Or-ing x adds its own top bit. So a zero byte of
  // x, a match, gives 0x7F and inverts to 0x80, while 0x01 and 0x80 give 0xFF and invert to 0.
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace

// Returns the first offset whose byte shares a bit with `mask`, or `end`. A word without such a
// bit is skipped whole; the byte loop then finds the exact place.
std::int32_t FindMasked(const std::uint8_t* bytes, std::int32_t offset, std::int32_t end, std::uint8_t mask) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const std::uint64_t pattern = kOnes * mask;
  while (offset + 8 <= end) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + offset, sizeof word);
    if ((word & pattern) != 0) break;
    offset += 8;
  }
  while (offset < end && (bytes[offset] & mask) == 0) ++offset;
  return offset;
}

// The instruction (or table entry) that refers to `offset`, the first by its
// own offset; -1 when none does.
std::int32_t FirstReferenceTo(const MapBuilder& builder, std::int32_t offset) {
  const auto& references = builder.map->references;
  const std::uint32_t address = builder.AddressOf(offset);
  // This needs the references in order of `to` and then `from`; only then is the first match the
  // one with the lowest `from`.
  auto found = std::lower_bound(references.begin(), references.end(), address,
                                [](const Reference& reference, std::uint32_t value) { return reference.to < value; });
  return found != references.end() && found->to == address ? found->from : -1;
}

// Cuts the image into regions in one walk from offset 0: each step finds what starts at `offset`
// and moves on to its end. The iterators over code runs and tables only move forward, so both
// lists have to be ascending.
void BuildRegions(MapBuilder& builder) {
  CodeMap& map = *builder.map;
  std::sort(builder.tables.begin(), builder.tables.end(),
            [](const JumpTable& a, const JumpTable& b) { return a.start < b.start; });
  CompactCodeRuns(builder);
  builder.codeRuns.shrink_to_fit();  // (the room of runs merged since)
  auto nextTable = builder.tables.begin();
  auto nextRun = builder.codeRuns.begin();
  const std::uint8_t* state = builder.state.data();
  std::int32_t offset = 0;
  while (offset < builder.size) {
    Region region;
    region.start = offset;
    if (nextRun != builder.codeRuns.end() && nextRun->start == offset) {
      // Adjacent runs of one evidence are one region.
      const std::int32_t evidence = nextRun->evidence;
      region.end = nextRun->end;
      // Runs 0x200-0x240 and 0x240-0x280 with the same evidence index become one region
      // 0x200-0x280; a different index starts a new region.
      while (++nextRun != builder.codeRuns.end() && nextRun->start == region.end && nextRun->evidence == evidence) {
        region.end = nextRun->end;
      }
      region.kind = RegionKind::Code;
      region.evidence = builder.evidences[static_cast<std::size_t>(evidence)];
      map.regions.push_back(region);
      offset = region.end;
      continue;
    }
    // The scans with RunEnd stop at the next code run, so that the walk meets it exactly at its
    // start, as the test above needs.
    const std::int32_t limit = nextRun != builder.codeRuns.end() ? nextRun->start : builder.size;
    const std::uint8_t kind = state[offset];
    if (kind == kVectorTableByte) {
      region.end = RunEnd(state, offset, limit, kind);
      // The count of vectors, which holds because the table starts at offset 0: an end of 0x100
      // gives 64.
      region.evidence = {EvidenceKind::VectorTable, -1, region.end / 4};
    } else if (kind == kTableByte) {
      while (nextTable != builder.tables.end() && nextTable->end <= offset) ++nextTable;
      const JumpTable& table = *nextTable;
      region.end = table.end;
      region.kind = RegionKind::JumpTable;
      region.entrySize = table.entrySize;
      region.tableBase = table.base;
      region.tableForm = table.form;
      // A hinted table cites the hint's index; another cites its dispatch and its number of
      // entries, so 0x20 bytes of 4-byte entries give 8.
      region.evidence = table.hint >= 0
                            ? Evidence{EvidenceKind::Hint, -1, table.hint}
                            : Evidence{EvidenceKind::TableRead, table.dispatch, (table.end - table.start) / table.entrySize};
    } else {
      // The byte has to be kUnknown here, or RunEnd returns `offset` itself and the walk stands
      // still.
      const std::int32_t end = RunEnd(state, offset, limit, kUnknown);
      ClassifyData(builder, offset, end);
      offset = end;
      continue;
    }
    map.regions.push_back(region);
    offset = region.end;
  }

  // The pointer tables' references among the others, in order.
  if (!builder.pointerReferences.empty()) {
    // Kept as a distance, since the insertion may move the vector's storage and invalidate
    // iterators.
    const auto middle = static_cast<std::ptrdiff_t>(map.references.size());
    map.references.insert(map.references.end(), builder.pointerReferences.begin(), builder.pointerReferences.end());
    std::sort(map.references.begin() + middle, map.references.end(),
              [](const Reference& a, const Reference& b) { return std::tie(a.to, a.from) < std::tie(b.to, b.from); });
    // Both halves have to be sorted already; the merge keeps the order that FirstReferenceTo
    // searches by.
    std::inplace_merge(map.references.begin(), map.references.begin() + middle, map.references.end(),
                       [](const Reference& a, const Reference& b) {
                         return std::tie(a.to, a.from, a.kind) < std::tie(b.to, b.from, b.kind);
                       });
  }
}

// BuildLabels has to run before this, since it reads the marks and the state that are released
// here.
void BuildInstructions(MapBuilder& builder) {
  // The instruction starts (the runs cover them all) as a bit a byte of the
  // code's span, so that the per-byte state is given back before the list
  // is made.
  builder.marks.Release();
  // Rounded down to a multiple of 64: a first run at 0x204 gives 0x200. With `last` at 0x290 that
  // makes 144 bits, so three words; without code there are none.
  const std::int32_t first = builder.codeRuns.empty() ? 0 : builder.codeRuns.front().start & ~63;
  const std::int32_t last = builder.codeRuns.empty() ? 0 : builder.codeRuns.back().end;
  std::vector<std::uint64_t> starts(static_cast<std::size_t>(last - first + 63) / 64, 0);
  std::size_t count = 0;
  const std::uint8_t* state = builder.state.data();
  for (const CodeRun& run : builder.codeRuns) {
    const auto mark = [&](std::int32_t k) {
      // With `first` at 0x200, offset 0x246 is bit 70: word 1, bit 6. The last loop turns it back
      // into 0x246.
      starts[static_cast<std::size_t>(k - first) / 64] |= std::uint64_t{1} << ((k - first) % 64);
      ++count;
    };
    std::int32_t k = run.start;
    // Eight bytes at a time, the starts among them found at once (the
    // first byte the word's lowest on a little-endian machine).
    for (; std::endian::native == std::endian::little && k + 8 <= run.end; k += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, state + k, sizeof word);
      for (std::uint64_t found = BytesOf(word, kInstructionStart); found != 0; found &= found - 1) {
        // A match in the word's first byte is bit 7, in its second bit 15, so the bit number over
        // eight is the byte's index.
        mark(k + std::countr_zero(found) / 8);
      }
    }
    // Takes the last bytes of a run, fewer than eight, or the whole run on a machine that is not
    // little-endian.
    for (; k < run.end; ++k) {
      if (state[k] == kInstructionStart) mark(k);
    }
  }
  builder.state.Release();
  Release(builder.codeRuns);
  CodeMap& map = *builder.map;
  ReserveOnLargePages(map.instructions, count);
  for (std::size_t word = 0; word < starts.size(); ++word) {
    for (std::uint64_t bits = starts[word]; bits != 0; bits &= bits - 1) {
      map.instructions.push_back(first + static_cast<std::int32_t>(64 * word) + std::countr_zero(bits));
    }
  }
}

// Scans the marks twice, first to count and then to build. A byte whose marks are only kMarkTried
// or kMarkTableStart gets no label. The count is an upper bound, as the second scan drops some
// marked bytes.
void BuildLabels(MapBuilder& builder) {
  CodeMap& map = *builder.map;
  std::sort(builder.vectorTargets.begin(), builder.vectorTargets.end());
  // Room for every marked byte: the labels made in one block.
  constexpr auto kLabelMarks = static_cast<std::uint8_t>(~(kMarkTried | kMarkTableStart));
  std::size_t marked = 0;
  for (std::int32_t offset = 0;; ++offset) {
    offset = FindMasked(builder.marks.data(), offset, builder.size, kLabelMarks);
    if (offset >= builder.size) break;
    ++marked;
  }
  map.labels.reserve(marked);
  for (std::int32_t offset = 0;; ++offset) {
    offset = FindMasked(builder.marks.data(), offset, builder.size, kLabelMarks);
    if (offset >= builder.size) break;
    const std::uint8_t marks = builder.marks[static_cast<std::size_t>(offset)] & kLabelMarks;
    const std::uint8_t state = builder.state[static_cast<std::size_t>(offset)];
    if (state == kInstructionBody) continue;  // no label inside an instruction
    Label label;
    label.offset = offset;
    label.address = builder.AddressOf(offset);
    // An instruction start with several marks takes the first kind that fits, in the order vector,
    // entry, call, jump.
    if (state == kInstructionStart) {
      if ((marks & kMarkVector) != 0) {
        label.kind = LabelKind::Vector;
        // The pairs are sorted by offset and then vector number, so searching from number 0 finds
        // the lowest vector: with 5 and 6 both at 0x400 the label gets 5. The result is used
        // without a test, so each kMarkVector needs its pair in vectorTargets.
        auto vector = std::lower_bound(builder.vectorTargets.begin(), builder.vectorTargets.end(),
                                       std::pair<std::int32_t, int>{offset, 0});
        label.vector = static_cast<std::uint8_t>(vector->second);
      } else if ((marks & kMarkEntry) != 0) {
        label.kind = LabelKind::Entry;
      } else if ((marks & kMarkCall) != 0) {
        label.kind = LabelKind::Call;
      } else {
        label.kind = LabelKind::Jump;
      }
    } else {
      if ((marks & (kMarkRead | kMarkTable)) == 0) continue;  // a path that did not become code
      const RegionKind kind = map.KindAt(offset);
      if (kind == RegionKind::JumpTable || kind == RegionKind::Pointers) {
        label.kind = LabelKind::Table;
      } else if (kind == RegionKind::String) {
        label.kind = LabelKind::String;
      } else {
        label.kind = LabelKind::Data;
      }
    }
    map.labels.push_back(label);
  }
  // The scan goes by offset, but the finished list is ordered by address, which can differ where
  // addresses wrap past 32 bits.
  std::sort(map.labels.begin(), map.labels.end(),
            [](const Label& a, const Label& b) { return a.address < b.address; });
}

}  // namespace varodine::code_map_internal
