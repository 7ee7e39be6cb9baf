#pragma once

// varodine: which bytes of an image are code, traced from its entry points.
//
// The map follows the flow of control with the structured decoder
// (varodine::Decode) from the entry points that the caller gives and, unless
// turned off, from the 68000 exception vector table at the image's start. It
// recognises jump tables and their lengths from the code that reads them,
// classifies every byte that no path reaches as data (strings, fill,
// pointer tables, plain bytes), names the places that code goes to or reads,
// and keeps beside every region the evidence that put it there.
//
// Offsets are offsets in the image (0 is its first byte); addresses are
// base + offset, modulo 2^32, as the instructions see them.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "varodine/hints.h"
#include "varodine/instruction.h"

namespace varodine {

// What a region of the image holds.
enum class RegionKind : std::uint8_t {
  Code,       // instructions reached by flow (or by the weaker evidence named)
  String,     // printable text
  Fill,       // a run of one byte value
  Pointers,   // a table of long addresses into the image
  JumpTable,  // a table read by a dispatch: word offsets, branch or jump instructions, or long code addresses
  Data,       // anything else
};
// "code", "string", "fill", "pointers", "jump table", "data".
std::string_view RegionKindName(RegionKind kind);

// What put a region (or a label) there. The kinds of code evidence are
// listed strongest first, then those of data; Stored, added later, stands
// between Table and Linear in strength.
enum class EvidenceKind : std::uint8_t {
  Entry,        // code: traced from the caller's entry number `detail`
  Vector,       // code: traced from exception vector number `detail` (the long at 4 * detail)
  Table,        // code: traced from entry number `detail` (from 0) of the jump table that starts at offset `from`
  Linear,       // code: the caller's linear range, decoded one instruction after another
  Pointer,      // code: the pointer pass (weaker): an address held at offset `from`, of the PointerKind `detail`
  VectorTable,  // data: the exception vector table
  TableRead,    // a jump table: read by the dispatch at offset `from`, `detail` entries
  Reference,    // data: referred to by the instruction at offset `from`
  Unreached,    // data: no path reached it
  Stored,       // code: an address that the instruction at offset `from` stores into memory, which the
                // instruction at offset `detail` loads back and calls or jumps to
  Hint,         // the user's hint number `detail` of MapOptions::hints (code, data or a table), `from` -1
};

// How the pointer pass found an address (Evidence::detail of a Pointer).
enum class PointerKind : std::int32_t {
  Taken,   // taken by the instruction at `from`: lea, pea, or move.l # of a long immediate
  InData,  // the long at `from`, in data among other longs that point into the image
};

struct Evidence {
  EvidenceKind kind = EvidenceKind::Unreached;
  std::int32_t from = -1;   // the offset named by the kind, or -1
  std::int32_t detail = 0;  // the entry or vector number, the count of table entries
};

// A run of bytes of one kind; the regions of a map cover the image in order,
// without gaps or overlaps.
struct Region {
  std::int32_t start = 0;  // offset of the first byte
  std::int32_t end = 0;    // offset past the last byte
  RegionKind kind = RegionKind::Data;
  Evidence evidence;
  // JumpTable: 2 (word offsets, or bra.s instructions), 4 (long addresses,
  // bra.w or jmp $dddd.w instructions), 6 (jmp $dddddddd.l instructions);
  // Pointers: 4; other kinds: 1.
  std::int32_t entrySize = 1;
  // JumpTable of word offsets: the address that each offset is added to.
  std::uint32_t tableBase = 0;
  // JumpTable: what its entries are.
  enum class TableForm : std::uint8_t { None, WordOffsets, BranchInstructions, LongAddresses };
  TableForm tableForm = TableForm::None;
};

enum class LabelKind : std::uint8_t {
  Vector,  // an exception vector's target: "vec_reset"
  Entry,   // a caller's entry point: "entry_XXXXXX"
  Call,    // a call target: "sub_XXXXXX"
  Jump,    // a branch or jump target (also of a table): "loc_XXXXXX"
  Table,   // a jump table or pointer table: "tbl_XXXXXX"
  String,  // text that code refers to: "str_XXXXXX"
  Data,    // other data that code refers to: "dat_XXXXXX"
};

// Room for the longest name ("vec_privilege_violation", an 8-digit address).
inline constexpr int kMaxLabelLength = 31;

// A name for an address inside the image. Its name is not stored in it:
// CodeMap::LabelName gives it, either the name that a hint gives the place
// or one made from the kind and the address ("sub_0001F0"), whose digits
// are the address in upper-case hexadecimal: six of them below $1000000,
// eight above.
struct Label {
  std::uint32_t address = 0;
  std::int32_t offset = 0;
  LabelKind kind = LabelKind::Data;
  // Vector: the number of the exception vector that the place is the
  // target of (the lowest, if several are), which its made name says.
  std::uint8_t vector = 0;
  // Whether a hint names it (CodeMap::hintedNames holds the name).
  bool hinted = false;
};

// A label's name as a value: the text and its length. view() points into
// it, and must not outlive it.
struct LabelText {
  std::array<char, kMaxLabelLength + 1> text{};  // NUL-terminated
  std::uint8_t length = 0;
  std::string_view view() const { return {text.data(), length}; }
};

// The name that a hint gives a label: `length` characters from `start` of
// CodeMap::hintedNameText.
struct HintedName {
  std::uint32_t address = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

enum class ReferenceKind : std::uint8_t {
  Call,          // bsr, jsr
  Branch,        // a conditional branch or dbcc
  Jump,          // bra, jmp
  Table,         // an entry of a jump table or pointer table
  Read,          // an operand that reads or writes the address
  AddressTaken,  // lea, pea, or an immediate that is the address of code or data
  Vector,        // an exception vector
};

// One cross-reference: the instruction (or table entry, or vector) at offset
// `from` refers to `to`. Targets outside the image are kept too (a call into
// a system ROM), without a label.
struct Reference {
  std::int32_t from = 0;
  std::uint32_t to = 0;
  ReferenceKind kind = ReferenceKind::Read;
};

enum class ConflictKind : std::uint8_t {
  IntoInstruction,  // a path reached the middle of an instruction already traced (or one it traced later)
  InvalidWord,      // a path ran into a word that the processor would not execute as an instruction
  IntoData,         // a path reached bytes already classified as a table or the vector table
  OddTarget,        // a path went to an odd address inside the image
  // A jump table's bound test counts more entries than lie before bytes that
  // stronger evidence holds (code, another table): the table ends there.
  // `offset` is the first entry left out, `from` the dispatch.
  TableCut,
};

// A path that the map did not follow. `offset` is where it went, `from` the
// instruction (or vector, or table entry) whose flow led there.
struct Conflict {
  std::int32_t offset = 0;
  std::int32_t from = -1;
  ConflictKind kind = ConflictKind::InvalidWord;
};

// What a 32-bit value of the image is: an address (written as a label, a
// label plus an offset, or a name of the platform's memory, so that it
// follows an edit) or a number (written as it is). One that the map cannot
// decide is Ambiguous: written as a number, and listed.
enum class ValueType : std::uint8_t { Address, Number, Ambiguous };

// Why a value has its type, the evidence of addresses first.
enum class ValueEvidence : std::uint8_t {
  // Address:
  FlowTarget,      // the target of an absolute jump or call
  MemoryOperand,   // an absolute operand: memory is read or written there
  AddressLoaded,   // loaded into an address register (lea, pea, movea, adda, cmpa)
  Dereferenced,    // moved into a register that the instruction at `from` reads memory through or calls
  PointerCompared, // compared by the instruction at `from` with an address register: the end of what it walks
  PointsAtStart,   // points at the start of an instruction, a string or labelled data, and no use says otherwise
  TableEntry,      // an entry of a table of addresses (pointers, a jump table, the vector table)
  InRecord,        // a long in data among others, `detail` bytes apart, that point at starts in the image
  InObject,        // a long in data that points at the data just around itself (a script's loop, a list's link)
  PlatformMemory,  // the platform's memory outside the image: work RAM, a port, the Z80's memory
  // Number:
  Arithmetic,      // combined in arithmetic, compared, shifted or masked by the instruction at `from`
  PortData,        // written to a port of the platform
  FixedPlace,      // inside the processor's vector table (or the cartridge header), which stays where it is
  NoMemory,        // outside the image, at no memory of the platform
  // Ambiguous:
  NoStart,         // points inside the image, but at no place where code or data starts
  RoundNumber,     // a round number (a multiple of $100) at a start, with no use that decides
  Alone,           // a long in data that points at a start, with no record of pointers beside it
  // Either, as the user's hint number `detail` of MapOptions::hints says:
  Hinted,
};
// "the target of an absolute jump or call", ...
std::string_view ValueEvidenceText(ValueEvidence evidence);
// "address", "number", "ambiguous".
std::string_view ValueTypeName(ValueType type);

// One typed value: a long immediate, an absolute operand (.w or .l) of an
// instruction of the code, or a long in data that may be an address.
struct TypedValue {
  std::int32_t at = 0;            // offset of the value's first byte in the image
  std::int32_t instruction = -1;  // the instruction (or jump table entry) that holds it, or -1 for a long in data
  std::int8_t operand = 0;        // the operand that holds it (0: the first), 0 in data
  std::uint8_t size = 4;          // its bytes: 4, or 2 for an absolute short
  ValueType type = ValueType::Ambiguous;
  ValueEvidence evidence = ValueEvidence::NoStart;
  std::uint32_t value = 0;        // as the processor uses it (an absolute short sign-extended)
  // Address inside the image: the address of the label that names it; the
  // value is that label plus (value - label), which is not 0 where the
  // value points into an instruction.
  std::uint32_t label = 0;
  std::int32_t from = -1;         // the instruction named by the evidence, or -1
  std::int32_t detail = 0;        // InRecord: the distance between the longs
};

// The machine that the image is for, which says what memory lies outside it.
enum class Platform : std::uint8_t {
  Detect,     // a Mega Drive cartridge when "SEGA" stands at $100, else Flat
  Flat,       // nothing known outside the image: an address is one inside it
  MegaDrive,  // the cartridge's header, work RAM, the video chip's and the I/O ports, the Z80's memory
};
// "detect", "flat", "mega drive".
std::string_view PlatformName(Platform platform);

struct MapOptions {
  std::uint32_t base = 0;                 // the address of the image's first byte
  std::vector<std::uint32_t> entries;     // addresses at which code starts
  bool vectors = true;                    // trace from the exception vector table at the image's start
  bool pointerScan = false;               // also take code reached only through pointers (weaker)
  Platform platform = Platform::Detect;
  // The caller's linear range: every instruction from linearStart to
  // linearEnd (0 or less: the image's end) is code, one after another, as the
  // listing decodes it.
  bool linear = false;
  std::int32_t linearStart = 0;
  std::int32_t linearEnd = 0;
  // The user's word over the map's (see varodine/hints.h): entries, code
  // and data, tables of a given length, values that are numbers or
  // addresses, names and comments. Checked against the image first.
  Hints hints;
};

enum class MapStatus : std::uint8_t {
  Ok,
  EntryOutsideImage,  // entries[failedEntry] is not an address inside the image
  EntryOdd,           // entries[failedEntry] is odd
  RangeOutsideImage,  // the linear range does not lie inside the image
  ImageTooLarge,      // 2,147,483,648 bytes or more
  HintsRefused,       // the hints do not fit the image: see CodeMap::hintsError
};
// "no error", "entry outside the image", ...
std::string_view MapStatusText(MapStatus status);

// Whether the image's start was taken as a vector table, and if not, why.
enum class VectorTableUse : std::uint8_t {
  Used,
  TurnedOff,      // the caller turned it off
  TooSmall,       // the image is shorter than the reset vector (8 bytes)
  ResetOdd,       // the long at offset 4 is odd
  ResetOutside,   // the long at offset 4 is not an address inside the image
};
std::string_view VectorTableUseText(VectorTableUse use);

// The exception vector's name ("reset", "bus error", ..., "trap 15"), for
// vectors 0 to 255; "" past the named ones.
std::string_view VectorName(int vector);

struct CodeMap {
  MapStatus status = MapStatus::Ok;
  std::int32_t failedEntry = -1;
  HintsError hintsError;  // HintsRefused: which hint, where, why
  std::uint32_t base = 0;
  std::int32_t imageSize = 0;
  VectorTableUse vectorTable = VectorTableUse::TurnedOff;
  Platform platform = Platform::Flat;     // the platform taken (never Detect)
  std::vector<Region> regions;            // in image order, covering the whole image
  std::vector<std::int32_t> instructions; // the offsets of the instructions called code, ascending
  std::vector<Label> labels;              // ascending by address
  // The names that hints give labels (the labels whose `hinted` is set),
  // ascending by address, their texts one after another in hintedNameText.
  std::vector<HintedName> hintedNames;
  std::string hintedNameText;
  std::vector<Reference> references;      // ascending by `to`, then by `from`
  std::vector<Conflict> conflicts;        // ascending by offset
  // The values of the code's operands (long immediates, absolute operands)
  // and the longs in data that point into the image or at the platform's
  // memory, ascending by `at`. A long in data that points at no memory is
  // a number and is not listed.
  std::vector<TypedValue> values;

  // The region that holds `offset`, or nullptr outside the image.
  const Region* RegionAt(std::int32_t offset) const;
  // The kind of the byte at `offset`; Data outside the image.
  RegionKind KindAt(std::int32_t offset) const;
  // The label of `address`, or nullptr.
  const Label* LabelAt(std::uint32_t address) const;
  // The label's name: the hint's, else the one its kind and address make
  // ("vec_reset", "entry_000000", "sub_0001F0", "loc_", "tbl_", "str_",
  // "dat_").
  LabelText LabelName(const Label& label) const;
  // Whether an instruction that the map calls code starts at `offset`.
  bool IsInstructionStart(std::int32_t offset) const;
  // The first value whose bytes start at `offset` or after, or values.end().
  std::vector<TypedValue>::const_iterator ValuesFrom(std::int32_t offset) const;
};

// Makes the map of the image. No read outside the image; the caller's
// options are refused whole (status set, the map otherwise empty) when an
// entry or the range lies outside the image.
CodeMap MapCode(Image image, const MapOptions& options);

// A line of text that says what the evidence is: "entry 0", "vector 1
// (reset)", "entry 3 of the jump table at $00001234", "the address taken at
// $00000400 (pointer pass)", "the long in data at $00000400 (pointer
// pass)", "the address stored at $00000400 and called at $00000520", "read
// by the dispatch at $000003F0, 12 entries", "not reached". Addresses are
// full ones (base + offset).
std::string EvidenceText(const Evidence& evidence, std::uint32_t base);

}  // namespace varodine
