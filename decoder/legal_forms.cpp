// Which decoded instructions the 68000 executes. The listing decodes some
// words by their bit fields although the processor has no such instruction
// ("jsr d0", "lea.l d0,a0", "tst.l a3"); the table below says, for each
// 68000 instruction, the bit pattern of its instruction word and the
// addressing modes and sizes it allows for its operands, in the categories of
// the Motorola 68000 programmer's reference (data, memory, control,
// alterable and their intersections). A decoded instruction is legal when a
// row matches its word, mnemonic, size and operands, and no whole-word rule
// forbids it.
#include "decoder/legal_forms.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>

#include "text/condition_names.h"

namespace varodine {

namespace {

// A set of operand kinds, one bit per OperandKind.
using OperandSet = std::uint32_t;
static_assert(static_cast<unsigned>(OperandKind::BranchTarget) < 32, "every operand kind has a bit");

template <typename... Kinds>
constexpr OperandSet Of(Kinds... kinds) {
  return ((OperandSet{1} << static_cast<unsigned>(kinds)) | ...);
}

using K = OperandKind;

// The addressing-mode categories. Every effective address first, then the
// reference's categories by what each leaves out.
constexpr OperandSet kAll = Of(K::DataRegister, K::AddressRegister, K::Indirect, K::PostIncrement, K::PreDecrement,
                               K::Displacement, K::Indexed, K::AbsoluteShort, K::AbsoluteLong, K::PcDisplacement,
                               K::PcIndexed, K::Immediate);
constexpr OperandSet kData = kAll & ~Of(K::AddressRegister);
constexpr OperandSet kMemory = kData & ~Of(K::DataRegister);
constexpr OperandSet kControl = Of(K::Indirect, K::Displacement, K::Indexed, K::AbsoluteShort, K::AbsoluteLong,
                                   K::PcDisplacement, K::PcIndexed);
constexpr OperandSet kAlterable = kAll & ~Of(K::PcDisplacement, K::PcIndexed, K::Immediate);
constexpr OperandSet kDataAlterable = kData & kAlterable;
constexpr OperandSet kMemoryAlterable = kMemory & kAlterable;
constexpr OperandSet kControlAlterable = kControl & kAlterable;

// Single kinds, and the operands that instructions name without an
// effective address.
constexpr OperandSet kNone = 0;
constexpr OperandSet kDn = Of(K::DataRegister);
constexpr OperandSet kAn = Of(K::AddressRegister);
constexpr OperandSet kPostIncrement = Of(K::PostIncrement);
constexpr OperandSet kPreDecrement = Of(K::PreDecrement);
constexpr OperandSet kDisplacement = Of(K::Displacement);
constexpr OperandSet kImmediate = Of(K::Immediate);
constexpr OperandSet kQuick = Of(K::Quick);
constexpr OperandSet kRegisterList = Of(K::RegisterList);
constexpr OperandSet kCcr = Of(K::Ccr);
constexpr OperandSet kSr = Of(K::Sr);
constexpr OperandSet kUsp = Of(K::Usp);
constexpr OperandSet kBranchTarget = Of(K::BranchTarget);

// The sizes as the listing's text shows them; the one-size instructions that
// it writes without a suffix (jsr, move sr, btst, ...) are unsized.
using SizeSet = std::uint8_t;
constexpr SizeSet kUnsized = 1;
constexpr SizeSet kB = 2;
constexpr SizeSet kW = 4;
constexpr SizeSet kL = 8;
constexpr SizeSet kWL = kW | kL;
constexpr SizeSet kBWL = kB | kW | kL;

constexpr SizeSet SizeOf(char size) {
  switch (size) {
    case 'b':
      return kB;
    case 'w':
      return kW;
    case 'l':
      return kL;
    default:
      return kUnsized;
  }
}

// One instruction form: the instruction word matches when (word & mask) ==
// match. A mnemonic that ends in "<cc>" is the family of the condition in
// word bits 11-8, named as the listing names it ("b" "eq", "db" "f").
struct LegalForm {
  std::uint16_t match;
  std::uint16_t mask;
  std::string_view mnemonic;
  SizeSet sizes;
  OperandSet first;   // the first operand in the text's order (the source of two)
  OperandSet second;  // the second (the destination), or none
  Operation operation;
};

using O = Operation;

// By opcode line (word bits 15-12), as the reference's opcode map.
constexpr LegalForm kLegalForms[] = {
    // match   mask    mnemonic   sizes     first                      second                     operation
    // Line 0: immediate, bit and movep.
    {0x003C, 0xFFFF, "ori",     kB,       kImmediate,                kCcr,                      O::Ori},
    {0x007C, 0xFFFF, "ori",     kW,       kImmediate,                kSr,                       O::Ori},
    {0x0000, 0xFF00, "ori",     kBWL,     kImmediate,                kDataAlterable,            O::Ori},
    {0x023C, 0xFFFF, "andi",    kB,       kImmediate,                kCcr,                      O::Andi},
    {0x027C, 0xFFFF, "andi",    kW,       kImmediate,                kSr,                       O::Andi},
    {0x0200, 0xFF00, "andi",    kBWL,     kImmediate,                kDataAlterable,            O::Andi},
    {0x0400, 0xFF00, "subi",    kBWL,     kImmediate,                kDataAlterable,            O::Subi},
    {0x0600, 0xFF00, "addi",    kBWL,     kImmediate,                kDataAlterable,            O::Addi},
    {0x0A3C, 0xFFFF, "eori",    kB,       kImmediate,                kCcr,                      O::Eori},
    {0x0A7C, 0xFFFF, "eori",    kW,       kImmediate,                kSr,                       O::Eori},
    {0x0A00, 0xFF00, "eori",    kBWL,     kImmediate,                kDataAlterable,            O::Eori},
    {0x0C00, 0xFF00, "cmpi",    kBWL,     kImmediate,                kDataAlterable,            O::Cmpi},
    {0x0800, 0xFFC0, "btst",    kUnsized, kImmediate,                kData & ~kImmediate,       O::Btst},
    {0x0840, 0xFFC0, "bchg",    kUnsized, kImmediate,                kDataAlterable,            O::Bchg},
    {0x0880, 0xFFC0, "bclr",    kUnsized, kImmediate,                kDataAlterable,            O::Bclr},
    {0x08C0, 0xFFC0, "bset",    kUnsized, kImmediate,                kDataAlterable,            O::Bset},
    {0x0108, 0xF1B8, "movep",   kWL,      kDisplacement,             kDn,                       O::Movep},
    {0x0188, 0xF1B8, "movep",   kWL,      kDn,                       kDisplacement,             O::Movep},
    {0x0100, 0xF1C0, "btst",    kUnsized, kDn,                       kData,                     O::Btst},
    {0x0140, 0xF1C0, "bchg",    kUnsized, kDn,                       kDataAlterable,            O::Bchg},
    {0x0180, 0xF1C0, "bclr",    kUnsized, kDn,                       kDataAlterable,            O::Bclr},
    {0x01C0, 0xF1C0, "bset",    kUnsized, kDn,                       kDataAlterable,            O::Bset},
    // Lines 1 to 3: move by its size field.
    {0x1000, 0xF000, "move",    kB,       kAll,                      kDataAlterable,            O::Move},
    {0x2040, 0xF1C0, "movea",   kL,       kAll,                      kAn,                       O::Movea},
    {0x2000, 0xF000, "move",    kL,       kAll,                      kDataAlterable,            O::Move},
    {0x3040, 0xF1C0, "movea",   kW,       kAll,                      kAn,                       O::Movea},
    {0x3000, 0xF000, "move",    kW,       kAll,                      kDataAlterable,            O::Move},
    // Line 4: miscellaneous.
    {0x40C0, 0xFFC0, "move",    kUnsized, kSr,                       kDataAlterable,            O::Move},
    {0x4000, 0xFF00, "negx",    kBWL,     kDataAlterable,            kNone,                     O::Negx},
    {0x4200, 0xFF00, "clr",     kBWL,     kDataAlterable,            kNone,                     O::Clr},
    {0x44C0, 0xFFC0, "move",    kUnsized, kData,                     kCcr,                      O::Move},
    {0x4400, 0xFF00, "neg",     kBWL,     kDataAlterable,            kNone,                     O::Neg},
    {0x46C0, 0xFFC0, "move",    kUnsized, kData,                     kSr,                       O::Move},
    {0x4600, 0xFF00, "not",     kBWL,     kDataAlterable,            kNone,                     O::Not},
    {0x4800, 0xFFC0, "nbcd",    kB,       kDataAlterable,            kNone,                     O::Nbcd},
    {0x4840, 0xFFF8, "swap",    kW,       kDn,                       kNone,                     O::Swap},
    {0x4840, 0xFFC0, "pea",     kL,       kControl,                  kNone,                     O::Pea},
    {0x4880, 0xFFF8, "ext",     kW,       kDn,                       kNone,                     O::Ext},
    {0x48C0, 0xFFF8, "ext",     kL,       kDn,                       kNone,                     O::Ext},
    {0x4880, 0xFF80, "movem",   kWL,      kRegisterList,             kControlAlterable | kPreDecrement, O::Movem},
    {0x4AC0, 0xFFC0, "tas",     kB,       kDataAlterable,            kNone,                     O::Tas},
    {0x4A00, 0xFF00, "tst",     kBWL,     kDataAlterable,            kNone,                     O::Tst},
    {0x4C80, 0xFF80, "movem",   kWL,      kControl | kPostIncrement, kRegisterList,             O::Movem},
    {0x4AFC, 0xFFFF, "illegal", kUnsized, kNone,                     kNone,                     O::Illegal},
    {0x4E40, 0xFFF0, "trap",    kUnsized, kQuick,                    kNone,                     O::Trap},
    {0x4E50, 0xFFF8, "link",    kUnsized, kAn,                       kImmediate,                O::Link},
    {0x4E58, 0xFFF8, "unlk",    kUnsized, kAn,                       kNone,                     O::Unlk},
    {0x4E60, 0xFFF8, "move",    kL,       kAn,                       kUsp,                      O::Move},
    {0x4E68, 0xFFF8, "move",    kL,       kUsp,                      kAn,                       O::Move},
    {0x4E70, 0xFFFF, "reset",   kUnsized, kNone,                     kNone,                     O::Reset},
    {0x4E71, 0xFFFF, "nop",     kUnsized, kNone,                     kNone,                     O::Nop},
    {0x4E72, 0xFFFF, "stop",    kUnsized, kImmediate,                kNone,                     O::Stop},
    {0x4E73, 0xFFFF, "rte",     kUnsized, kNone,                     kNone,                     O::Rte},
    {0x4E75, 0xFFFF, "rts",     kUnsized, kNone,                     kNone,                     O::Rts},
    {0x4E76, 0xFFFF, "trapv",   kUnsized, kNone,                     kNone,                     O::Trapv},
    {0x4E77, 0xFFFF, "rtr",     kUnsized, kNone,                     kNone,                     O::Rtr},
    {0x4E80, 0xFFC0, "jsr",     kUnsized, kControl,                  kNone,                     O::Jsr},
    {0x4EC0, 0xFFC0, "jmp",     kUnsized, kControl,                  kNone,                     O::Jmp},
    {0x4180, 0xF1C0, "chk",     kW,       kData,                     kDn,                       O::Chk},
    {0x41C0, 0xF1C0, "lea",     kL,       kControl,                  kAn,                       O::Lea},
    // Line 5: addq, subq, scc, dbcc.
    {0x50C8, 0xF0F8, "db<cc>",  kUnsized, kDn,                       kBranchTarget,             O::Dbcc},
    {0x50C0, 0xF0C0, "s<cc>",   kB,       kDataAlterable,            kNone,                     O::Scc},
    {0x5000, 0xF100, "addq",    kBWL,     kQuick,                    kAlterable,                O::Addq},
    {0x5100, 0xF100, "subq",    kBWL,     kQuick,                    kAlterable,                O::Subq},
    // Line 6: branches, with an 8-bit or a 16-bit displacement.
    {0x6000, 0xFF00, "bra",     kB | kW,  kBranchTarget,             kNone,                     O::Bra},
    {0x6100, 0xFF00, "bsr",     kB | kW,  kBranchTarget,             kNone,                     O::Bsr},
    {0x6000, 0xF000, "b<cc>",   kB | kW,  kBranchTarget,             kNone,                     O::Bcc},
    // Line 7: moveq, word bit 8 clear.
    {0x7000, 0xF100, "moveq",   kL,       kQuick,                    kDn,                       O::Moveq},
    // Line 8: or, divu, divs, sbcd.
    {0x80C0, 0xF1C0, "divu",    kW,       kData,                     kDn,                       O::Divu},
    {0x81C0, 0xF1C0, "divs",    kW,       kData,                     kDn,                       O::Divs},
    {0x8100, 0xF1F8, "sbcd",    kB,       kDn,                       kDn,                       O::Sbcd},
    {0x8108, 0xF1F8, "sbcd",    kB,       kPreDecrement,             kPreDecrement,             O::Sbcd},
    {0x8000, 0xF100, "or",      kBWL,     kData,                     kDn,                       O::Or},
    {0x8100, 0xF100, "or",      kBWL,     kDn,                       kMemoryAlterable,          O::Or},
    // Line 9: sub, suba, subx.
    {0x90C0, 0xF0C0, "suba",    kWL,      kAll,                      kAn,                       O::Suba},
    {0x9100, 0xF138, "subx",    kBWL,     kDn,                       kDn,                       O::Subx},
    {0x9108, 0xF138, "subx",    kBWL,     kPreDecrement,             kPreDecrement,             O::Subx},
    {0x9000, 0xF100, "sub",     kBWL,     kAll,                      kDn,                       O::Sub},
    {0x9100, 0xF100, "sub",     kBWL,     kDn,                       kMemoryAlterable,          O::Sub},
    // Line B: cmp, cmpa, cmpm, eor.
    {0xB0C0, 0xF0C0, "cmpa",    kWL,      kAll,                      kAn,                       O::Cmpa},
    {0xB000, 0xF100, "cmp",     kBWL,     kAll,                      kDn,                       O::Cmp},
    {0xB108, 0xF138, "cmpm",    kBWL,     kPostIncrement,            kPostIncrement,            O::Cmpm},
    {0xB100, 0xF100, "eor",     kBWL,     kDn,                       kDataAlterable,            O::Eor},
    // Line C: and, mulu, muls, abcd, exg.
    {0xC0C0, 0xF1C0, "mulu",    kW,       kData,                     kDn,                       O::Mulu},
    {0xC1C0, 0xF1C0, "muls",    kW,       kData,                     kDn,                       O::Muls},
    {0xC100, 0xF1F8, "abcd",    kB,       kDn,                       kDn,                       O::Abcd},
    {0xC108, 0xF1F8, "abcd",    kB,       kPreDecrement,             kPreDecrement,             O::Abcd},
    {0xC140, 0xF1F8, "exg",     kL,       kDn,                       kDn,                       O::Exg},
    {0xC148, 0xF1F8, "exg",     kL,       kAn,                       kAn,                       O::Exg},
    {0xC188, 0xF1F8, "exg",     kL,       kDn,                       kAn,                       O::Exg},
    {0xC000, 0xF100, "and",     kBWL,     kData,                     kDn,                       O::And},
    {0xC100, 0xF100, "and",     kBWL,     kDn,                       kMemoryAlterable,          O::And},
    // Line D: add, adda, addx.
    {0xD0C0, 0xF0C0, "adda",    kWL,      kAll,                      kAn,                       O::Adda},
    {0xD100, 0xF138, "addx",    kBWL,     kDn,                       kDn,                       O::Addx},
    {0xD108, 0xF138, "addx",    kBWL,     kPreDecrement,             kPreDecrement,             O::Addx},
    {0xD000, 0xF100, "add",     kBWL,     kAll,                      kDn,                       O::Add},
    {0xD100, 0xF100, "add",     kBWL,     kDn,                       kMemoryAlterable,          O::Add},
    // Line E: shifts and rotates of a word in memory (word bit 11 clear),
    // and of a data register by a quick count or a data register.
    {0xE0C0, 0xFFC0, "asr",     kW,       kMemoryAlterable,          kNone,                     O::Asr},
    {0xE1C0, 0xFFC0, "asl",     kW,       kMemoryAlterable,          kNone,                     O::Asl},
    {0xE2C0, 0xFFC0, "lsr",     kW,       kMemoryAlterable,          kNone,                     O::Lsr},
    {0xE3C0, 0xFFC0, "lsl",     kW,       kMemoryAlterable,          kNone,                     O::Lsl},
    {0xE4C0, 0xFFC0, "roxr",    kW,       kMemoryAlterable,          kNone,                     O::Roxr},
    {0xE5C0, 0xFFC0, "roxl",    kW,       kMemoryAlterable,          kNone,                     O::Roxl},
    {0xE6C0, 0xFFC0, "ror",     kW,       kMemoryAlterable,          kNone,                     O::Ror},
    {0xE7C0, 0xFFC0, "rol",     kW,       kMemoryAlterable,          kNone,                     O::Rol},
    {0xE000, 0xF118, "asr",     kBWL,     kQuick | kDn,              kDn,                       O::Asr},
    {0xE100, 0xF118, "asl",     kBWL,     kQuick | kDn,              kDn,                       O::Asl},
    {0xE008, 0xF118, "lsr",     kBWL,     kQuick | kDn,              kDn,                       O::Lsr},
    {0xE108, 0xF118, "lsl",     kBWL,     kQuick | kDn,              kDn,                       O::Lsl},
    {0xE010, 0xF118, "roxr",    kBWL,     kQuick | kDn,              kDn,                       O::Roxr},
    {0xE110, 0xF118, "roxl",    kBWL,     kQuick | kDn,              kDn,                       O::Roxl},
    {0xE018, 0xF118, "ror",     kBWL,     kQuick | kDn,              kDn,                       O::Ror},
    {0xE118, 0xF118, "rol",     kBWL,     kQuick | kDn,              kDn,                       O::Rol},
    // Lines A and F have no rows: every word of them is an emulator trap.
};

constexpr std::size_t kFormCount = std::size(kLegalForms);

constexpr std::string_view kConditionFamily = "<cc>";

// A mnemonic of up to eight characters as one number: its characters in the
// bytes of the number in memory order, zeros behind them, so that a decoded
// mnemonic is compared with a row's in one step.
using PackedName = std::uint64_t;
constexpr std::size_t kPackedNameRoom = sizeof(PackedName);

// The number whose bytes in memory are `bytes`, in their order.
constexpr PackedName InMemoryOrder(const std::array<unsigned char, kPackedNameRoom>& bytes) {
  static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
  PackedName packed = 0;
  for (std::size_t k = 0; k < kPackedNameRoom; ++k) {
    const std::size_t place = std::endian::native == std::endian::little ? k : kPackedNameRoom - 1 - k;
    packed |= PackedName{bytes[k]} << (8 * place);
  }
  return packed;
}

constexpr PackedName PackName(std::string_view head, std::string_view tail = {}) {
  std::array<unsigned char, kPackedNameRoom> bytes{};
  for (std::size_t k = 0; k < head.size() + tail.size() && k < kPackedNameRoom; ++k) {
    bytes[k] = static_cast<unsigned char>(k < head.size() ? head[k] : tail[k - head.size()]);
  }
  return InMemoryOrder(bytes);
}

// The row's mnemonic for a word of first byte `first`: a condition family
// named by the condition of first byte bits 3-0.
constexpr PackedName RowName(const LegalForm& form, unsigned first) {
  if (!form.mnemonic.ends_with(kConditionFamily)) return PackName(form.mnemonic);
  return PackName(form.mnemonic.substr(0, form.mnemonic.size() - kConditionFamily.size()),
                  ConditionNames[first & 0x0F]);
}

// Masks that keep the first n bytes of a packed name.
constexpr std::array<PackedName, kPackedNameRoom + 1> NameMasks() {
  std::array<PackedName, kPackedNameRoom + 1> masks{};
  for (std::size_t n = 0; n <= kPackedNameRoom; ++n) {
    std::array<unsigned char, kPackedNameRoom> bytes{};
    for (std::size_t k = 0; k < n; ++k) bytes[k] = 0xFF;
    masks[n] = InMemoryOrder(bytes);
  }
  return masks;
}
constexpr std::array<PackedName, kPackedNameRoom + 1> kNameMasks = NameMasks();

// The decoded mnemonic, packed; 0 (no row's name) for one too long to pack.
PackedName DecodedName(const Instruction& instruction) {
  static_assert(kPackedNameRoom <= std::tuple_size_v<decltype(instruction.textBuffer)>);
  const auto length = static_cast<std::size_t>(instruction.mnemonicLength);
  if (length > kPackedNameRoom) return 0;
  PackedName name = 0;
  std::memcpy(&name, instruction.textBuffer.data(), kPackedNameRoom);
  return name & kNameMasks[length];
}

// The rows that can match a word of each first byte, in table order: those
// whose match and mask agree with the byte (at most 14 of them, for 4E), each
// with what the rest of the word and the decoded instruction must meet, so
// that a word is tried against a few rows only. Derived from the table.
constexpr bool CanMatchFirstByte(const LegalForm& form, unsigned first) {
  return ((first << 8) & form.mask & 0xFF00) == (form.match & 0xFF00);
}

struct Candidate {
  PackedName name = 0;            // the row's mnemonic for this first byte
  std::uint8_t secondMask = 0;    // the low byte of the row's mask
  std::uint8_t secondMatch = 0;   // and of its match
  std::uint8_t row = 0;
  std::uint8_t operandCount = 0;  // the row's operands that are not none
};

constexpr std::size_t CandidateCount() {
  std::size_t count = 0;
  for (unsigned first = 0; first < 256; ++first) {
    for (const LegalForm& form : kLegalForms) count += CanMatchFirstByte(form, first) ? 1 : 0;
  }
  return count;
}

struct RowsByFirstByte {
  std::array<std::uint16_t, 257> begin{};  // rows[begin[b]] to rows[begin[b + 1]] for first byte b
  std::array<Candidate, CandidateCount()> rows{};
};

constexpr RowsByFirstByte IndexRowsByFirstByte() {
  RowsByFirstByte index;
  std::size_t next = 0;
  for (unsigned first = 0; first < 256; ++first) {
    index.begin[first] = static_cast<std::uint16_t>(next);
    for (std::size_t k = 0; k < kFormCount; ++k) {
      const LegalForm& form = kLegalForms[k];
      if (!CanMatchFirstByte(form, first)) continue;
      index.rows[next++] = {RowName(form, first), static_cast<std::uint8_t>(form.mask),
                            static_cast<std::uint8_t>(form.match), static_cast<std::uint8_t>(k),
                            static_cast<std::uint8_t>((form.first != kNone) + (form.second != kNone))};
    }
  }
  index.begin[256] = static_cast<std::uint16_t>(next);
  return index;
}

constexpr bool RowsWellFormed() {
  for (const LegalForm& form : kLegalForms) {
    if ((form.match & ~form.mask) != 0 || form.mnemonic.empty()) return false;
    if (form.first == kNone && form.second != kNone) return false;
    const std::size_t family = form.mnemonic.ends_with(kConditionFamily) ? kConditionFamily.size() : 0;
    if (form.mnemonic.size() - family + (family ? 2 : 0) > kPackedNameRoom) return false;
  }
  return true;
}
static_assert(RowsWellFormed(), "every row's match lies within its mask, its mnemonic packs, its operands lead");
static_assert(kFormCount < 256, "row indexes fit in a byte");

constexpr RowsByFirstByte kRowsByFirstByte = IndexRowsByFirstByte();

bool OperandFits(OperandSet allowed, const Operand& operand) {
  return (allowed & Of(operand.kind)) != 0;
}

bool Fits(const Candidate& candidate, const Instruction& instruction, PackedName name) {
  const LegalForm& form = kLegalForms[candidate.row];
  if (instruction.operandCount != candidate.operandCount) return false;
  if ((form.sizes & SizeOf(instruction.size)) == 0) return false;
  if (candidate.operandCount >= 1 && !OperandFits(form.first, instruction.operandList[0])) return false;
  if (candidate.operandCount == 2 && !OperandFits(form.second, instruction.operandList[1])) return false;
  return name == candidate.name;
}

// The whole-word rules, before the table.

// Line 0's immediate and static bit instructions (word bit 8 clear) with mode
// field 001 name an address register, which none of them allows; the listing
// shows those words with another operand (a displacement or a data register).
bool LineZeroAddressRegisterMode(std::uint16_t word) {
  return (word & 0xF100) == 0x0000 && (word & 0x0038) == 0x0008;
}

// No instruction has an address register as a byte operand (movea.b, addq.b
// to an address register, a byte add, sub or cmp from one).
bool ByteAddressRegister(const Instruction& instruction) {
  if (instruction.size != 'b') return false;
  for (const Operand& operand : instruction.operands()) {
    if (operand.kind == OperandKind::AddressRegister) return true;
  }
  return false;
}

}  // namespace

Operation LegalOperation(const Instruction& instruction) {
  // An invalid word (lines A and F among them) traps; an instruction that
  // runs past the end of the image is not this instruction but whatever lies
  // behind the image.
  if (!instruction.valid || instruction.bytesInImage < instruction.length) return Operation::None;
  const auto word = static_cast<std::uint16_t>(instruction.bytes[0] << 8 | instruction.bytes[1]);
  if (LineZeroAddressRegisterMode(word) || ByteAddressRegister(instruction)) return Operation::None;

  const unsigned first = instruction.bytes[0];
  const unsigned second = instruction.bytes[1];
  const PackedName name = DecodedName(instruction);
  for (std::size_t k = kRowsByFirstByte.begin[first]; k < kRowsByFirstByte.begin[first + 1]; ++k) {
    const Candidate& candidate = kRowsByFirstByte.rows[k];
    if ((second & candidate.secondMask) != candidate.secondMatch) continue;
    if (Fits(candidate, instruction, name)) return kLegalForms[candidate.row].operation;
  }
  return Operation::None;
}

}  // namespace varodine
