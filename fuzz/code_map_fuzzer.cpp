// libFuzzer entry for the code map: the input's first bytes choose the
// options (which of vectors, the pointer pass and a linear range, the base,
// up to eight entries, the range), the rest is the image. MapCode must keep
// its own rules whatever it is given: a refusal leaves the map empty; the
// regions cover the image in order without gaps; the instructions ascend,
// lie in code regions and do not overlap; traced instructions are ones the
// processor runs, all inside the image; every table lies inside the image
// and holds whole entries; labels ascend, are unique and name their offset;
// references and conflicts are in their order; a second map of the same
// input is the same. A broken rule aborts with its text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "varodine/code_map.h"
#include "varodine/instruction.h"

namespace varodine {

namespace {

[[noreturn]] void Broken(const char* rule, std::int64_t at) {
  std::fprintf(stderr, "code map rule broken: %s (at %lld)\n", rule, static_cast<long long>(at));
  std::abort();
}

void Check(bool kept, const char* rule, std::int64_t at = -1) {
  if (!kept) Broken(rule, at);
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t Take(int count) {
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k) {
      value = (value << 8) | (next_ < bytes_.size() ? bytes_[next_] : 0);
      ++next_;
    }
    return value;
  }
  std::span<const std::uint8_t> Rest() const {
    return next_ < bytes_.size() ? bytes_.subspan(next_) : std::span<const std::uint8_t>{};
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

void CheckMap(const CodeMap& map, Image image, const MapOptions& options) {
  if (map.status != MapStatus::Ok) {
    Check(map.regions.empty() && map.instructions.empty() && map.labels.empty() && map.references.empty() &&
              map.conflicts.empty(),
          "a refused map is empty");
    return;
  }
  const auto size = static_cast<std::int32_t>(image.size());
  Check(map.imageSize == size, "the map's size is the image's");
  std::int32_t next = 0;
  for (const Region& region : map.regions) {
    Check(region.start == next, "regions in order without gaps", region.start);
    Check(region.end > region.start && region.end <= size, "a region is not empty and inside the image", region.start);
    if (region.kind == RegionKind::JumpTable || region.kind == RegionKind::Pointers) {
      Check(region.entrySize > 0 && (region.end - region.start) % region.entrySize == 0,
            "a table holds whole entries", region.start);
    }
    if (region.kind == RegionKind::JumpTable) {
      // Read by a dispatch, or given by a table hint.
      const bool hinted = region.evidence.kind == EvidenceKind::Hint && region.evidence.detail >= 0 &&
                          static_cast<std::size_t>(region.evidence.detail) < options.hints.hints.size() &&
                          options.hints.hints[static_cast<std::size_t>(region.evidence.detail)].kind == HintKind::Table;
      Check(hinted || (region.evidence.kind == EvidenceKind::TableRead &&
                       region.evidence.detail == (region.end - region.start) / region.entrySize),
            "a jump table's evidence counts its entries or names its hint", region.start);
    }
    next = region.end;
  }
  Check(next == size, "the regions cover the image");

  std::int32_t previousEnd = 0;
  for (std::int32_t offset : map.instructions) {
    Check(offset >= previousEnd, "instructions ascend without overlapping", offset);
    const Region* region = map.RegionAt(offset);
    Check(region != nullptr && region->kind == RegionKind::Code, "an instruction lies in code", offset);
    const Instruction instruction = Decode(image, offset, map.base);
    // (The caller's linear range and a hinted code range are code as decoded.)
    if (region->evidence.kind != EvidenceKind::Linear && region->evidence.kind != EvidenceKind::Hint) {
      Check(instruction.legal && instruction.bytesInImage == instruction.length,
            "a traced instruction runs, all inside the image", offset);
      Check(offset + instruction.length <= region->end, "a traced instruction ends inside its region", offset);
    }
    previousEnd = offset + instruction.length;
  }
  for (const Region& region : map.regions) {
    if (region.kind != RegionKind::Code) continue;
    Check(map.IsInstructionStart(region.start), "a code region starts with an instruction", region.start);
    const Evidence& evidence = region.evidence;
    if (evidence.kind == EvidenceKind::Table) {
      // The entry named lies in the jump table named.
      const Region* table = map.RegionAt(evidence.from);
      Check(table != nullptr && table->kind == RegionKind::JumpTable && table->start == evidence.from &&
                evidence.detail >= 0 && evidence.detail < table->evidence.detail,
            "a table's target names an entry of its table", region.start);
    } else if (evidence.kind == EvidenceKind::Stored) {
      // The store and the call are both traced instructions.
      Check(map.IsInstructionStart(evidence.from) && map.IsInstructionStart(evidence.detail),
            "a stored address names its store and its call", region.start);
    }
  }

  for (std::size_t k = 0; k < map.labels.size(); ++k) {
    const Label& label = map.labels[k];
    Check(k == 0 || map.labels[k - 1].address < label.address, "labels ascend and are unique", label.offset);
    Check(label.offset >= 0 && label.offset < size && label.address == map.base + static_cast<std::uint32_t>(label.offset),
          "a label names its offset", label.offset);
    const LabelText name = map.LabelName(label);
    Check(name.length > 0 && name.length <= kMaxLabelLength && name.text[name.length] == '\0', "a label has a name",
          label.offset);
    Check(map.LabelAt(label.address) == &label, "LabelAt finds the label", label.offset);
  }
  for (std::size_t k = 1; k < map.references.size(); ++k) {
    const Reference& a = map.references[k - 1];
    const Reference& b = map.references[k];
    Check(a.to < b.to || (a.to == b.to && a.from <= b.from), "references in order", b.from);
  }
  for (const Reference& reference : map.references) {
    Check(reference.from >= 0 && reference.from < size, "a reference comes from inside the image", reference.from);
  }
  for (std::size_t k = 0; k < map.conflicts.size(); ++k) {
    const Conflict& conflict = map.conflicts[k];
    Check(k == 0 || map.conflicts[k - 1].offset <= conflict.offset, "conflicts in order", conflict.offset);
    Check(conflict.offset >= 0 && conflict.offset < size, "a conflict lies inside the image", conflict.offset);
    // (Only the caller's linear range calls any word code.)
    const Region* region = map.RegionAt(conflict.offset);
    if (conflict.kind == ConflictKind::TableCut) {
      // A table cut short where stronger evidence holds the bytes.
      Check(region->kind == RegionKind::Code || region->kind == RegionKind::JumpTable ||
                region->evidence.kind == EvidenceKind::VectorTable,
            "a table is cut where something else holds the bytes", conflict.offset);
      continue;
    }
    Check(!map.IsInstructionStart(conflict.offset) || conflict.kind == ConflictKind::IntoInstruction ||
              region->evidence.kind == EvidenceKind::Linear || region->evidence.kind == EvidenceKind::Hint,
          "a path not followed did not become code", conflict.offset);
  }
  // Typed values: in order, their bytes inside the image (an instruction's
  // inside the instruction), an address inside the image named by a label
  // at or a little before it, a number or an undecided value never named.
  for (std::size_t k = 0; k < map.values.size(); ++k) {
    const TypedValue& value = map.values[k];
    Check(k == 0 || map.values[k - 1].at <= value.at, "values in order", value.at);
    Check(value.at >= 0 && value.at + value.size <= size, "a value lies inside the image", value.at);
    Check(value.size == 2 || value.size == 4, "a value is a word or a long", value.at);
    if (value.instruction >= 0) {
      Check(map.IsInstructionStart(value.instruction) || map.KindAt(value.instruction) == RegionKind::JumpTable,
            "a value's instruction is code or a jump table's entry", value.at);
      const Instruction instruction = Decode(image, value.instruction, map.base);
      Check(value.at > value.instruction && value.at + value.size <= value.instruction + instruction.length,
            "a value lies inside its instruction", value.at);
    } else {
      Check(value.size == 4 && map.KindAt(value.at) != RegionKind::Code, "a long of data is not code", value.at);
    }
    const bool inside = value.value - map.base < static_cast<std::uint32_t>(size);
    if (value.type == ValueType::Address && inside) {
      Check(map.LabelAt(value.label) != nullptr, "an address has its label", value.at);
      Check(value.value - value.label <= 10, "an address is its label plus a little", value.at);
    }
    if (value.type == ValueType::Address && !inside) {
      Check((value.evidence == ValueEvidence::PlatformMemory && map.platform == Platform::MegaDrive) ||
                value.evidence == ValueEvidence::Hinted,
            "an address outside the image is the platform's memory, or a hint's", value.at);
    }
    if (value.evidence == ValueEvidence::Hinted) {
      Check(value.detail >= 0 && static_cast<std::size_t>(value.detail) < options.hints.hints.size(),
            "a hinted value names its hint", value.at);
    }
    Check(!ValueEvidenceText(value.evidence).empty(), "a value's evidence has a text", value.at);
  }
  Check(map.platform != Platform::Detect, "the map names the platform it took", 0);
  for (std::size_t k = 0; k < options.entries.size(); ++k) {
    const std::int32_t entry = static_cast<std::int32_t>(options.entries[k] - map.base);
    const Region* region = map.RegionAt(entry);
    Check(region != nullptr, "an entry lies in a region", entry);
  }
}

}  // namespace

}  // namespace varodine

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varodine;
  Reader reader({data, size});
  const std::uint32_t flags = reader.Take(1);
  MapOptions options;
  options.vectors = (flags & 1) != 0;
  options.pointerScan = (flags & 2) != 0;
  options.linear = (flags & 4) != 0;
  options.platform = (flags & 32) != 0 ? Platform::MegaDrive : Platform::Detect;
  // A base near the top of the address space now and then.
  options.base = (flags & 8) != 0 ? 0xFFFFFFFFU - reader.Take(2) : reader.Take(3) << 8;
  const std::uint32_t entries = reader.Take(1) % 9;
  for (std::uint32_t k = 0; k < entries; ++k) {
    // Mostly even offsets inside a small image; the rest as they come.
    const std::uint32_t offset = reader.Take(2);
    options.entries.push_back(options.base + ((flags & 16) != 0 ? offset : offset & 0x0FFE));
  }
  // Now and then a few hints of every kind, wherever they fall (those that
  // do not fit the image refuse the map whole).
  if ((flags & 64) != 0) {
    options.hints.files.push_back({"fuzz", HintSource::Hints});
    const std::uint32_t count = reader.Take(1) % 5;
    for (std::uint32_t k = 0; k < count; ++k) {
      Hint hint;
      hint.kind = static_cast<HintKind>(reader.Take(1) % (static_cast<std::uint32_t>(HintKind::Comment) + 1));
      hint.start = options.base + (reader.Take(2) & 0x0FFE);
      hint.range = hint.kind == HintKind::Data || (hint.kind == HintKind::Code && (reader.Take(1) & 1) != 0);
      hint.end = hint.start + (hint.range ? 2 + (reader.Take(1) & 0x3E) : 1);
      hint.operand = static_cast<std::int32_t>(reader.Take(1) % 3);
      hint.form = static_cast<HintTableForm>(reader.Take(1) % 3);
      hint.count = 1 + static_cast<std::int32_t>(reader.Take(1) % 16);
      hint.text = hint.kind == HintKind::Label ? "named" : "a comment";
      hint.line = static_cast<std::int32_t>(k) + 1;
      options.hints.hints.push_back(hint);
    }
  }
  options.linearStart = static_cast<std::int32_t>(reader.Take(2)) - 16;
  options.linearEnd = static_cast<std::int32_t>(reader.Take(2)) - 16;
  const Image image = reader.Rest();
  const CodeMap map = MapCode(image, options);
  CheckMap(map, image, options);
  // The same input gives the same map.
  const CodeMap again = MapCode(image, options);
  Check(again.regions.size() == map.regions.size() && again.instructions == map.instructions &&
            again.labels.size() == map.labels.size() && again.references.size() == map.references.size() &&
            again.conflicts.size() == map.conflicts.size() && again.values.size() == map.values.size(),
        "the same input gives the same map");
  return 0;
}
