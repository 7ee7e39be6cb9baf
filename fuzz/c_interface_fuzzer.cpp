// libFuzzer entry for the C interface: the input, read as the listing
// fuzzer reads it (fuzz/fuzz_case.h), is an image with a start and an end
// offset. varodine_decode runs at every offset of the image (of a large one,
// at those of its start and its end) and at offsets outside it, and must give
// what Decode gives, field by field, or its zeroed offset error.
// varodine_listing lists into buffers of capacity 0, 1, the length of the
// listing and one more, each ending where its heap block ends, so that the
// address sanitizer reports any byte written past it, and must give the
// bytes of ListImage. varodine_map_code maps the image with options taken
// from the start and end offsets and must give what MapCode gives, item by
// item, or the same refusal; varodine_source of a small image must give the
// bytes of SourceText into buffers that end where their blocks end. A broken
// rule aborts with its text.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_case.h"
#include "varodine/code_map.h"
#include "varodine/instruction.h"
#include "varodine/source.h"
#include "varodine/varodine.h"
#include "varodine/varodine_c.h"

namespace varodine {

namespace {

// The C side holds flags and kinds as plain integers, so a true address flag must arrive as
// exactly 1, and a kind must have the same number as its C++ enumerator.
bool SameOperand(const varodine_operand& c, const Operand& operand) {
  return c.kind == static_cast<int>(operand.kind) && c.reg == operand.reg &&
         c.index_is_address == (operand.index.address ? 1 : 0) && c.index_reg == operand.index.reg &&
         c.index_size == operand.index.size && c.displacement == operand.displacement && c.value == operand.value &&
         c.address == operand.address && c.registers == operand.registers;
}

// Looks at raw bytes, padding included, so a structure passes only when its whole storage was
// cleared, and not merely its named fields.
bool IsZeroed(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t k = 0; k < size; ++k) {
    if (bytes[k] != 0) return false;
  }
  return true;
}

// "" when the C structure says what the C++ one does.
std::string CompareInstruction(const varodine_instruction& c, const Instruction& instruction) {
  // `valid` must be exactly 0 or 1: another nonzero number counts as a difference, though C code
  // would read it as true.
  if (c.offset != instruction.offset || c.address != instruction.address || c.length != instruction.length ||
      c.valid != (instruction.valid ? 1 : 0) || c.bytes_in_image != instruction.bytesInImage) {
    return "offset, address, length, valid or bytes_in_image differ";
  }
  // The length comes from the C array, so `instruction.bytes` must hold at least that many bytes.
  // Whatever lies behind a short instruction in the array is compared as well.
  if (std::memcmp(c.bytes, instruction.bytes.data(), sizeof c.bytes) != 0) return "the bytes differ";
  // The search for a NUL must come first: the comparison reads `c.text` as a C string and would
  // run past the array if it held none. The mnemonic below is tested in the same order.
  if (std::memchr(c.text, '\0', sizeof c.text) == nullptr || c.text != instruction.text()) return "the text differs";
  if (std::memchr(c.mnemonic, '\0', sizeof c.mnemonic) == nullptr || c.mnemonic != instruction.mnemonic()) {
    return "the mnemonic differs";
  }
  if (c.size != instruction.size || c.flow != static_cast<int>(instruction.flow)) return "size or flow differ";
  // Without a target both fields must be 0, so a stale address beside a cleared flag is reported
  // too.
  if (c.has_target != (instruction.target.has_value() ? 1 : 0) || c.target != instruction.target.value_or(0)) {
    return "the target differs";
  }
  if (c.operand_count != instruction.operandCount) return "the operand count differs";
  // Goes through all the slots of the C array and not just those in use: with one operand, slot 0
  // is compared with it and each later slot must be all zero bytes.
  for (std::size_t k = 0; k < VARODINE_MAX_OPERANDS; ++k) {
    const bool same = k < instruction.operands().size() ? SameOperand(c.operands[k], instruction.operands()[k])
                                                        : IsZeroed(&c.operands[k], sizeof c.operands[k]);
    if (!same) return "operand " + std::to_string(k) + " differs";
  }
  return {};
}

// varodine_decode at `offset` against Decode, or against the offset error
// for an offset outside the image.
std::string CheckDecode(const std::vector<std::uint8_t>& image, std::int32_t offset, std::uint32_t base) {
  varodine_instruction c;
  // The pattern stands in every byte before the call, so a field that varodine_decode leaves
  // unwritten shows up as a difference, where memory that happened to be zero would hide it.
  std::memset(&c, 0x5A, sizeof c);
  const int result = varodine_decode(image.data(), image.size(), offset, base, &c);
  const std::string where = " at offset " + std::to_string(offset);
  // An offset equal to the size is already outside, so in an empty image offset 0 is too. Decode
  // is reached only for offsets inside.
  if (offset < 0 || static_cast<std::size_t>(offset) >= image.size()) {
    if (result != VARODINE_ERROR_OFFSET || !IsZeroed(&c, sizeof c)) {
      return "varodine_decode outside the image gives no zeroed offset error" + where;
    }
    return {};
  }
  const Instruction instruction = Decode(image, offset, base);
  // On success the return value is the instruction's length and not a status code, so it is
  // compared with the length that Decode gives.
  if (result != instruction.length) return "varodine_decode returns " + std::to_string(result) + where;
  const std::string fault = CompareInstruction(c, instruction);
  return fault.empty() ? fault : "varodine_decode: " + fault + where;
}

// varodine_listing into a buffer of `capacity` bytes that ends where its heap
// block ends (no buffer at all for kNoBuffer).
constexpr std::size_t kNoBuffer = std::numeric_limits<std::size_t>::max();

std::string CheckListing(const std::vector<std::uint8_t>& image, const FuzzCase& fuzzCase, const std::string& expected,
                         std::size_t capacity) {
  std::unique_ptr<char[]> block;
  // For capacity 0 this still makes a block, so the call gets a pointer that is not null with no
  // room behind it; for kNoBuffer the pointer stays null. Both calls pass a room of 0.
  if (capacity != kNoBuffer) block = std::make_unique<char[]>(capacity);
  const std::size_t room = capacity == kNoBuffer ? 0 : capacity;
  std::size_t length = 0;
  const int result = varodine_listing(image.data(), image.size(), fuzzCase.startOffset, fuzzCase.endOffset,
                                      block.get(), room, &length);
  const std::string where = " into a buffer of " + std::to_string(room) + " bytes";
  // The length reported is that of the whole listing, whatever the room, so a caller can ask with
  // no buffer first and then allocate one byte more than the answer.
  if (length != expected.size()) return "varodine_listing gives the wrong length" + where;
  // The test is strict because the NUL needs a byte of its own. A listing of 30 characters does
  // not fit into 30 bytes: 29 characters are kept and the buffer error is due. With 31 bytes it is
  // whole.
  const bool fits = expected.size() < room;
  if (result != (fits ? VARODINE_OK : VARODINE_ERROR_BUFFER)) return "varodine_listing gives the wrong code" + where;
  // With no room there is nothing to compare and `block` may be null; further down, `room - 1`
  // would wrap round to the largest size.
  if (room == 0) return {};
  // What fits, and the NUL behind it.
  const std::size_t kept = fits ? expected.size() : room - 1;
  if (expected.compare(0, kept, block.get(), kept) != 0 || block[kept] != '\0') {
    return "varodine_listing writes other bytes than ListImage" + where;
  }
  return {};
}

// The map's options of a case: the end offset is the base, the start offset
// an entry (odd or outside the image now and then), its low bits the
// switches and its bits 28 and 29 the platform.
MapOptions MapOptionsOf(const FuzzCase& fuzzCase) {
  // The fields overlap on purpose of variety in one number. A start of 0x2C turns the vectors on
  // (bit 0 clear) and the pointer scan off, adds the entry base + 5 (0x28 / 8), and asks for a
  // linear range from 2 to 0, whose end lies before its start.
  MapOptions options;
  options.base = static_cast<std::uint32_t>(fuzzCase.endOffset);
  const auto start = static_cast<std::uint32_t>(fuzzCase.startOffset);
  options.vectors = (start & 1U) == 0;
  options.pointerScan = (start & 2U) != 0;
  // The low three bits are cleared and the rest divided by 8, so the entry's distance from the
  // base is the start offset shifted right by three. The sum is unsigned and wraps where the base
  // is high.
  if ((start & 4U) != 0) options.entries.push_back(options.base + (start & ~7U) / 8);
  if ((start & 8U) != 0) {
    options.linear = true;
    options.linearStart = static_cast<std::int32_t>((start >> 4) & 0xFFFU);
    options.linearEnd = static_cast<std::int32_t>((start >> 16) & 0xFFFU);
  }
  // Two bits give 0 to 3, and the remainder folds 3 back to 0, so the cast receives only 0, 1 or
  // 2.
  options.platform = static_cast<Platform>(((start >> 28) & 3U) % 3U);
  return options;
}

// The result borrows the entries: its pointer leads into `options.entries`, so `options` must
// outlive it and its entries must stay unchanged while it is in use.
varodine_map_options ToC(const MapOptions& options) {
  varodine_map_options c;
  // Must run before the assignments, since it sets up the structure that they then fill in; run
  // after them, it could undo them.
  varodine_map_options_init(&c);
  c.base = options.base;
  c.entries = options.entries.data();
  c.entry_count = options.entries.size();
  c.vectors = options.vectors ? 1 : 0;
  c.pointer_scan = options.pointerScan ? 1 : 0;
  c.linear = options.linear ? 1 : 0;
  c.linear_start = options.linearStart;
  c.linear_end = options.linearEnd;
  c.platform = static_cast<int>(options.platform);
  return c;
}

// Two statuses, an entry outside the image and an odd one, share one C code, so the C caller
// cannot tell them apart by the code alone. The final return serves only a status that has no case
// here.
int ExpectedCode(MapStatus status) {
  switch (status) {
    case MapStatus::Ok: return VARODINE_OK;
    case MapStatus::EntryOutsideImage:
    case MapStatus::EntryOdd: return VARODINE_ERROR_ENTRY;
    case MapStatus::RangeOutsideImage: return VARODINE_ERROR_RANGE;
    case MapStatus::ImageTooLarge: return VARODINE_ERROR_SIZE;
    case MapStatus::HintsRefused: return VARODINE_ERROR_HINTS;
  }
  return 1;
}

bool SameRegion(const varodine_region& c, const Region& region) {
  return c.start == region.start && c.end == region.end && c.kind == static_cast<int>(region.kind) &&
         c.evidence.kind == static_cast<int>(region.evidence.kind) && c.evidence.from == region.evidence.from &&
         c.evidence.detail == region.evidence.detail && c.entry_size == region.entrySize &&
         c.table_base == region.tableBase && c.table_form == static_cast<int>(region.tableForm);
}

// The map is needed because a label's name is asked of it and not read from the label. As with the
// text of an instruction, the NUL is looked for before the name is read as a C string.
bool SameLabel(const varodine_label& c, const CodeMap& map, const Label& label) {
  return c.address == label.address && c.offset == label.offset && c.kind == static_cast<int>(label.kind) &&
         std::memchr(c.name, '\0', sizeof c.name) != nullptr && c.name == map.LabelName(label).view();
}

bool SameValue(const varodine_typed_value& c, const TypedValue& value) {
  return c.at == value.at && c.instruction == value.instruction && c.operand == value.operand &&
         c.size == value.size && c.type == static_cast<int>(value.type) &&
         c.evidence == static_cast<int>(value.evidence) && c.value == value.value && c.label == value.label &&
         c.from == value.from && c.detail == value.detail;
}

// Every item of the C map against the C++ one, and the C calls past them.
std::string CompareMaps(const varodine_code_map* c, const CodeMap& map) {
  if (varodine_code_map_vector_table(c) != static_cast<int>(map.vectorTable)) return "the vector table use differs";
  if (varodine_code_map_platform(c) != static_cast<int>(map.platform)) return "the platform differs";
  // The counts are settled before any item is read, so that the loops below, which run by the C++
  // sizes, use indices that both maps have.
  if (varodine_code_map_region_count(c) != map.regions.size() ||
      varodine_code_map_instruction_count(c) != map.instructions.size() ||
      varodine_code_map_label_count(c) != map.labels.size() ||
      varodine_code_map_reference_count(c) != map.references.size() ||
      varodine_code_map_conflict_count(c) != map.conflicts.size() ||
      varodine_code_map_value_count(c) != map.values.size()) {
    return "a count differs";
  }
  std::array<char, 128> text{};
  for (std::size_t k = 0; k < map.regions.size(); ++k) {
    varodine_region region;
    const Region& expected = map.regions[k];
    if (varodine_code_map_region(c, k, &region) != VARODINE_OK || !SameRegion(region, expected)) {
      return "region " + std::to_string(k) + " differs";
    }
    const std::string evidence = EvidenceText(expected.evidence, map.base);
    // The return value must be the full length of the text even where the buffer cuts it. At most
    // the first 127 characters are compared: a text of 200 must return 200 and leave its first 127
    // in the buffer, with the NUL behind them.
    if (varodine_evidence_text(&region.evidence, map.base, text.data(), text.size()) !=
            static_cast<int>(evidence.size()) ||
        evidence.compare(0, text.size() - 1, text.data()) != 0) {
      return "the evidence text of region " + std::to_string(k) + " differs";
    }
    // A region's end is exclusive, so its last byte is at end - 1. Asking at both edges shows a
    // border that is off by one.
    for (const std::int32_t offset : {expected.start, expected.end - 1}) {
      if (varodine_code_map_kind_at(c, offset) != static_cast<int>(map.KindAt(offset))) {
        return "kind_at differs at offset " + std::to_string(offset);
      }
    }
  }
  for (std::size_t k = 0; k < map.instructions.size(); ++k) {
    // Starts at a value that is no offset inside an image, so a call that reports success without
    // writing is caught.
    std::int32_t offset = -1;
    if (varodine_code_map_instruction(c, k, &offset) != VARODINE_OK || offset != map.instructions[k]) {
      return "instruction " + std::to_string(k) + " differs";
    }
  }
  for (std::size_t k = 0; k < map.labels.size(); ++k) {
    varodine_label label;
    if (varodine_code_map_label(c, k, &label) != VARODINE_OK || !SameLabel(label, map, map.labels[k])) {
      return "label " + std::to_string(k) + " differs";
    }
  }
  for (std::size_t k = 0; k < map.references.size(); ++k) {
    varodine_reference reference;
    const Reference& expected = map.references[k];
    if (varodine_code_map_reference(c, k, &reference) != VARODINE_OK || reference.from != expected.from ||
        reference.to != expected.to || reference.kind != static_cast<int>(expected.kind)) {
      return "reference " + std::to_string(k) + " differs";
    }
  }
  for (std::size_t k = 0; k < map.conflicts.size(); ++k) {
    varodine_conflict conflict;
    const Conflict& expected = map.conflicts[k];
    if (varodine_code_map_conflict(c, k, &conflict) != VARODINE_OK || conflict.offset != expected.offset ||
        conflict.from != expected.from || conflict.kind != static_cast<int>(expected.kind)) {
      return "conflict " + std::to_string(k) + " differs";
    }
  }
  for (std::size_t k = 0; k < map.values.size(); ++k) {
    varodine_typed_value value;
    const TypedValue& expected = map.values[k];
    if (varodine_code_map_value(c, k, &value) != VARODINE_OK || !SameValue(value, expected)) {
      return "value " + std::to_string(k) + " differs";
    }
    for (const std::int32_t offset : {expected.at, expected.at + 1}) {
      // The C++ call gives an iterator and the C call an index, so the distance from the beginning
      // is what must agree; the end iterator corresponds to the count of values.
      const auto index = static_cast<std::size_t>(map.ValuesFrom(offset) - map.values.begin());
      if (varodine_code_map_values_from(c, offset) != index) {
        return "values_from differs at offset " + std::to_string(offset);
      }
    }
  }
  // Filled with a pattern first, so that the zeros demanded below can come only from the call. The
  // index used is the count itself, the first one that has no region.
  varodine_region past;
  std::memset(&past, 0x5A, sizeof past);
  if (varodine_code_map_region(c, map.regions.size(), &past) != VARODINE_ERROR_INDEX ||
      !IsZeroed(&past, sizeof past)) {
    return "the region past the count gives no zeroed index error";
  }
  // Tries the two nearest offsets outside, one before the first byte and one behind the last. The
  // error comes back through the same integer that otherwise carries the kind.
  if (varodine_code_map_kind_at(c, -1) != VARODINE_ERROR_OFFSET ||
      varodine_code_map_kind_at(c, map.imageSize) != VARODINE_ERROR_OFFSET) {
    return "kind_at outside the image gives no offset error";
  }
  return {};
}

// The source of an image no larger than this is made through both faces.
constexpr std::size_t kLargestSourceImage = 4096;

std::string CheckSource(const std::vector<std::uint8_t>& image, const MapOptions& options,
                        const varodine_map_options& c, int expectedCode) {
  SourceOptions sourceOptions;
  sourceOptions.map = options;
  // The name must be the same as the one given to varodine_source below, so that both faces start
  // from equal input.
  sourceOptions.inputName = "fuzz.bin";
  SourceResult result;
  const std::string expected = SourceText(image, sourceOptions, &result);
  for (const std::size_t capacity : {kNoBuffer, std::size_t{1}, expected.size(), expected.size() + 1}) {
    std::unique_ptr<char[]> block;
    if (capacity != kNoBuffer) block = std::make_unique<char[]>(capacity);
    const std::size_t room = capacity == kNoBuffer ? 0 : capacity;
    // Starts at 1 so that a refusal has to set it to 0 itself; a length left untouched is
    // reported.
    std::size_t length = 1;
    const int code = varodine_source(image.data(), image.size(), &c, "fuzz.bin", block.get(), room, &length);
    const std::string where = " into a buffer of " + std::to_string(room) + " bytes";
    // A refused map must give the same code for each capacity, the missing buffer included, and
    // the refusal takes precedence over the buffer error. There is no text to compare then.
    if (expectedCode != VARODINE_OK) {
      if (code != expectedCode || length != 0) return "varodine_source gives no refusal" + where;
      continue;
    }
    if (length != expected.size()) return "varodine_source gives the wrong length" + where;
    const bool fits = expected.size() < room;
    if (code != (fits ? VARODINE_OK : VARODINE_ERROR_BUFFER)) return "varodine_source gives the wrong code" + where;
    if (room == 0) continue;
    const std::size_t kept = fits ? expected.size() : room - 1;
    if (expected.compare(0, kept, block.get(), kept) != 0 || block[kept] != '\0') {
      return "varodine_source writes other bytes than SourceText" + where;
    }
  }
  return {};
}

std::string CheckMap(const std::vector<std::uint8_t>& image, const FuzzCase& fuzzCase) {
  const MapOptions options = MapOptionsOf(fuzzCase);
  const varodine_map_options c = ToC(options);
  const CodeMap map = MapCode(image, options);
  // Null before the call, so that a map handed out together with a refusal can be recognised
  // below.
  varodine_code_map* made = nullptr;
  const int code = varodine_map_code(image.data(), image.size(), &c, &made);
  const int expectedCode = ExpectedCode(map.status);
  // Faults are gathered here and not returned at once, so that each path reaches the call that
  // frees the map.
  std::string fault;
  if (code != expectedCode) {
    fault = "varodine_map_code returns " + std::to_string(code) + " for the status " +
            std::string(MapStatusText(map.status));
  } else if (code != VARODINE_OK && made != nullptr) {
    fault = "varodine_map_code refuses but gives a map";
  } else if (code == VARODINE_OK) {
    fault = CompareMaps(made, map);
  }
  // Runs after a refusal as well, when the pointer is expected to be null. CompareMaps has
  // finished reading the map by now, and its messages are strings of their own.
  varodine_code_map_free(made);
  // Runs for refused options too, since varodine_source must refuse them with the same code.
  // `options` is still alive here, as the entries that `c` points to require.
  if (fault.empty() && image.size() <= kLargestSourceImage) fault = CheckSource(image, options, c, expectedCode);
  return fault;
}

constexpr std::int64_t kDecodedStart = 1024;
constexpr std::int64_t kDecodedEnd = 32;

std::string CheckCInterface(const FuzzCase& fuzzCase) {
  // The image in storage of its own exact size, so that the sanitizers
  // report any read outside it.
  const std::vector<std::uint8_t> image = fuzzCase.image;
  const auto base = static_cast<std::uint32_t>(fuzzCase.endOffset);
  // Every offset of the image's start and of its end: a large image adds
  // nothing in between but time.
  const auto size = static_cast<std::int64_t>(image.size());
  for (std::int64_t offset = 0; offset < size; ++offset) {
    // With 5000 bytes, offsets 0 to 1023 are decoded, then 4968 to 4999. The second test keeps the
    // jump a forward one: with 1050 bytes only 26 are left at offset 1024, and a jump back to 1018
    // would come to 1024 again without end.
    if (offset == kDecodedStart && size - offset > kDecodedEnd) offset = size - kDecodedEnd;
    std::string fault = CheckDecode(image, static_cast<std::int32_t>(offset), base);
    if (!fault.empty()) return fault;
  }
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
  for (const std::int64_t outside : {std::int64_t{-1}, size, size + 1, std::int64_t{kLargest},
                                     std::int64_t{std::numeric_limits<std::int32_t>::min()}}) {
    // The size and the one after it may not fit into 32 bits. Such values are skipped before the
    // cast, which would otherwise turn them into other offsets.
    if (outside > kLargest) continue;
    std::string fault = CheckDecode(image, static_cast<std::int32_t>(outside), base);
    if (!fault.empty()) return fault;
  }

  const std::string expected = ListImage(image, fuzzCase.startOffset, fuzzCase.endOffset);
  for (const std::size_t capacity : {kNoBuffer, std::size_t{0}, std::size_t{1}, expected.size(), expected.size() + 1}) {
    std::string fault = CheckListing(image, fuzzCase, expected, capacity);
    if (!fault.empty()) return fault;
  }
  std::size_t length = 1;
  // For a start of 0 or more, -1 - start is negative and cannot overflow: 0 becomes -1, and the
  // largest value becomes the smallest. The null buffer with no room shows that the offset error
  // comes before the buffer error, and the length must be reset to 0.
  if (varodine_listing(image.data(), image.size(), -1 - fuzzCase.startOffset, fuzzCase.endOffset, nullptr, 0,
                       &length) != VARODINE_ERROR_OFFSET ||
      length != 0) {
    return "varodine_listing from a negative start gives no offset error";
  }
  return CheckMap(image, fuzzCase);
}

}  // namespace

}  // namespace varodine

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const varodine::FuzzCase fuzzCase = varodine::ReadFuzzCase(data, size);
  const std::string fault = varodine::CheckCInterface(fuzzCase);
  if (!fault.empty()) {
    std::fprintf(stderr, "C interface rule broken (image of %zu bytes, start %d, end %d): %s\n",
                 fuzzCase.image.size(), static_cast<int>(fuzzCase.startOffset),
                 static_cast<int>(fuzzCase.endOffset), fault.c_str());
    // The abort is what makes libFuzzer treat the input as a failure and keep it; a plain return,
    // even after the message, would count as a passed run.
    std::abort();
  }
  return 0;
}
