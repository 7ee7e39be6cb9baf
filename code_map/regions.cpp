// The finished state read out as regions (code, tables, data by kind), the
// ascending instruction starts and the labels.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>

#include "code_map/data_kinds.h"
#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

namespace {

bool IsCodeByte(std::uint8_t state) { return state == kInstructionStart || state == kInstructionBody; }

// The run of code from `offset` that one piece of evidence put there.
std::int32_t CodeRunEnd(const MapBuilder& builder, std::int32_t offset) {
  const std::int32_t evidence = builder.evidenceOfWord[static_cast<std::size_t>(offset / 2)];
  std::int32_t end = offset + 1;
  while (end < builder.size) {
    const std::uint8_t state = builder.state[static_cast<std::size_t>(end)];
    if (state == kInstructionBody ||
        (state == kInstructionStart && builder.evidenceOfWord[static_cast<std::size_t>(end / 2)] == evidence)) {
      ++end;
    } else {
      break;
    }
  }
  return end;
}

std::int32_t StateRunEnd(const MapBuilder& builder, std::int32_t offset) {
  const std::uint8_t state = builder.state[static_cast<std::size_t>(offset)];
  std::int32_t end = offset + 1;
  while (end < builder.size && builder.state[static_cast<std::size_t>(end)] == state) ++end;
  return end;
}

}  // namespace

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
  auto nextTable = builder.tables.begin();
  std::int32_t offset = 0;
  while (offset < builder.size) {
    const std::uint8_t state = builder.state[static_cast<std::size_t>(offset)];
    Region region;
    region.start = offset;
    if (IsCodeByte(state)) {
      region.end = CodeRunEnd(builder, offset);
      region.kind = RegionKind::Code;
      region.evidence = builder.evidences[static_cast<std::size_t>(
          builder.evidenceOfWord[static_cast<std::size_t>(offset / 2)])];
    } else if (state == kVectorTableByte) {
      region.end = StateRunEnd(builder, offset);
      region.evidence = {EvidenceKind::VectorTable, -1, region.end / 4};
    } else if (state == kTableByte) {
      while (nextTable != builder.tables.end() && nextTable->end <= offset) ++nextTable;
      const JumpTable& table = *nextTable;
      region.end = table.end;
      region.kind = RegionKind::JumpTable;
      region.entrySize = table.entrySize;
      region.tableBase = table.base;
      region.tableForm = table.form;
      region.evidence = {EvidenceKind::TableRead, table.dispatch, (table.end - table.start) / table.entrySize};
    } else {
      const std::int32_t end = StateRunEnd(builder, offset);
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

  map.instructions.reserve(static_cast<std::size_t>(builder.size / 8));
  for (std::int32_t k = 0; k < builder.size; ++k) {
    if (builder.state[static_cast<std::size_t>(k)] == kInstructionStart) map.instructions.push_back(k);
  }
}

namespace {

void SetName(Label& label, std::string_view prefix, std::string_view vectorName) {
  std::array<char, kMaxLabelLength + 2> text{};
  int length = 0;
  if (!vectorName.empty()) {
    std::string name(prefix);
    for (char c : vectorName) name.push_back(c == ' ' ? '_' : c);
    length = std::snprintf(text.data(), text.size(), "%s", name.c_str());
  } else if (label.address < 0x1000000U) {
    length = std::snprintf(text.data(), text.size(), "%.*s%06X", static_cast<int>(prefix.size()), prefix.data(),
                           static_cast<unsigned>(label.address));
  } else {
    length = std::snprintf(text.data(), text.size(), "%.*s%08X", static_cast<int>(prefix.size()), prefix.data(),
                           static_cast<unsigned>(label.address));
  }
  length = std::clamp(length, 0, kMaxLabelLength);
  std::copy_n(text.data(), length, label.nameBuffer.data());
  label.nameLength = length;
}

}  // namespace

void BuildLabels(MapBuilder& builder) {
  CodeMap& map = *builder.map;
  std::sort(builder.vectorTargets.begin(), builder.vectorTargets.end());
  for (std::int32_t offset = 0; offset < builder.size; ++offset) {
    const std::uint8_t marks = builder.marks[static_cast<std::size_t>(offset)];
    if (marks == 0) continue;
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
