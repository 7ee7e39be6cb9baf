// The texts of the code map: kinds, statuses, vector names, label names and evidence.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "code_map/label_names.h"
#include "varodine/code_map.h"

namespace varodine {

namespace {

// The 68000's exception vectors by number; "" for the ones it leaves unnamed
// past 63 (the user interrupt vectors).
constexpr std::array<std::string_view, 64> kVectorNames = {
    "initial stack pointer", "reset", "bus error", "address error",
    "illegal instruction", "zero divide", "chk", "trapv",
    "privilege violation", "trace", "line a", "line f",
    "reserved 12", "reserved 13", "format error", "uninitialized interrupt",
    "reserved 16", "reserved 17", "reserved 18", "reserved 19",
    "reserved 20", "reserved 21", "reserved 22", "reserved 23",
    "spurious interrupt", "autovector 1", "autovector 2", "autovector 3",
    "autovector 4", "autovector 5", "autovector 6", "autovector 7",
    "trap 0", "trap 1", "trap 2", "trap 3",
    "trap 4", "trap 5", "trap 6", "trap 7",
    "trap 8", "trap 9", "trap 10", "trap 11",
    "trap 12", "trap 13", "trap 14", "trap 15",
    "reserved 48", "reserved 49", "reserved 50", "reserved 51",
    "reserved 52", "reserved 53", "reserved 54", "reserved 55",
    "reserved 56", "reserved 57", "reserved 58", "reserved 59",
    "reserved 60", "reserved 61", "reserved 62", "reserved 63",
};

// Adds the base to an image offset and writes the sum as "$" and eight upper-case hexadecimal
// digits: offset 0x1234 on base 0xFF0000 gives "$00FF1234".
std::string FullAddress(std::int32_t offset, std::uint32_t base) {
  std::array<char, 16> text{};
  // The offset is made unsigned before the addition, so a sum past 32 bits wraps round instead of
  // being a signed overflow.
  const auto address = base + static_cast<std::uint32_t>(offset);
  std::snprintf(text.data(), text.size(), "$%08X", static_cast<unsigned>(address));
  return text.data();
}

// The longest prefix has to be the one named in WriteMadeName's static_assert, since the digits
// after it are written without a length test.
std::string_view LabelPrefix(LabelKind kind) {
  switch (kind) {
    case LabelKind::Vector: return "vec_";
    case LabelKind::Entry: return "entry_";
    case LabelKind::Call: return "sub_";
    case LabelKind::Jump: return "loc_";
    case LabelKind::Table: return "tbl_";
    case LabelKind::String: return "str_";
    case LabelKind::Data: return "dat_";
  }
  return "dat_";
}

// The name that the label's kind and address make, written at `out` (room
// for kMaxLabelLength characters): the prefix and the vector's name (blanks
// as "_"), or the prefix and the address in upper-case hexadecimal, six
// digits below $1000000 and eight above. Its length.
std::size_t WriteMadeName(const Label& label, char* out) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  const std::string_view prefix = LabelPrefix(label.kind);
  std::copy(prefix.begin(), prefix.end(), out);
  std::size_t length = prefix.size();
  // Vector numbers from 64 up have no name, so VectorName gives "" and the label takes the address
  // form after the same prefix, such as "vec_001234".
  const std::string_view vectorName = label.kind == LabelKind::Vector ? VectorName(label.vector) : std::string_view();
  if (!vectorName.empty()) {
    for (const char c : vectorName) {
      // The limit cuts a long name instead of writing past the caller's room.
      if (length < static_cast<std::size_t>(kMaxLabelLength)) out[length++] = c == ' ' ? '_' : c;
    }
    return length;
  }
  // The longest prefix and eight digits fit: no test for each digit.
  static_assert(std::string_view("entry_").size() + 8 <= kMaxLabelLength);
  const int digits = label.address < 0x1000000U ? 6 : 8;
  // Each turn takes one byte, the highest first, and writes its two digits. For 0x1234 with six
  // digits k runs 2, 1, 0 over the bytes 0x00, 0x12 and 0x34, giving "001234".
  for (int k = digits / 2 - 1; k >= 0; --k) {
    const std::uint32_t byte = (label.address >> (8 * k)) & 0xFF;
    out[length++] = kDigits[byte >> 4];
    out[length++] = kDigits[byte & 0xF];
  }
  return length;
}

}  // namespace

// Writes a label's text at `out` without a terminator and returns its length, at most
// kMaxLabelLength. A hinted label takes the name that the map keeps for its address; when no
// usable entry is found it falls back to the name made of kind and address.
std::size_t WriteLabelName(const CodeMap& map, const Label& label, char* out) {
  if (label.hinted) {
    const auto& names = map.hintedNames;
    // The binary search needs hintedNames in ascending order of address. With several names at one
    // address it finds the first of them.
    const auto found = std::lower_bound(names.begin(), names.end(), label.address,
                                        [](const HintedName& hinted, std::uint32_t address) { return hinted.address < address; });
    // The search may stop at a higher address, hence the test for equality. The start is widened
    // to std::size_t before the length is added, so that a narrower sum cannot wrap and pass the
    // check; an entry that reaches beyond hintedNameText is passed over for the made name.
    if (found != names.end() && found->address == label.address &&
        std::size_t{found->start} + found->length <= map.hintedNameText.size()) {
      const std::size_t length = std::min<std::size_t>(found->length, static_cast<std::size_t>(kMaxLabelLength));
      map.hintedNameText.copy(out, length, found->start);
      return length;
    }
  }
  return WriteMadeName(label, out);
}

// The terminator is added here, as WriteLabelName writes none, so the text array has to hold
// kMaxLabelLength characters and one more.
LabelText CodeMap::LabelName(const Label& label) const {
  LabelText name;
  const std::size_t length = WriteLabelName(*this, label, name.text.data());
  name.text[length] = '\0';
  // The length is kept in one byte, so kMaxLabelLength must not go above 255.
  name.length = static_cast<std::uint8_t>(length);
  return name;
}

std::string_view RegionKindName(RegionKind kind) {
  switch (kind) {
    case RegionKind::Code: return "code";
    case RegionKind::String: return "string";
    case RegionKind::Fill: return "fill";
    case RegionKind::Pointers: return "pointers";
    case RegionKind::JumpTable: return "jump table";
    case RegionKind::Data: return "data";
  }
  return "data";
}

std::string_view MapStatusText(MapStatus status) {
  switch (status) {
    case MapStatus::Ok: return "no error";
    case MapStatus::EntryOutsideImage: return "entry outside the image";
    case MapStatus::EntryOdd: return "entry at an odd address";
    case MapStatus::RangeOutsideImage: return "range outside the image";
    // This is 2 to the power 31, one more than the largest std::int32_t, the type that holds
    // offsets.
    case MapStatus::ImageTooLarge: return "image of 2,147,483,648 bytes or more";
    case MapStatus::HintsRefused: return "hints that do not fit the image";
  }
  return "unknown status";
}

std::string_view VectorTableUseText(VectorTableUse use) {
  switch (use) {
    case VectorTableUse::Used: return "vector table used";
    case VectorTableUse::TurnedOff: return "vector table turned off";
    case VectorTableUse::TooSmall: return "image shorter than the reset vector";
    case VectorTableUse::ResetOdd: return "reset address odd";
    case VectorTableUse::ResetOutside: return "reset address outside the image";
  }
  return "unknown";
}

// Takes any number: below 0 or above 63 the result is empty, which WriteMadeName and EvidenceText
// test for. The view refers to static text and stays valid after the call.
std::string_view VectorName(int vector) {
  if (vector < 0 || vector >= static_cast<int>(kVectorNames.size())) return "";
  return kVectorNames[static_cast<std::size_t>(vector)];
}

std::string_view PlatformName(Platform platform) {
  switch (platform) {
    case Platform::Detect: return "detect";
    case Platform::Flat: return "flat";
    case Platform::MegaDrive: return "mega drive";
  }
  return "flat";
}

std::string_view ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Address: return "address";
    case ValueType::Number: return "number";
    case ValueType::Ambiguous: return "ambiguous";
  }
  return "ambiguous";
}

std::string_view ValueEvidenceText(ValueEvidence evidence) {
  switch (evidence) {
    case ValueEvidence::FlowTarget: return "the target of an absolute jump or call";
    case ValueEvidence::MemoryOperand: return "an absolute operand: memory is read or written there";
    case ValueEvidence::AddressLoaded: return "loaded into an address register";
    case ValueEvidence::Dereferenced: return "memory is read through the register it goes to";
    case ValueEvidence::PointerCompared: return "compared with an address register";
    case ValueEvidence::PointsAtStart: return "points at the start of an instruction or of data";
    case ValueEvidence::TableEntry: return "an entry of a table of addresses";
    case ValueEvidence::InRecord: return "a long among others in data that point into the image";
    case ValueEvidence::InObject: return "a long in data that points at the data around itself";
    case ValueEvidence::PlatformMemory: return "the platform's memory outside the image";
    case ValueEvidence::Arithmetic: return "used in arithmetic, compared, shifted or masked";
    case ValueEvidence::PortData: return "written to a port";
    case ValueEvidence::FixedPlace: return "inside the vector table or header, which stays where it is";
    case ValueEvidence::NoMemory: return "outside the image, at no memory of the platform";
    case ValueEvidence::NoStart: return "points inside the image, but at no start of code or data";
    case ValueEvidence::RoundNumber: return "a round number at a start, with no use that decides";
    case ValueEvidence::Alone: return "a long in data at a start, with no other pointer beside it";
    case ValueEvidence::Hinted: return "as a hint says";
  }
  return "";
}

// Turns one piece of evidence into a phrase. What `detail` means depends on the kind: a number to
// print, a count of entries, a PointerKind, an index or a second offset. Code that makes evidence,
// such as PointerPass and BuildRegions, has to fill it to match the case here.
std::string EvidenceText(const Evidence& evidence, std::uint32_t base) {
  switch (evidence.kind) {
    case EvidenceKind::Entry:
      return "entry " + std::to_string(evidence.detail);
    case EvidenceKind::Vector: {
      std::string text = "vector " + std::to_string(evidence.detail);
      const std::string_view name = VectorName(evidence.detail);
      // Vector 2 reads "vector 2 (bus error)"; vector 70 has no name and stays "vector 70".
      if (!name.empty()) text.append(" (").append(name).append(")");
      return text;
    }
    case EvidenceKind::Table:
      return "entry " + std::to_string(evidence.detail) + " of the jump table at " + FullAddress(evidence.from, base);
    case EvidenceKind::Linear:
      return "linear range";
    case EvidenceKind::Pointer:
      // PointerPass stores the PointerKind in `detail` as an integer, so the comparison needs the
      // cast.
      return (evidence.detail == static_cast<std::int32_t>(PointerKind::InData) ? "the long in data at "
                                                                                : "the address taken at ") +
             FullAddress(evidence.from, base) + " (pointer pass)";
    case EvidenceKind::VectorTable:
      return "exception vector table";
    case EvidenceKind::TableRead:
      // The count comes from BuildRegions, which divides the table's length by its entry size.
      return "read by the dispatch at " + FullAddress(evidence.from, base) + ", " +
             std::to_string(evidence.detail) + (evidence.detail == 1 ? " entry" : " entries");
    case EvidenceKind::Reference:
      return "referred to by the instruction at " + FullAddress(evidence.from, base);
    case EvidenceKind::Unreached:
      return "not reached";
    case EvidenceKind::Hint:
      // Hints are stored by their index from 0 and shown counted from 1: index 0 reads "hint 1".
      return "hint " + std::to_string(evidence.detail + 1);
    case EvidenceKind::Stored:
      // Here `detail` is an offset like `from`, the place of the call, so it gets the base as
      // well.
      return "the address stored at " + FullAddress(evidence.from, base) + " and called at " +
             FullAddress(evidence.detail, base);
  }
  return "not reached";
}

}  // namespace varodine
