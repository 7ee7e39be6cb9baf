// The user's hints applied to the map: data ranges that no path makes code,
// entries and code ranges followed first, values that are numbers or
// addresses whatever the typing would say, and names for labels.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

namespace {

// The offsets of a hint's range inside the image (the hints are checked
// against it first).
std::pair<std::int32_t, std::int32_t> RangeOf(const MapBuilder& builder, const Hint& hint) {
  const std::int32_t start = builder.OffsetOf(hint.start);
  const std::int32_t last = builder.OffsetOf(hint.end - 1);
  return {start, last + 1};
}

}  // namespace

bool FromSymbolList(const MapBuilder& builder, const Hint& hint) {
  const auto& files = builder.options->hints.files;
  const auto file = static_cast<std::size_t>(hint.file);
  return hint.file >= 0 && file < files.size() && files[file].source == HintSource::Symbols;
}

void MarkHintedData(MapBuilder& builder) {
  for (const Hint& hint : builder.options->hints.hints) {
    if (hint.kind != HintKind::Data) continue;
    const auto [start, end] = RangeOf(builder, hint);
    for (std::int32_t k = start; k < end; ++k) {
      auto& state = builder.state[static_cast<std::size_t>(k)];
      if (state == kUnknown) state = kHintedData;
    }
  }
}

void QueueHintedCode(MapBuilder& builder) {
  const auto& hints = builder.options->hints.hints;
  // Ranges first, one instruction after another; then the entries, the
  // first hint followed first.
  for (std::size_t k = 0; k < hints.size(); ++k) {
    const Hint& hint = hints[k];
    if (hint.kind != HintKind::Code || !hint.range) continue;
    const auto [start, end] = RangeOf(builder, hint);
    MarkLinear(builder, start, end,
               builder.AddEvidence({EvidenceKind::Hint, -1, static_cast<std::int32_t>(k)}));
  }
  for (std::size_t k = 0; k < hints.size(); ++k) {
    if (hints[k].kind == HintKind::Table) ReadHintedTable(builder, hints[k], static_cast<std::int32_t>(k));
  }
  for (std::size_t k = hints.size(); k-- > 0;) {
    const Hint& hint = hints[k];
    if (hint.kind != HintKind::Entry && !(hint.kind == HintKind::Code && !hint.range)) continue;
    if (FromSymbolList(builder, hint)) continue;  // followed after the map's own paths
    const std::int32_t offset = builder.OffsetOf(hint.start);
    if (offset < 0) continue;  // code that a symbol list or an emulator places in RAM
    const std::int32_t evidence = builder.AddEvidence({EvidenceKind::Hint, -1, static_cast<std::int32_t>(k)});
    builder.work.push_back({offset, -1, evidence});
    builder.marks[static_cast<std::size_t>(offset)] |= kMarkEntry;
  }
}

void ClearHintedData(MapBuilder& builder) {
  // Only a data hint marks bytes so.
  const auto& hints = builder.options->hints.hints;
  if (std::none_of(hints.begin(), hints.end(), [](const Hint& hint) { return hint.kind == HintKind::Data; })) return;
  std::replace(builder.state.begin(), builder.state.end(), static_cast<std::uint8_t>(kHintedData),
               static_cast<std::uint8_t>(kUnknown));
}

void IndexHintedValues(MapBuilder& builder) {
  const auto& hints = builder.options->hints.hints;
  for (std::size_t k = 0; k < hints.size(); ++k) {
    if (hints[k].kind == HintKind::Number || hints[k].kind == HintKind::Address) {
      builder.valueHints.emplace_back(hints[k].start, static_cast<std::int32_t>(k));
    }
  }
  std::sort(builder.valueHints.begin(), builder.valueHints.end());
}

const Hint* HintedValue(const MapBuilder& builder, std::uint32_t address, int operand, std::int32_t* index) {
  const auto& hints = builder.options->hints.hints;
  const auto& places = builder.valueHints;
  const auto first = std::lower_bound(places.begin(), places.end(), std::pair<std::uint32_t, std::int32_t>{address, 0});
  auto last = first;
  while (last != places.end() && last->first == address) ++last;
  // The last hint of the place wins.
  for (auto place = last; place != first;) {
    --place;
    const Hint& hint = hints[static_cast<std::size_t>(place->second)];
    if (hint.operand != 0 && hint.operand != operand + 1) continue;
    if (index != nullptr) *index = place->second;
    return &hint;
  }
  return nullptr;
}

void MarkHintedLabels(MapBuilder& builder) {
  // A label for each name, and at each comment (so that the comment's line
  // starts there).
  for (const Hint& hint : builder.options->hints.hints) {
    const std::int32_t offset = builder.OffsetOf(hint.start);
    // (A symbol list names RAM too: no label of the image there.)
    if ((hint.kind != HintKind::Label && hint.kind != HintKind::Comment) || offset < 0) continue;
    auto& marks = builder.marks[static_cast<std::size_t>(offset)];
    if ((marks & static_cast<std::uint8_t>(~(kMarkTried | kMarkTableStart))) == 0) marks |= kMarkRead;
  }
}

void NameHintedLabels(MapBuilder& builder) {
  CodeMap& map = *builder.map;
  const auto& hints = builder.options->hints.hints;
  // (address, hint number) of each name that falls on a label; the later
  // name of a place wins.
  std::vector<std::pair<std::uint32_t, std::size_t>> named;
  std::size_t textBytes = 0;
  for (std::size_t k = 0; k < hints.size(); ++k) {
    const Hint& hint = hints[k];
    if (hint.kind != HintKind::Label) continue;
    auto found = std::lower_bound(map.labels.begin(), map.labels.end(), hint.start,
                                  [](const Label& label, std::uint32_t address) { return label.address < address; });
    if (found == map.labels.end() || found->address != hint.start) continue;  // inside an instruction: no label
    found->hinted = true;
    named.emplace_back(hint.start, k);
  }
  std::sort(named.begin(), named.end());
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (k + 1 < named.size() && named[k + 1].first == named[k].first) continue;
    textBytes += std::min<std::size_t>(hints[named[k].second].text.size(), static_cast<std::size_t>(kMaxLabelLength));
  }
  map.hintedNameText.reserve(textBytes);
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (k + 1 < named.size() && named[k + 1].first == named[k].first) continue;
    const std::string& text = hints[named[k].second].text;
    const std::size_t length = std::min<std::size_t>(text.size(), static_cast<std::size_t>(kMaxLabelLength));
    map.hintedNames.push_back({named[k].first, static_cast<std::uint32_t>(map.hintedNameText.size()),
                               static_cast<std::uint32_t>(length)});
    map.hintedNameText.append(text, 0, length);
  }
}

}  // namespace varodine::code_map_internal
