// The finished state read out as regions (code, tables, data by kind), the
// ascending instruction starts and the labels.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

#include "code_map/data_kinds.h"
#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

std::int32_t RunEnd(const std::uint8_t* bytes, std::int32_t offset, std::int32_t end, std::uint8_t value) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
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
  auto found = std::lower_bound(references.begin(), references.end(), address,
                                [](const Reference& reference, std::uint32_t value) { return reference.to < value; });
  return found != references.end() && found->to == address ? found->from : -1;
}

void BuildRegions(MapBuilder& builder) {
  CodeMap& map = *builder.map;
  std::sort(builder.tables.begin(), builder.tables.end(),
            [](const JumpTable& a, const JumpTable& b) { return a.start < b.start; });
  std::sort(builder.codeRuns.begin(), builder.codeRuns.end(),
            [](const CodeRun& a, const CodeRun& b) { return a.start < b.start; });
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
      while (++nextRun != builder.codeRuns.end() && nextRun->start == region.end && nextRun->evidence == evidence) {
        region.end = nextRun->end;
      }
      region.kind = RegionKind::Code;
      region.evidence = builder.evidences[static_cast<std::size_t>(evidence)];
      map.regions.push_back(region);
      offset = region.end;
      continue;
    }
    const std::int32_t limit = nextRun != builder.codeRuns.end() ? nextRun->start : builder.size;
    const std::uint8_t kind = state[offset];
    if (kind == kVectorTableByte) {
      region.end = RunEnd(state, offset, limit, kind);
      region.evidence = {EvidenceKind::VectorTable, -1, region.end / 4};
    } else if (kind == kTableByte) {
      while (nextTable != builder.tables.end() && nextTable->end <= offset) ++nextTable;
      const JumpTable& table = *nextTable;
      region.end = table.end;
      region.kind = RegionKind::JumpTable;
      region.entrySize = table.entrySize;
      region.tableBase = table.base;
      region.tableForm = table.form;
      region.evidence = table.hint >= 0
                            ? Evidence{EvidenceKind::Hint, -1, table.hint}
                            : Evidence{EvidenceKind::TableRead, table.dispatch, (table.end - table.start) / table.entrySize};
    } else {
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
    const auto middle = static_cast<std::ptrdiff_t>(map.references.size());
    map.references.insert(map.references.end(), builder.pointerReferences.begin(), builder.pointerReferences.end());
    std::sort(map.references.begin() + middle, map.references.end(),
              [](const Reference& a, const Reference& b) { return std::tie(a.to, a.from) < std::tie(b.to, b.from); });
    std::inplace_merge(map.references.begin(), map.references.begin() + middle, map.references.end(),
                       [](const Reference& a, const Reference& b) {
                         return std::tie(a.to, a.from, a.kind) < std::tie(b.to, b.from, b.kind);
                       });
  }

  // Counted first, so that the list is made in one block of its size.
  std::size_t count = 0;
  for (const CodeRun& run : builder.codeRuns) {
    count += static_cast<std::size_t>(std::count(state + run.start, state + run.end, kInstructionStart));
  }
  map.instructions.reserve(count);
  for (const CodeRun& run : builder.codeRuns) {
    for (std::int32_t k = run.start; k < run.end; ++k) {
      if (state[k] == kInstructionStart) map.instructions.push_back(k);
    }
  }
}

namespace {

// The label's name: the prefix and the vector's name (blanks as "_"), or the
// prefix and the address in upper-case hexadecimal, six digits below
// $1000000 and eight above.
void SetName(Label& label, std::string_view prefix, std::string_view vectorName) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  auto& name = label.nameBuffer;
  std::size_t length = 0;
  auto put = [&](char c) {
    if (length < static_cast<std::size_t>(kMaxLabelLength)) name[length++] = c;
  };
  for (char c : prefix) put(c);
  if (!vectorName.empty()) {
    for (char c : vectorName) put(c == ' ' ? '_' : c);
  } else {
    const int digits = label.address < 0x1000000U ? 6 : 8;
    for (int k = digits - 1; k >= 0; --k) put(kDigits[(label.address >> (4 * k)) & 0xF]);
  }
  name[length] = '\0';
  label.nameLength = static_cast<std::int32_t>(length);
}

}  // namespace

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
    if (state == kInstructionStart) {
      if ((marks & kMarkVector) != 0) {
        label.kind = LabelKind::Vector;
        auto vector = std::lower_bound(builder.vectorTargets.begin(), builder.vectorTargets.end(),
                                       std::pair<std::int32_t, int>{offset, 0});
        SetName(label, "vec_", VectorName(vector->second));
      } else if ((marks & kMarkEntry) != 0) {
        label.kind = LabelKind::Entry;
        SetName(label, "entry_", {});
      } else if ((marks & kMarkCall) != 0) {
        label.kind = LabelKind::Call;
        SetName(label, "sub_", {});
      } else {
        label.kind = LabelKind::Jump;
        SetName(label, "loc_", {});
      }
    } else {
      if ((marks & (kMarkRead | kMarkTable)) == 0) continue;  // a path that did not become code
      const RegionKind kind = map.KindAt(offset);
      if (kind == RegionKind::JumpTable || kind == RegionKind::Pointers) {
        label.kind = LabelKind::Table;
        SetName(label, "tbl_", {});
      } else if (kind == RegionKind::String) {
        label.kind = LabelKind::String;
        SetName(label, "str_", {});
      } else {
        label.kind = LabelKind::Data;
        SetName(label, "dat_", {});
      }
    }
    map.labels.push_back(label);
  }
  std::sort(map.labels.begin(), map.labels.end(),
            [](const Label& a, const Label& b) { return a.address < b.address; });
}

}  // namespace varodine::code_map_internal
