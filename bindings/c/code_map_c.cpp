// The code map through the C interface (<varodine/varodine_c.h>): MapCode of
// <varodine/code_map.h> into an opaque handle, its items read by index into
// plain structures. No exception leaves these functions: the only one that
// the calls inside can throw is an allocation's failure.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/c/c_buffers.h"
#include "bindings/c/map_options_c.h"
#include "varodine/code_map.h"
#include "varodine/varodine_c.h"

// The handle that C callers hold: the map as MapCode made it.
struct varodine_code_map {
  // Held by value, so deleting the handle frees the map's lists with it. The C caller sees just a
  // pointer to an undefined structure and reaches the contents through the functions at the end.
  varodine::CodeMap map;
};

namespace varodine {

namespace {

// The C constants are the values of the C++ enumerations.
template <typename Enumeration>
constexpr bool Same(int cValue, Enumeration value) {
  // Compared as int at compile time, because the conversions below copy kinds across with a plain
  // static_cast. If a value moves on one side alone, the build stops instead of C callers being
  // handed the wrong kind.
  return cValue == static_cast<int>(value);
}
static_assert(Same(VARODINE_REGION_CODE, RegionKind::Code));
static_assert(Same(VARODINE_REGION_STRING, RegionKind::String));
static_assert(Same(VARODINE_REGION_FILL, RegionKind::Fill));
static_assert(Same(VARODINE_REGION_POINTERS, RegionKind::Pointers));
static_assert(Same(VARODINE_REGION_JUMP_TABLE, RegionKind::JumpTable));
static_assert(Same(VARODINE_REGION_DATA, RegionKind::Data));

// Evidence kinds cross in both directions: ToC casts them to int, and varodine_evidence_text casts
// a caller's int back. That function also takes ENTRY and HINT as the ends of the valid range, so
// a kind added past HINT needs its check moved too.
static_assert(Same(VARODINE_EVIDENCE_ENTRY, EvidenceKind::Entry));
static_assert(Same(VARODINE_EVIDENCE_VECTOR, EvidenceKind::Vector));
static_assert(Same(VARODINE_EVIDENCE_TABLE, EvidenceKind::Table));
static_assert(Same(VARODINE_EVIDENCE_LINEAR, EvidenceKind::Linear));
static_assert(Same(VARODINE_EVIDENCE_POINTER, EvidenceKind::Pointer));
static_assert(Same(VARODINE_EVIDENCE_VECTOR_TABLE, EvidenceKind::VectorTable));
static_assert(Same(VARODINE_EVIDENCE_TABLE_READ, EvidenceKind::TableRead));
static_assert(Same(VARODINE_EVIDENCE_REFERENCE, EvidenceKind::Reference));
static_assert(Same(VARODINE_EVIDENCE_UNREACHED, EvidenceKind::Unreached));
static_assert(Same(VARODINE_EVIDENCE_STORED, EvidenceKind::Stored));
static_assert(Same(VARODINE_EVIDENCE_HINT, EvidenceKind::Hint));

static_assert(Same(VARODINE_POINTER_TAKEN, PointerKind::Taken));
static_assert(Same(VARODINE_POINTER_IN_DATA, PointerKind::InData));

static_assert(Same(VARODINE_TABLE_NONE, Region::TableForm::None));
static_assert(Same(VARODINE_TABLE_WORD_OFFSETS, Region::TableForm::WordOffsets));
static_assert(Same(VARODINE_TABLE_BRANCH_INSTRUCTIONS, Region::TableForm::BranchInstructions));
static_assert(Same(VARODINE_TABLE_LONG_ADDRESSES, Region::TableForm::LongAddresses));

static_assert(Same(VARODINE_LABEL_VECTOR, LabelKind::Vector));
static_assert(Same(VARODINE_LABEL_ENTRY, LabelKind::Entry));
static_assert(Same(VARODINE_LABEL_CALL, LabelKind::Call));
static_assert(Same(VARODINE_LABEL_JUMP, LabelKind::Jump));
static_assert(Same(VARODINE_LABEL_TABLE, LabelKind::Table));
static_assert(Same(VARODINE_LABEL_STRING, LabelKind::String));
static_assert(Same(VARODINE_LABEL_DATA, LabelKind::Data));

static_assert(Same(VARODINE_REFERENCE_CALL, ReferenceKind::Call));
static_assert(Same(VARODINE_REFERENCE_BRANCH, ReferenceKind::Branch));
static_assert(Same(VARODINE_REFERENCE_JUMP, ReferenceKind::Jump));
static_assert(Same(VARODINE_REFERENCE_TABLE, ReferenceKind::Table));
static_assert(Same(VARODINE_REFERENCE_READ, ReferenceKind::Read));
static_assert(Same(VARODINE_REFERENCE_ADDRESS_TAKEN, ReferenceKind::AddressTaken));
static_assert(Same(VARODINE_REFERENCE_VECTOR, ReferenceKind::Vector));

static_assert(Same(VARODINE_CONFLICT_INTO_INSTRUCTION, ConflictKind::IntoInstruction));
static_assert(Same(VARODINE_CONFLICT_INVALID_WORD, ConflictKind::InvalidWord));
static_assert(Same(VARODINE_CONFLICT_INTO_DATA, ConflictKind::IntoData));
static_assert(Same(VARODINE_CONFLICT_ODD_TARGET, ConflictKind::OddTarget));
static_assert(Same(VARODINE_CONFLICT_TABLE_CUT, ConflictKind::TableCut));

// varodine_code_map_vector_table returns this enumeration as a bare int, with no structure around
// it, so these equalities are all that gives its result a meaning in C.
static_assert(Same(VARODINE_VECTORS_USED, VectorTableUse::Used));
static_assert(Same(VARODINE_VECTORS_TURNED_OFF, VectorTableUse::TurnedOff));
static_assert(Same(VARODINE_VECTORS_TOO_SMALL, VectorTableUse::TooSmall));
static_assert(Same(VARODINE_VECTORS_RESET_ODD, VectorTableUse::ResetOdd));
static_assert(Same(VARODINE_VECTORS_RESET_OUTSIDE, VectorTableUse::ResetOutside));

// The platform is also an input: ToMapOptions casts the caller's int to Platform. A platform added
// after MEGA_DRIVE needs a line here, a wider range in CheckMapArguments and a new last value in
// varodine_platform_name.
static_assert(Same(VARODINE_PLATFORM_DETECT, Platform::Detect));
static_assert(Same(VARODINE_PLATFORM_FLAT, Platform::Flat));
static_assert(Same(VARODINE_PLATFORM_MEGA_DRIVE, Platform::MegaDrive));

// Ambiguous is the upper bound that varodine_value_type_name passes to EnumerationText, so a type
// added behind it has no name in C until that bound moves.
static_assert(Same(VARODINE_VALUE_ADDRESS, ValueType::Address));
static_assert(Same(VARODINE_VALUE_NUMBER, ValueType::Number));
static_assert(Same(VARODINE_VALUE_AMBIGUOUS, ValueType::Ambiguous));

// As with the types, the last of these, Hinted, is the bound in varodine_value_evidence_text and
// has to stay the highest value.
static_assert(Same(VARODINE_VALUE_EVIDENCE_FLOW_TARGET, ValueEvidence::FlowTarget));
static_assert(Same(VARODINE_VALUE_EVIDENCE_MEMORY_OPERAND, ValueEvidence::MemoryOperand));
static_assert(Same(VARODINE_VALUE_EVIDENCE_ADDRESS_LOADED, ValueEvidence::AddressLoaded));
static_assert(Same(VARODINE_VALUE_EVIDENCE_DEREFERENCED, ValueEvidence::Dereferenced));
static_assert(Same(VARODINE_VALUE_EVIDENCE_POINTER_COMPARED, ValueEvidence::PointerCompared));
static_assert(Same(VARODINE_VALUE_EVIDENCE_POINTS_AT_START, ValueEvidence::PointsAtStart));
static_assert(Same(VARODINE_VALUE_EVIDENCE_TABLE_ENTRY, ValueEvidence::TableEntry));
static_assert(Same(VARODINE_VALUE_EVIDENCE_IN_RECORD, ValueEvidence::InRecord));
static_assert(Same(VARODINE_VALUE_EVIDENCE_IN_OBJECT, ValueEvidence::InObject));
static_assert(Same(VARODINE_VALUE_EVIDENCE_PLATFORM_MEMORY, ValueEvidence::PlatformMemory));
static_assert(Same(VARODINE_VALUE_EVIDENCE_ARITHMETIC, ValueEvidence::Arithmetic));
static_assert(Same(VARODINE_VALUE_EVIDENCE_PORT_DATA, ValueEvidence::PortData));
static_assert(Same(VARODINE_VALUE_EVIDENCE_FIXED_PLACE, ValueEvidence::FixedPlace));
static_assert(Same(VARODINE_VALUE_EVIDENCE_NO_MEMORY, ValueEvidence::NoMemory));
static_assert(Same(VARODINE_VALUE_EVIDENCE_NO_START, ValueEvidence::NoStart));
static_assert(Same(VARODINE_VALUE_EVIDENCE_ROUND_NUMBER, ValueEvidence::RoundNumber));
static_assert(Same(VARODINE_VALUE_EVIDENCE_ALONE, ValueEvidence::Alone));
static_assert(Same(VARODINE_VALUE_EVIDENCE_HINTED, ValueEvidence::Hinted));

// The one byte more is for the NUL, so that the longest label name fits a C array of this size
// without CopyText cutting it.
static_assert(VARODINE_LABEL_SIZE == kMaxLabelLength + 1);

// Offsets into an image are std::int32_t throughout the map. An image of 2147483647 bytes is still
// accepted, and one byte more is refused by CheckMapArguments before anything is narrowed.
constexpr std::size_t kLargestImage = std::numeric_limits<std::int32_t>::max();

}  // namespace

namespace c_interface {

// Copies as much of the message as fits and always ends it with a NUL. With a buffer of 32 bytes
// and a message of 100, the first 31 characters are kept and the NUL goes to index 31.
void SetHintsError(const varodine_map_options* options, std::string_view message) {
  // The buffer is optional. The test for size 0 also guards the subtraction below, which would
  // otherwise wrap to the largest size_t and let the copy run past the buffer.
  if (options == nullptr || options->hints_error == nullptr || options->hints_error_size == 0) return;
  const std::size_t length = std::min(message.size(), options->hints_error_size - 1);
  std::memcpy(options->hints_error, message.data(), length);
  options->hints_error[length] = '\0';
}

namespace {

// The caller's name of a text, or the kind's own when it gave none.
std::string_view NameOr(const char* given, std::string_view kind) {
  // Only NULL selects the kind's own name; an empty string from the caller is kept as an empty
  // name. The view points at the caller's text, which has to outlive the reading of the hints.
  return given != nullptr ? std::string_view(given) : kind;
}

}  // namespace

// Builds the C++ options from the C ones. CheckMapArguments must have accepted the options first:
// the pointers, counts and platform number are used here without another look. The vectors and
// texts can allocate, so callers run this inside their try block. On a refusal `made` is already
// partly filled and is not to be used.
int ToMapOptions(const varodine_map_options* options, MapOptions& made) {
  // Starts from the C++ defaults, so that nothing of an earlier use of `made` stays and NULL
  // options mean exactly the defaults.
  made = MapOptions{};
  if (options == nullptr) return VARODINE_OK;
  made.base = options->base;
  // With a count of 0 the entries pointer may be NULL, and it is then not touched. Otherwise the
  // entries are copied, so the caller's array is not needed by the map options afterwards.
  if (options->entry_count > 0) made.entries.assign(options->entries, options->entries + options->entry_count);
  made.vectors = options->vectors != 0;
  made.pointerScan = options->pointer_scan != 0;
  made.linear = options->linear != 0;
  made.linearStart = options->linear_start;
  made.linearEnd = options->linear_end;
  // The cast accepts whatever number it is given; the range was tested in CheckMapArguments.
  made.platform = static_cast<Platform>(options->platform);
  const struct {
    const char* text;
    std::size_t size;
    std::string_view name;
    HintSource source;
  } files[] = {{options->hints, options->hints_size, NameOr(options->hints_name, "hints"), HintSource::Hints},
               {options->symbols, options->symbols_size, NameOr(options->symbols_name, "symbols"),
                HintSource::Symbols},
               {options->executed, options->executed_size, NameOr(options->executed_name, "executed"),
                HintSource::Executed}};
  // The three texts go into the same made.hints, in the order hints, symbols, executed. The first
  // one that does not read ends the loop, so the caller gets the message of that text alone.
  for (const auto& file : files) {
    // NULL means that the text was not given. A text that is not NULL but has size 0 is still
    // read, as an empty file would be.
    if (file.text == nullptr) continue;
    const HintsError error = ReadHints(std::string_view(file.text, file.size), file.name, file.source, made.hints);
    if (!error.ok()) {
      SetHintsError(options, error.message);
      return VARODINE_ERROR_HINTS;
    }
  }
  return VARODINE_OK;
}

// Tests the caller's arguments without allocating or throwing, so it can run outside a try block.
// The order decides which code a call with several mistakes gets: NULL pointers first, then the
// platform, then the image's size.
int CheckMapArguments(const std::uint8_t* image, std::size_t imageSize, const varodine_map_options* options) {
  // A NULL image is accepted when its size is 0, so an empty image needs no made-up pointer.
  if (image == nullptr && imageSize > 0) return VARODINE_ERROR_NULL;
  // Empties the caller's message buffer, so that a call refused below for another reason, or one
  // that succeeds, does not show the message of an earlier call.
  SetHintsError(options, "");
  if (options != nullptr && options->entries == nullptr && options->entry_count > 0) return VARODINE_ERROR_NULL;
  // The same rule for each of the three texts: NULL with size 0 is a text not given, while NULL
  // with a size is a mistake.
  if (options != nullptr && ((options->hints == nullptr && options->hints_size > 0) ||
                             (options->symbols == nullptr && options->symbols_size > 0) ||
                             (options->executed == nullptr && options->executed_size > 0))) {
    return VARODINE_ERROR_NULL;
  }
  if (options != nullptr &&
      (options->platform < VARODINE_PLATFORM_DETECT || options->platform > VARODINE_PLATFORM_MEGA_DRIVE)) {
    return VARODINE_ERROR_OPTION;
  }
  if (imageSize > kLargestImage) return VARODINE_ERROR_SIZE;
  return VARODINE_OK;
}

// Folds the map's statuses into the interface's error codes. The switch has no default, so
// compilers that check enumerations can warn when a status is added without a case.
int MapStatusCode(MapStatus status) {
  switch (status) {
    case MapStatus::Ok:
      return VARODINE_OK;
    // Both faults of an entry share one code: a C caller learns that an entry was refused, not
    // whether it was odd or outside the image.
    case MapStatus::EntryOutsideImage:
    case MapStatus::EntryOdd:
      return VARODINE_ERROR_ENTRY;
    case MapStatus::RangeOutsideImage:
      return VARODINE_ERROR_RANGE;
    case MapStatus::ImageTooLarge:
      return VARODINE_ERROR_SIZE;
    case MapStatus::HintsRefused:
      return VARODINE_ERROR_HINTS;
  }
  // Reached only by a value that is none of the cases above; it still counts as a failure, so such
  // a map is never handed out as good.
  return VARODINE_ERROR_RANGE;
}

}  // namespace c_interface

namespace {

// These fill in a structure already zeroed.
void ToC(const Evidence& evidence, varodine_evidence& c) {
  c.kind = static_cast<int>(evidence.kind);
  c.from = evidence.from;
  c.detail = evidence.detail;
}

void ToC(const Region& region, varodine_region& c) {
  c.start = region.start;
  c.end = region.end;
  c.kind = static_cast<int>(region.kind);
  // The nested evidence goes through its own overload, which varodine_code_map_region relies on to
  // fill a region in one call.
  ToC(region.evidence, c.evidence);
  c.entry_size = region.entrySize;
  c.table_base = region.tableBase;
  c.table_form = static_cast<int>(region.tableForm);
}

// Instructions are kept as bare offsets, and this overload lets ItemAt treat them like the other
// lists. It has to stand before ItemAt: an integer brings no namespace to argument-dependent
// lookup, so the template finds it only if it is declared above.
void ToC(std::int32_t offset, std::int32_t& c) { c = offset; }

// (The name is the map's to give: see varodine_code_map_label.)
void ToC(const Label& label, varodine_label& c) {
  c.address = label.address;
  c.offset = label.offset;
  c.kind = static_cast<int>(label.kind);
}

void ToC(const Reference& reference, varodine_reference& c) {
  c.from = reference.from;
  c.to = reference.to;
  c.kind = static_cast<int>(reference.kind);
}

void ToC(const Conflict& conflict, varodine_conflict& c) {
  c.offset = conflict.offset;
  c.from = conflict.from;
  c.kind = static_cast<int>(conflict.kind);
}

void ToC(const TypedValue& value, varodine_typed_value& c) {
  c.at = value.at;
  c.instruction = value.instruction;
  c.operand = value.operand;
  c.size = value.size;
  c.type = static_cast<int>(value.type);
  c.evidence = static_cast<int>(value.evidence);
  c.value = value.value;
  c.label = value.label;
  c.from = value.from;
  c.detail = value.detail;
}

// The item at `index` of one of the map's lists into *out, zeroed first
// (every byte, padding too, so that a caller may compare whole structures).
template <typename Item, typename CItem>
int ItemAt(const varodine_code_map* map, const std::vector<Item> CodeMap::*items, std::size_t index, CItem* out) {
  // `out` is tested before `map`, so that with a NULL map or a bad index the caller's structure is
  // still zeroed and holds nothing left from an earlier call.
  if (out == nullptr) return VARODINE_ERROR_NULL;
  std::memset(out, 0, sizeof *out);
  if (map == nullptr) return VARODINE_ERROR_NULL;
  const std::vector<Item>& list = map->map.*items;
  // Valid indexes run from 0 to the count less one: in a list of 3 items, 2 is read and 3 gives
  // VARODINE_ERROR_INDEX.
  if (index >= list.size()) return VARODINE_ERROR_INDEX;
  // The type of the list's item selects the ToC overload, so a new list in the interface needs an
  // overload, a count function and an item function.
  ToC(list[index], *out);
  return VARODINE_OK;
}

template <typename Item>
std::size_t CountOf(const varodine_code_map* map, const std::vector<Item> CodeMap::*items) {
  // A NULL map counts as empty, so a loop up to the count does nothing instead of failing.
  return map == nullptr ? 0 : (map->map.*items).size();
}

// The name functions return views of string literals, each followed by its
// NUL, so that their texts serve C callers as they are.
const char* LiteralText(std::string_view literal) { return literal.data(); }

// The text that `name` gives a C constant of an enumeration, from 0 to
// `last`; "" for any other value.
template <typename Enumeration, typename Name>
const char* EnumerationText(int value, Enumeration last, Name name) {
  // Takes the enumerators to run without a gap from 0 to `last`. The test comes before the cast,
  // so `name` never sees a number outside that range; -1 and `last` + 1 both give "".
  if (value < 0 || value > static_cast<int>(last)) return "";
  return LiteralText(name(static_cast<Enumeration>(value)));
}

}  // namespace

}  // namespace varodine

extern "C" {

// Callers run this first and then change the fields they need. The values are taken from a default
// MapOptions, so the C defaults follow the C++ ones without a second list to keep in step.
void varodine_map_options_init(varodine_map_options* options) {
  if (options == nullptr) return;
  std::memset(options, 0, sizeof *options);
  const varodine::MapOptions defaults;
  options->base = defaults.base;
  options->vectors = defaults.vectors ? 1 : 0;
  options->pointer_scan = defaults.pointerScan ? 1 : 0;
  options->linear = defaults.linear ? 1 : 0;
  options->linear_start = defaults.linearStart;
  options->linear_end = defaults.linearEnd;
  options->platform = static_cast<int>(defaults.platform);
  // The hints, their names and the error's buffer: NULL and 0, as the memset
  // left them.
}

// Makes a map and passes its ownership to the caller, who gives it back with
// varodine_code_map_free. *out is set to NULL before any other test and gets the handle only at
// the very end, so after a failure there is nothing to free.
int varodine_map_code(const uint8_t* image, size_t image_size, const varodine_map_options* options,
                      varodine_code_map** out) {
  if (out == nullptr) return VARODINE_ERROR_NULL;
  *out = nullptr;
  const int refused = varodine::c_interface::CheckMapArguments(image, image_size, options);
  if (refused != VARODINE_OK) return refused;
  try {
    varodine::MapOptions mapOptions;
    // Inside the try block because copying the entries and reading the hints can allocate.
    const int read = varodine::c_interface::ToMapOptions(options, mapOptions);
    if (read != VARODINE_OK) return read;
    // MapCode's result goes straight into the handle, which exists even when the map was refused:
    // its status and message are read from there next.
    auto* made = new varodine_code_map{varodine::MapCode(varodine::Image(image, image_size), mapOptions)};
    const int status = varodine::c_interface::MapStatusCode(made->map.status);
    if (status != VARODINE_OK) {
      if (made->map.status == varodine::MapStatus::HintsRefused) {
        // The message belongs to the map, so it has to be copied to the caller's buffer before the
        // delete below. Hints can thus fail at two points with the same code: when read in
        // ToMapOptions, and here when the map refuses them.
        varodine::c_interface::SetHintsError(options, made->map.hintsError.message);
      }
      delete made;
      return status;
    }
    *out = made;
  } catch (...) {
    // Nothing after the `new` above throws, so an exception that arrives here leaves no handle
    // behind.
    return VARODINE_ERROR_MEMORY;
  }
  return VARODINE_OK;
}

// NULL is allowed, as for any delete. Items already read stay usable, since ItemAt copied them
// into the caller's structures.
void varodine_code_map_free(varodine_code_map* map) { delete map; }

size_t varodine_code_map_region_count(const varodine_code_map* map) {
  return varodine::CountOf(map, &varodine::CodeMap::regions);
}
size_t varodine_code_map_instruction_count(const varodine_code_map* map) {
  return varodine::CountOf(map, &varodine::CodeMap::instructions);
}
size_t varodine_code_map_label_count(const varodine_code_map* map) {
  return varodine::CountOf(map, &varodine::CodeMap::labels);
}
size_t varodine_code_map_reference_count(const varodine_code_map* map) {
  return varodine::CountOf(map, &varodine::CodeMap::references);
}
size_t varodine_code_map_conflict_count(const varodine_code_map* map) {
  return varodine::CountOf(map, &varodine::CodeMap::conflicts);
}
size_t varodine_code_map_value_count(const varodine_code_map* map) {
  return varodine::CountOf(map, &varodine::CodeMap::values);
}

int varodine_code_map_vector_table(const varodine_code_map* map) {
  return map == nullptr ? VARODINE_ERROR_NULL : static_cast<int>(map->map.vectorTable);
}
int varodine_code_map_platform(const varodine_code_map* map) {
  return map == nullptr ? VARODINE_ERROR_NULL : static_cast<int>(map->map.platform);
}

int varodine_code_map_region(const varodine_code_map* map, size_t index, varodine_region* out) {
  return varodine::ItemAt(map, &varodine::CodeMap::regions, index, out);
}
int varodine_code_map_instruction(const varodine_code_map* map, size_t index, int32_t* out) {
  return varodine::ItemAt(map, &varodine::CodeMap::instructions, index, out);
}
int varodine_code_map_label(const varodine_code_map* map, size_t index, varodine_label* out) {
  const int status = varodine::ItemAt(map, &varodine::CodeMap::labels, index, out);
  // ItemAt has by now tested `map`, `out` and the index, so labels[index] needs no test of its
  // own. On a failure the name stays as ItemAt left it. The name is made and copied in one
  // statement, while what LabelName returned is still alive.
  if (status == VARODINE_OK) {
    varodine::c_interface::CopyText(map->map.LabelName(map->map.labels[index]).view(), out->name);
  }
  return status;
}
int varodine_code_map_reference(const varodine_code_map* map, size_t index, varodine_reference* out) {
  return varodine::ItemAt(map, &varodine::CodeMap::references, index, out);
}
int varodine_code_map_conflict(const varodine_code_map* map, size_t index, varodine_conflict* out) {
  return varodine::ItemAt(map, &varodine::CodeMap::conflicts, index, out);
}
int varodine_code_map_value(const varodine_code_map* map, size_t index, varodine_typed_value* out) {
  return varodine::ItemAt(map, &varodine::CodeMap::values, index, out);
}

// Turns the iterator from ValuesFrom into an index for varodine_code_map_value. If the iterator is
// the list's end, the result equals the value count, an index that function refuses, so a loop
// from here up to the count is simply empty.
size_t varodine_code_map_values_from(const varodine_code_map* map, int32_t offset) {
  if (map == nullptr) return 0;
  return static_cast<std::size_t>(map->map.ValuesFrom(offset) - map->map.values.begin());
}

int varodine_code_map_kind_at(const varodine_code_map* map, int32_t offset) {
  if (map == nullptr) return VARODINE_ERROR_NULL;
  // The offset must lie inside the image: for 512 bytes, 0 to 511. KindAt is not asked about
  // anything else, and an empty image has no valid offset at all.
  if (offset < 0 || offset >= map->map.imageSize) return VARODINE_ERROR_OFFSET;
  return static_cast<int>(map->map.KindAt(offset));
}

const char* varodine_region_kind_name(int kind) {
  return varodine::EnumerationText(kind, varodine::RegionKind::Data, varodine::RegionKindName);
}

const char* varodine_vector_name(int vector) { return varodine::LiteralText(varodine::VectorName(vector)); }

const char* varodine_value_type_name(int type) {
  return varodine::EnumerationText(type, varodine::ValueType::Ambiguous, varodine::ValueTypeName);
}
const char* varodine_value_evidence_text(int evidence) {
  return varodine::EnumerationText(evidence, varodine::ValueEvidence::Hinted, varodine::ValueEvidenceText);
}
const char* varodine_platform_name(int platform) {
  return varodine::EnumerationText(platform, varodine::Platform::MegaDrive, varodine::PlatformName);
}

// Writes the text with its NUL, cut to the buffer, and returns the whole text's length without the
// NUL. A text of 20 characters in a buffer of 8 leaves 7 characters and the NUL and returns 20, so
// a result of `capacity` or more means that it was cut. A NULL buffer with capacity 0 just asks
// for the length.
int varodine_evidence_text(const varodine_evidence* evidence, uint32_t base, char* buffer, size_t capacity) {
  if (evidence == nullptr || (buffer == nullptr && capacity > 0)) return VARODINE_ERROR_NULL;
  // A kind that no evidence has gets an empty text.
  const bool known = evidence->kind >= VARODINE_EVIDENCE_ENTRY && evidence->kind <= VARODINE_EVIDENCE_HINT;
  varodine::Evidence made;
  made.kind = static_cast<varodine::EvidenceKind>(evidence->kind);
  made.from = evidence->from;
  made.detail = evidence->detail;
  std::string text;
  try {
    // An unknown kind skips this call, leaves the text empty and returns 0, which is not an error.
    if (known) text = varodine::EvidenceText(made, base);
  } catch (...) {
    // The buffer is ended here too, so that after a failed allocation the caller reads an empty
    // text and not what was there before.
    if (capacity > 0) buffer[0] = '\0';
    return VARODINE_ERROR_MEMORY;
  }
  const std::size_t written = text.size();
  if (capacity > 0) {
    // The comparison is strict because the NUL needs a place: a text of exactly `capacity`
    // characters loses its last one.
    const std::size_t kept = written < capacity ? written : capacity - 1;
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
  }
  return static_cast<int>(written);
}

}  // extern "C"
