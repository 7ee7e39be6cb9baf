// MapCode: the options checked, the entry points and the vector table queued,
// the paths traced, then the regions, instructions and labels made.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <tuple>

#include "code_map/map_builder.h"
#include "listing/large_pages.h"
#include "platform/mega_drive.h"
#include "varodine/code_map.h"

namespace varodine {

namespace {

using code_map_internal::kMarkEntry;
using code_map_internal::kMarkVector;
using code_map_internal::kVectorTableByte;
using code_map_internal::MapBuilder;

// 64 vectors of 4 bytes each; the last one, vector 63, fills bytes 252 to 255.
constexpr std::int32_t kVectorTableBytes = 256;
constexpr int kLastEntryVector = 63;

// Whether the options can be used on this image; if not, the map says why.
bool CheckOptions(const MapBuilder& builder, CodeMap& map) {
  // Stops at the first bad entry and records its index in failedEntry. Passing this check is what
  // lets QueueEntries use each entry's offset as an index without testing it again.
  const MapOptions& options = *builder.options;
  for (std::size_t k = 0; k < options.entries.size(); ++k) {
    const std::int32_t offset = builder.OffsetOf(options.entries[k]);
    if (offset < 0 || (offset & 1) != 0) {
      map.status = offset < 0 ? MapStatus::EntryOutsideImage : MapStatus::EntryOdd;
      map.failedEntry = static_cast<std::int32_t>(k);
      return false;
    }
  }
  if (options.linear) {
    // A linearEnd of zero or less means the end of the image. In an empty image even a start of 0
    // is refused, because it is not below the size.
    const std::int32_t end = options.linearEnd <= 0 ? builder.size : options.linearEnd;
    if (options.linearStart < 0 || options.linearStart >= builder.size || end > builder.size ||
        end <= options.linearStart) {
      map.status = MapStatus::RangeOutsideImage;
      return false;
    }
  }
  return true;
}

// The vector table at the image's start: whether it is one, and if so its
// entries queued (in order of their numbers, under the caller's entries).
// The table runs to its 64th vector or to the first handler that lies
// inside it, whichever comes first.
VectorTableUse QueueVectors(MapBuilder& builder) {
  if (!builder.options->vectors) return VectorTableUse::TurnedOff;
  // The reset vector is the long at bytes 4 to 7, so 8 bytes are the least that can be read here.
  if (builder.size < 8) return VectorTableUse::TooSmall;
  const std::int32_t reset = builder.OffsetOf(builder.LongAt(4));
  if (reset < 0) return VectorTableUse::ResetOutside;
  if ((reset & 1) != 0) return VectorTableUse::ResetOdd;

  // Not into the caller's linear range, which is marked already.
  std::int32_t tableEnd =
      code_map_internal::RunEnd(builder.state.data(), 0, std::min(kVectorTableBytes, builder.size & ~3),
                                code_map_internal::kUnknown) & ~3;
  if (tableEnd < 8) return VectorTableUse::TooSmall;  // the linear range leaves no room for the reset vector
  std::vector<code_map_internal::Task> vectorTasks;
  vectorTasks.reserve(kLastEntryVector);
  // tableEnd can shrink inside the loop, so the condition is tested afresh for each vector. If a
  // handler lies at offset 128, the last vector read is 31, whose slot ends at 4 * 31 + 4 = 128.
  for (int vector = 1; vector <= kLastEntryVector && 4 * vector + 4 <= tableEnd; ++vector) {
    const std::int32_t slot = 4 * vector;
    const std::uint32_t address = builder.LongAt(slot);
    const std::int32_t target = builder.OffsetOf(address);
    // A handler outside the image is still recorded as a reference, but there is nothing to trace,
    // so no task is queued.
    if (target < 0) {
      builder.AddReference(slot, address, ReferenceKind::Vector);
      continue;
    }
    if ((target & 1) != 0) {
      builder.AddConflict(target, slot, ConflictKind::OddTarget);
      continue;
    }
    // A target below the end of this slot would put code on vectors already taken as data. The
    // table is not cut short for it; the vector is only passed over, with a conflict unless it is
    // a zero other than the reset.
    if (target < slot + 4) {
      // Into the table already read; an unused vector left at 0 says nothing.
      if (address != 0 || vector == 1) builder.AddConflict(target, slot, ConflictKind::IntoData);
      continue;
    }
    if (target < tableEnd) tableEnd = target;
    builder.AddReference(slot, address, ReferenceKind::Vector);
    const std::int32_t evidence = builder.AddEvidence({EvidenceKind::Vector, slot, vector});
    vectorTasks.push_back({target, slot, evidence});
    builder.marks[static_cast<std::size_t>(target)] |= kMarkVector;
    builder.vectorTargets.emplace_back(target, vector);
  }
  // Filled only now, because tableEnd is final only after the loop, and before MapCode starts
  // tracing, so that the table's bytes already have their state by then.
  std::fill(builder.state.begin(), builder.state.begin() + tableEnd, kVectorTableByte);
  // Last pushed, first followed: the reset first.
  builder.work.insert(builder.work.end(), vectorTasks.rbegin(), vectorTasks.rend());
  return VectorTableUse::Used;
}

// Runs after CheckOptions, which has ruled out negative and odd offsets, and after QueueVectors,
// so that the caller's entries lie above the vectors on the stack and are followed first.
void QueueEntries(MapBuilder& builder) {
  const auto& entries = builder.options->entries;
  // Goes backwards so that entry 0 is pushed last and taken first. The test comes before the
  // decrement, so the unsigned index ends properly at zero and an empty list is skipped.
  for (std::size_t k = entries.size(); k-- > 0;) {
    const std::int32_t offset = builder.OffsetOf(entries[k]);
    const std::int32_t evidence =
        builder.AddEvidence({EvidenceKind::Entry, -1, static_cast<std::int32_t>(k)});
    builder.work.push_back({offset, -1, evidence});
    // Or-ed in, so an offset that is also a vector's handler keeps both marks.
    builder.marks[static_cast<std::size_t>(offset)] |= kMarkEntry;
  }
}

// References by target, then source (one 64-bit key), then kind.
std::uint64_t ReferenceKey(const Reference& reference) {
  return (std::uint64_t{reference.to} << 32) | static_cast<std::uint32_t>(reference.from);
}
Reference ReferenceOfKey(std::uint64_t key, ReferenceKind kind) {
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(key)), static_cast<std::uint32_t>(key >> 32), kind};
}
bool ReferenceBefore(const Reference& a, const Reference& b) {
  const std::uint64_t left = ReferenceKey(a);
  const std::uint64_t right = ReferenceKey(b);
  return left < right || (left == right && a.kind < b.kind);
}

// Sorts the references in place, by the key's bytes from the highest in
// which they differ (a byte that all of them share is skipped), each
// byte's run of references in turn, down to runs that a comparison sort
// takes. A reference for every three bytes of code: no room beside them.
void SortReferences(Reference* first, Reference* last) {
  constexpr std::ptrdiff_t kCompared = 64;
  if (last - first <= kCompared) {
    std::sort(first, last, ReferenceBefore);
    return;
  }
  std::uint64_t any = 0;
  std::uint64_t every = ~std::uint64_t{0};
  for (const Reference* reference = first; reference != last; ++reference) {
    const std::uint64_t key = ReferenceKey(*reference);
    any |= key;
    every &= key;
  }
  if (any == every) {  // one key: by kind
    std::sort(first, last, ReferenceBefore);
    return;
  }
  const int shift = (63 - std::countl_zero(any ^ every)) / 8 * 8;
  auto digit = [shift](const Reference& reference) {
    return static_cast<std::size_t>((ReferenceKey(reference) >> shift) & 0xFF);
  };
  std::array<std::size_t, 256> next{};
  for (const Reference* reference = first; reference != last; ++reference) ++next[digit(*reference)];
  std::array<std::size_t, 256> end{};
  std::size_t at = 0;
  for (std::size_t d = 0; d < 256; ++d) {
    const std::size_t count = next[d];
    next[d] = at;
    at += count;
    end[d] = at;
  }
  // Each place filled with a reference of its byte's run, the one taken
  // from it carried on to its own run. The one carried is held as its key
  // and kind, in registers: written to memory and read back at once, as a
  // whole it would wait for its parts.
  for (std::size_t d = 0; d < 256; ++d) {
    while (next[d] < end[d]) {
      std::uint64_t key = ReferenceKey(first[next[d]]);
      ReferenceKind kind = first[next[d]].kind;
      for (std::size_t own = (key >> shift) & 0xFF; own != d; own = (key >> shift) & 0xFF) {
        Reference& place = first[next[own]++];
        const std::uint64_t placeKey = ReferenceKey(place);
        const ReferenceKind placeKind = place.kind;
        place = ReferenceOfKey(key, kind);
        key = placeKey;
        kind = placeKind;
      }
      first[next[d]++] = ReferenceOfKey(key, kind);
    }
  }
  std::size_t start = 0;
  for (std::size_t d = 0; d < 256; ++d) {
    if (end[d] - start > 1) SortReferences(first + start, first + end[d]);
    start = end[d];
  }
}

void SortAndUnique(CodeMap& map) {
  auto referenceSame = [](const Reference& a, const Reference& b) {
    return a.to == b.to && a.from == b.from && a.kind == b.kind;
  };
  SortReferences(map.references.data(), map.references.data() + map.references.size());
  map.references.erase(std::unique(map.references.begin(), map.references.end(), referenceSame),
                       map.references.end());
  auto conflictOrder = [](const Conflict& a, const Conflict& b) {
    return std::tie(a.offset, a.from, a.kind) < std::tie(b.offset, b.from, b.kind);
  };
  auto conflictSame = [](const Conflict& a, const Conflict& b) {
    return a.offset == b.offset && a.from == b.from && a.kind == b.kind;
  };
  std::sort(map.conflicts.begin(), map.conflicts.end(), conflictOrder);
  map.conflicts.erase(std::unique(map.conflicts.begin(), map.conflicts.end(), conflictSame),
                      map.conflicts.end());
}

}  // namespace

CodeMap MapCode(Image image, const MapOptions& options) {
  CodeMap map;
  map.base = options.base;
  if (image.size() >= std::uint64_t{1} << 31) {
    map.status = MapStatus::ImageTooLarge;
    return map;
  }
  MapBuilder builder;
  builder.image = image;
  builder.base = options.base;
  builder.size = static_cast<std::int32_t>(image.size());
  builder.options = &options;
  builder.map = &map;
  map.imageSize = builder.size;
  if (!CheckOptions(builder, map)) return map;
  if (!options.hints.empty()) {
    map.hintsError = CheckHints(options.hints, options.base, builder.size);
    if (!map.hintsError.ok()) {
      map.status = MapStatus::HintsRefused;
      return map;
    }
  }
  map.platform = options.platform != Platform::Detect    ? options.platform
                 : platform::IsMegaDriveImage(image) ? Platform::MegaDrive
                                                     : Platform::Flat;

  const auto size = static_cast<std::size_t>(builder.size);
  static_assert(code_map_internal::kUnknown == 0);
  builder.state.Assign(size);
  builder.marks.Assign(size);
  builder.codeRuns.reserve(1024);
  builder.work.reserve(1024);
  builder.tableWork.reserve(256);
  builder.evidences.reserve(options.entries.size() + 128);
  // About a reference for every three bytes of compiled code decoded one
  // instruction after another; an eighth as many where paths are traced.
  const std::int32_t linearBytes =
      options.linear ? (options.linearEnd <= 0 ? builder.size : options.linearEnd) - options.linearStart : 0;
  map.references.reserve(size / 8 + static_cast<std::size_t>(linearBytes) / 3 + 64);

  if (options.linear) code_map_internal::MarkLinearRange(builder);
  code_map_internal::MarkHintedData(builder);
  code_map_internal::IndexHintedValues(builder);
  map.vectorTable = QueueVectors(builder);
  QueueEntries(builder);
  // The user's entries and code before everything else.
  code_map_internal::QueueHintedCode(builder);
  code_map_internal::TraceAll(builder);
  code_map_internal::FollowListedSymbols(builder);
  if (options.pointerScan) code_map_internal::PointerPass(builder);
  // The paths are all followed: their lists' room is given back before the
  // map's own lists are made.
  code_map_internal::Release(builder.work);
  code_map_internal::Release(builder.tableWork);
  code_map_internal::ClearHintedData(builder);
  code_map_internal::TypeCodeValues(builder);
  SortAndUnique(map);
  code_map_internal::BuildRegions(builder);
  code_map_internal::TypeDataValues(builder);
  code_map_internal::MarkHintedLabels(builder);
  code_map_internal::BuildLabels(builder);
  code_map_internal::NameHintedLabels(builder);
  code_map_internal::BuildInstructions(builder);
  return map;
}

// Needs the regions sorted by start. The search finds the first region starting after the offset,
// and the one before it is the only candidate: with regions 0 to 8 and 8 to 20, offset 8 gives the
// second, since end is exclusive.
const Region* CodeMap::RegionAt(std::int32_t offset) const {
  if (offset < 0 || offset >= imageSize) return nullptr;
  auto after = std::upper_bound(regions.begin(), regions.end(), offset,
                                [](std::int32_t value, const Region& region) { return value < region.start; });
  if (after == regions.begin()) return nullptr;
  const Region& region = *(after - 1);
  // The pointer leads into the map's own vector, so it lasts only while that vector is unchanged.
  return offset < region.end ? &region : nullptr;
}

// Offsets outside the image, or in no region, also answer Data, so a caller that must tell these
// apart should use RegionAt.
RegionKind CodeMap::KindAt(std::int32_t offset) const {
  const Region* region = RegionAt(offset);
  return region != nullptr ? region->kind : RegionKind::Data;
}

// Takes an address, not an image offset, and needs the labels sorted by address. Only an exact
// match counts; an address between two labels gives null.
const Label* CodeMap::LabelAt(std::uint32_t address) const {
  auto found = std::lower_bound(labels.begin(), labels.end(), address,
                                [](const Label& label, std::uint32_t value) { return label.address < value; });
  return found != labels.end() && found->address == address ? &*found : nullptr;
}

// Relies on the instructions being in ascending order. An offset in the middle of an instruction
// gives false.
bool CodeMap::IsInstructionStart(std::int32_t offset) const {
  return std::binary_search(instructions.begin(), instructions.end(), offset);
}

std::vector<TypedValue>::const_iterator CodeMap::ValuesFrom(std::int32_t offset) const {
  return std::lower_bound(values.begin(), values.end(), offset,
                          [](const TypedValue& value, std::int32_t at) { return value.at < at; });
}

}  // namespace varodine
