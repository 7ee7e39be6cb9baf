// varodine::Decode through the public header alone: the structure agrees with
// the listing text of every 16-bit word, and the cases that other 68000
// decoders have got wrong.
#include <gtest/gtest.h>

#include <varodine/varodine.h>

#include "tests/support/every_word.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using varodine::Flow;
using varodine::Instruction;
using varodine::Operand;
using varodine::OperandKind;

// ---------------------------------------------------------------- reading the text

std::optional<std::uint32_t> Hex(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// The operand texts: what follows the first blank, split at the commas
// outside parentheses; none when nothing follows it.
std::vector<std::string_view> OperandTexts(std::string_view text) {
  std::vector<std::string_view> pieces;
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank + 1 == text.size()) return pieces;
  const std::string_view rest = text.substr(blank + 1);
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '(') ++depth;
    if (rest[i] == ')') --depth;
    if (rest[i] == ',' && depth == 0) {
      pieces.push_back(rest.substr(from, i - from));
      from = i + 1;
    }
  }
  pieces.push_back(rest.substr(from));
  return pieces;
}

// Which flow each mnemonic has; every other mnemonic has none.
Flow FlowOf(std::string_view mnemonic) {
  static const std::set<std::string_view> kConditionalBranches = {"bhi", "bls", "bcc", "bcs", "bne", "beq", "bvc",
                                                                  "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble"};
  if (mnemonic == "bra" || mnemonic == "jmp") return Flow::Jump;
  if (kConditionalBranches.count(mnemonic) || (mnemonic.size() >= 3 && mnemonic.substr(0, 2) == "db")) {
    return Flow::Branch;
  }
  if (mnemonic == "bsr" || mnemonic == "jsr") return Flow::Call;
  if (mnemonic == "rts" || mnemonic == "rte" || mnemonic == "rtr") return Flow::Return;
  if (mnemonic == "trap" || mnemonic == "trapv" || mnemonic == "chk" || mnemonic == "illegal") return Flow::Trap;
  return Flow::None;
}

bool QuickMnemonic(std::string_view mnemonic) {
  static const std::set<std::string_view> kQuick = {"addq", "subq", "moveq", "asl",  "asr",  "lsl",
                                                    "lsr",  "rol",  "ror",   "roxl", "roxr", "trap"};
  return kQuick.count(mnemonic) != 0;
}

// Register names of a movem list ("d0/d1/a7", or empty) as the set of the
// structure: bit 0 = d0 ... bit 15 = a7.
std::optional<std::uint16_t> RegisterSet(std::string_view list) {
  std::uint16_t set = 0;
  while (!list.empty()) {
    if (list.size() < 2 || (list[0] != 'd' && list[0] != 'a') || list[1] < '0' || list[1] > '7') return std::nullopt;
    set = static_cast<std::uint16_t>(set | 1u << ((list[0] == 'a' ? 8 : 0) + (list[1] - '0')));
    list.remove_prefix(list.size() > 2 && list[2] == '/' ? 3 : 2);
  }
  return set;
}

// The index register of an index operand's text ("a3.l"), behind its comma.
bool IndexMatches(std::string_view index, const Operand& operand) {
  return index.size() == 4 && index[0] == (operand.index.address ? 'a' : 'd') &&
         index[1] == '0' + operand.index.reg && index[2] == '.' && index[3] == operand.index.size;
}

// Whether `operand` is the one that `text` shows: its kind and every number;
// empty when it is, else what differs. `position` is the operand's place:
// movem's register list is at `listAt`; a quick number is the first of two
// operands (a memory shift's one operand is an effective address).
std::string OperandMismatch(std::string_view text, const Operand& operand, const Instruction& instruction,
                            std::uint32_t base, std::size_t position, std::optional<std::size_t> listAt) {
  const auto kindIs = [&](OperandKind kind) { return operand.kind == kind; };
  const auto registerAt = [&](std::size_t at) { return text[at] - '0' == operand.reg; };
  // A pc-relative target as the text shows it: its low 16 bits counted from
  // the image's start, and the displacement counted from the operand's own
  // extension word, which lies inside the instruction.
  const auto pcTargetMatches = [&](std::string_view digits, std::int64_t lowest, std::int64_t highest) {
    const std::uint32_t relative = operand.address - base;
    const std::int64_t from = static_cast<std::int32_t>(relative - static_cast<std::uint32_t>(operand.displacement));
    return Hex(digits) == (relative & 0xFFFF) && from >= lowest && from <= highest && from % 2 == 0;
  };
  const std::int64_t offset = instruction.offset;
  const std::int64_t lastWord = offset + instruction.length - 2;

  if (position == listAt) {
    return kindIs(OperandKind::RegisterList) && RegisterSet(text) == operand.registers ? "" : "register list";
  }
  if (text == "ccr") return kindIs(OperandKind::Ccr) ? "" : "ccr";
  if (text == "sr") return kindIs(OperandKind::Sr) ? "" : "sr";
  if (text == "usp") return kindIs(OperandKind::Usp) ? "" : "usp";
  if (text.size() == 2 && text[0] == 'd') return kindIs(OperandKind::DataRegister) && registerAt(1) ? "" : "dN";
  if (text.size() == 2 && text[0] == 'a') return kindIs(OperandKind::AddressRegister) && registerAt(1) ? "" : "aN";
  if (text.size() == 4 && text[0] == '(') return kindIs(OperandKind::Indirect) && registerAt(2) ? "" : "(aN)";
  if (text.size() == 5 && text[0] == '(') return kindIs(OperandKind::PostIncrement) && registerAt(2) ? "" : "(aN)+";
  if (text.size() == 5 && text[0] == '-') return kindIs(OperandKind::PreDecrement) && registerAt(3) ? "" : "-(aN)";
  if (text.substr(0, 2) == "#$") {
    const bool quick = position == 0 && instruction.operandCount == 2 && QuickMnemonic(instruction.mnemonic());
    const OperandKind kind = quick ? OperandKind::Quick : OperandKind::Immediate;
    const std::uint32_t value = text.size() == 2 ? 0 : Hex(text.substr(2)).value_or(0xDEADBEEF);
    return kindIs(kind) && operand.value == value ? "" : "immediate";
  }
  if (text[0] == '#') {  // the trap vector, in decimal
    return kindIs(OperandKind::Quick) && std::to_string(operand.value) == text.substr(1) ? "" : "trap vector";
  }
  if (text[0] != '$') return "unknown operand text";
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) {
    const std::string_view digits = text.substr(1, text.size() - (text.back() == 'w' || text.back() == 'l' ? 3 : 1));
    if (text.size() == 7 && text.substr(5) == ".w") {
      const auto word = static_cast<std::int16_t>(Hex(digits).value_or(0));
      return kindIs(OperandKind::AbsoluteShort) && operand.value == static_cast<std::uint16_t>(word) &&
                     operand.address == static_cast<std::uint32_t>(std::int32_t{word})
                 ? ""
                 : "absolute short";
    }
    if (text.size() == 11 && text.substr(9) == ".l") {
      return kindIs(OperandKind::AbsoluteLong) && Hex(digits) == operand.value && operand.address == operand.value
                 ? ""
                 : "absolute long";
    }
    // A branch target: the displacement is counted from the word behind the
    // instruction word.
    return kindIs(OperandKind::BranchTarget) && pcTargetMatches(digits, offset + 2, offset + 2) ? "" : "branch target";
  }
  const std::string_view digits = text.substr(1, open - 1);
  const std::string_view inner = text.substr(open + 1, text.size() - open - 2);
  if (inner == "pc") {
    return kindIs(OperandKind::PcDisplacement) && digits.size() == 4 &&
                   pcTargetMatches(digits, offset + 2, lastWord)
               ? ""
               : "pc displacement";
  }
  if (inner.substr(0, 3) == "pc,") {
    return kindIs(OperandKind::PcIndexed) && digits.size() == 4 && operand.displacement >= -128 &&
                   operand.displacement <= 127 && pcTargetMatches(digits, offset + 2, lastWord) &&
                   IndexMatches(inner.substr(3), operand)
               ? ""
               : "pc index";
  }
  if (inner.size() == 2) {
    return kindIs(OperandKind::Displacement) && registerAt(open + 2) &&
                   operand.displacement == static_cast<std::int16_t>(Hex(digits).value_or(0)) && digits.size() == 4
               ? ""
               : "displacement";
  }
  return kindIs(OperandKind::Indexed) && registerAt(open + 2) && digits.size() == 2 &&
                 operand.displacement == static_cast<std::int8_t>(Hex(digits).value_or(0)) &&
                 inner[2] == ',' && IndexMatches(inner.substr(3), operand)
             ? ""
             : "index";
}

// ---------------------------------------------------------------- the whole check

// Everything that Decode says of the instruction at offset 0 of `image`,
// against the listing line of the same bytes; empty when all agree.
std::string Mismatch(const std::vector<std::uint8_t>& image, std::uint32_t base) {
  std::int32_t cursor = 0;
  const std::string line = varodine::DecodeInstruction(image, cursor);
  const Instruction instruction = varodine::Decode(image, 0, base);
  const bool invalid = line.find("\t; Invalid Opcode") != std::string::npos;
  const std::string_view text = instruction.text();

  if (line.substr(0, line.find('\t')) != text) return "text";
  if (instruction.length != cursor) return "length";
  if (instruction.valid == invalid || instruction.offset != 0 || instruction.address != base) return "valid or address";
  const std::string_view name = text.substr(0, std::min(text.find(' '), text.size()));
  const std::size_t dot = name.find('.');
  if (instruction.mnemonic() != name.substr(0, dot)) return "mnemonic";
  if (instruction.size != (dot == std::string_view::npos ? '\0' : name[dot + 1])) return "size";
  for (std::size_t k = 0; k < instruction.bytes.size(); ++k) {
    const std::uint8_t expected = k < static_cast<std::size_t>(instruction.length) && k < image.size() ? image[k] : 0;
    if (instruction.bytes[k] != expected) return "bytes";
  }
  if (instruction.bytesInImage != std::min<std::int32_t>(instruction.length, static_cast<std::int32_t>(image.size()))) {
    return "bytes in image";
  }
  if (invalid) return instruction.operandCount == 0 && instruction.flow == Flow::None ? "" : "invalid word's data";

  const std::vector<std::string_view> pieces = OperandTexts(text);
  if (pieces.size() != instruction.operands().size()) return "operand count";
  // movem's list is first from registers to memory (word bit 10 clear).
  std::optional<std::size_t> listAt;
  if (instruction.mnemonic() == "movem") listAt = (image[0] & 0x04) == 0 ? 0 : 1;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string problem = OperandMismatch(pieces[i], instruction.operands()[i], instruction, base, i, listAt);
    if (!problem.empty()) return "operand " + std::to_string(i) + ": " + problem;
  }

  if (instruction.flow != FlowOf(instruction.mnemonic())) return "flow";
  std::optional<std::uint32_t> target;
  const bool transfer = instruction.flow == Flow::Jump || instruction.flow == Flow::Branch || instruction.flow == Flow::Call;
  for (const Operand& operand : instruction.operands()) {
    const OperandKind kind = operand.kind;
    const bool pc = kind == OperandKind::PcDisplacement || kind == OperandKind::BranchTarget;
    const bool absolute = kind == OperandKind::AbsoluteShort || kind == OperandKind::AbsoluteLong;
    if (!target && (pc || (transfer && absolute) || (!transfer && kind == OperandKind::PcIndexed))) {
      target = operand.address;
    }
  }
  return instruction.target == target ? "" : "target";
}

// Loaded at an operating system's address, and just below the top of the
// address space, where targets wrap round.
constexpr std::array<std::uint32_t, 2> kBases = {0x00FC0000, 0xFFFFFFF8};

TEST(Instruction, AgreesWithTheListingForEveryWord) {
  for (const std::uint32_t base : kBases) {
    varodine::ForEveryWordAndPattern([&](const std::vector<std::uint8_t>& image, int word) {
      const std::string problem = Mismatch(image, base);
      if (problem.empty()) return true;
      std::int32_t cursor = 0;
      ADD_FAILURE() << std::hex << "word " << word << " before " << int{image[2]} << " at base " << base << ": "
                    << problem << " (" << varodine::Decode(image, 0, base).text() << " / "
                    << varodine::DecodeInstruction(image, cursor) << ")";
      return false;
    });
  }
}

// Words near the image's end: the bytes past it read as zero, as the listing
// reads them, and bytesInImage says how many there were.
TEST(Instruction, AgreesWithTheListingWhereTheImageEnds) {
  std::vector<std::uint8_t> image(2);
  for (int word = 0; word <= 0xFFFF; ++word) {
    image[0] = static_cast<std::uint8_t>(word >> 8);
    image[1] = static_cast<std::uint8_t>(word);
    const std::string problem = Mismatch(image, 0);
    ASSERT_EQ(problem, "") << std::hex << "word " << word;
  }
  const std::vector<std::uint8_t> cut = {0x20, 0x3C, 0x12, 0x34};  // move.l #$1234xxxx,d0
  const Instruction instruction = varodine::Decode(cut, 0);
  EXPECT_EQ(instruction.text(), "move.l #$12340000,d0");
  EXPECT_EQ(instruction.length, 6);
  EXPECT_EQ(instruction.bytesInImage, 4);
  EXPECT_EQ(instruction.operands()[0].value, 0x12340000u);
}

// ---------------------------------------------------------------- cases by hand

struct OperandRow {
  OperandKind kind;
  int reg = 0;
  std::int32_t displacement = 0;
  std::uint32_t value = 0;
  std::uint32_t address = 0;
  std::uint16_t registers = 0;
};

struct Case {
  std::vector<std::uint8_t> bytes;
  std::int32_t offset;
  std::uint32_t base;
  std::string text;
  std::int32_t length;
  Flow flow;
  std::optional<std::uint32_t> target;
  std::vector<OperandRow> operands;
};

void ExpectCase(const Case& row) {
  SCOPED_TRACE(row.text);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(row.offset), 0);
  image.insert(image.end(), row.bytes.begin(), row.bytes.end());
  const Instruction instruction = varodine::Decode(image, row.offset, row.base);
  EXPECT_EQ(instruction.text(), row.text);
  EXPECT_EQ(instruction.length, row.length);
  EXPECT_EQ(instruction.flow, row.flow);
  EXPECT_EQ(instruction.target, row.target);
  ASSERT_EQ(instruction.operands().size(), row.operands.size());
  for (std::size_t i = 0; i < row.operands.size(); ++i) {
    const Operand& got = instruction.operands()[i];
    const OperandRow& want = row.operands[i];
    EXPECT_EQ(got.kind, want.kind) << "operand " << i;
    EXPECT_EQ(got.reg, want.reg) << "operand " << i;
    EXPECT_EQ(got.displacement, want.displacement) << "operand " << i;
    EXPECT_EQ(got.value, want.value) << "operand " << i;
    EXPECT_EQ(got.address, want.address) << "operand " << i;
    EXPECT_EQ(got.registers, want.registers) << "operand " << i;
  }
}

using K = OperandKind;

// The faults of other 68000 decoders, each a row: a pc-relative operand
// behind another extension word is counted from its own word; the register
// set means the same registers in every movem mode; a byte branch of $FF is a
// branch of -1; displacements are signed, targets whole addresses.
TEST(Instruction, CasesThatOtherDecodersGetWrong) {
  const std::vector<Case> cases = {
      // btst #$03,$0010(pc) at 0x20: the displacement word is at 0x24.
      {{0x08, 0x3A, 0x00, 0x03, 0x00, 0x10}, 0x20, 0x10000, "btst #$03,$0034(pc)", 6, Flow::None, 0x10034,
       {{K::Immediate, 0, 0, 0x03}, {K::PcDisplacement, 0, 0x10, 0, 0x10034}}},
      // movem.l $0010(pc),d0/a7: the mask word first, then the displacement word at 4.
      {{0x4C, 0xFA, 0x80, 0x01, 0x00, 0x10}, 0, 0, "movem.l $0014(pc),a7/d0", 6, Flow::None, 0x14,
       {{K::PcDisplacement, 0, 0x10, 0, 0x14}, {K::RegisterList, 0, 0, 0, 0, 0x8001}}},
      // movem.l d0/a7,-(a7): the predecrement mask 0x8001 (bit 15 = d0, bit 0 = a7) is turned round.
      {{0x48, 0xE7, 0x80, 0x01}, 0, 0, "movem.l d0/a7,-(a7)", 4, Flow::None, std::nullopt,
       {{K::RegisterList, 0, 0, 0, 0, 0x8001}, {K::PreDecrement, 7}}},
      {{0x48, 0xE7, 0xC0, 0x80}, 0, 0, "movem.l d0/d1/a0,-(a7)", 4, Flow::None, std::nullopt,
       {{K::RegisterList, 0, 0, 0, 0, 0x0103}, {K::PreDecrement, 7}}},
      // bra.b with displacement $FF: a byte branch of -1, to an odd address.
      {{0x60, 0xFF}, 0x100, 0x00FC0000, "bra.b $0101", 2, Flow::Jump, 0x00FC0101,
       {{K::BranchTarget, 0, -1, 0, 0x00FC0101}}},
      // bsr.w backwards over address 0 wraps round the 32-bit address space.
      {{0x61, 0x00, 0xFF, 0xF0}, 0, 0, "bsr.w $FFF2", 4, Flow::Call, 0xFFFFFFF2,
       {{K::BranchTarget, 0, -16, 0, 0xFFFFFFF2}}},
      // Negative displacements are signed in the structure, raw in the text.
      {{0x30, 0x30, 0x98, 0xFC}, 0, 0, "move.w $FC(a0,a1.l),d0", 4, Flow::None, std::nullopt,
       {{K::Indexed, 0, -4}, {K::DataRegister, 0}}},
      {{0x20, 0x2E, 0xFF, 0xF8}, 0, 0, "move.l $FFF8(a6),d0", 4, Flow::None, std::nullopt,
       {{K::Displacement, 6, -8}, {K::DataRegister, 0}}},
      // jmp through a table indexed by a register: the destination is not known.
      {{0x4E, 0xFB, 0x00, 0x06}, 0, 0x400, "jmp $0008(pc,d0.w)", 4, Flow::Jump, std::nullopt,
       {{K::PcIndexed, 0, 6, 0, 0x408}}},
      // lea of such a table: the table's address.
      {{0x41, 0xFB, 0x00, 0x06}, 0, 0x400, "lea.l $0008(pc,d0.w),a0", 4, Flow::None, 0x408,
       {{K::PcIndexed, 0, 6, 0, 0x408}, {K::AddressRegister, 0}}},
      // An absolute short address is sign-extended; jsr goes there.
      {{0x4E, 0xB8, 0x80, 0x00}, 0, 0x1000, "jsr $8000.w", 4, Flow::Call, 0xFFFF8000,
       {{K::AbsoluteShort, 0, 0, 0x8000, 0xFFFF8000}}},
      {{0x4E, 0xF9, 0x00, 0xFC, 0x00, 0x20}, 0, 0, "jmp $00FC0020.l", 6, Flow::Jump, 0x00FC0020,
       {{K::AbsoluteLong, 0, 0, 0x00FC0020, 0x00FC0020}}},
      // dbf d3,$0000 at 0x10: a counter register and a branch target.
      {{0x51, 0xCB, 0xFF, 0xEE}, 0x10, 0, "dbf d3,$0000", 4, Flow::Branch, 0,
       {{K::DataRegister, 3}, {K::BranchTarget, 0, -18, 0, 0}}},
      // Quick numbers of the instruction word, raw as the text shows them.
      {{0x70, 0xFF}, 0, 0, "moveq.l #$FF,d0", 2, Flow::None, std::nullopt, {{K::Quick, 0, 0, 0xFF}, {K::DataRegister, 0}}},
      {{0x51, 0x48}, 0, 0, "subq.w #$8,a0", 2, Flow::None, std::nullopt, {{K::Quick, 0, 0, 8}, {K::AddressRegister, 0}}},
      {{0x4E, 0x4F}, 0, 0, "trap #15", 2, Flow::Trap, std::nullopt, {{K::Quick, 0, 0, 15}}},
      // move to ccr: the byte it moves; usp.
      {{0x44, 0xFC, 0x12, 0x34}, 0, 0, "move #$34,ccr", 4, Flow::None, std::nullopt, {{K::Immediate, 0, 0, 0x34}, {K::Ccr}}},
      {{0x4E, 0x6D}, 0, 0, "move.l usp,a5", 2, Flow::None, std::nullopt, {{K::Usp}, {K::AddressRegister, 5}}},
      {{0x4E, 0x75}, 0, 0, "rts", 2, Flow::Return, std::nullopt, {}},
      {{0xA0, 0x00}, 0, 0, "dc.w $A000", 2, Flow::None, std::nullopt, {}},
      // A failed operand (mode 7, register 5) makes the whole word invalid.
      {{0x30, 0x3D, 0x12, 0x34}, 0, 0, "dc.w $303D", 2, Flow::None, std::nullopt, {}},
  };
  for (const Case& row : cases) ExpectCase(row);
  EXPECT_FALSE(varodine::Decode(std::vector<std::uint8_t>{0xA0, 0x00}, 0).valid);
  EXPECT_FALSE(varodine::Decode(std::vector<std::uint8_t>{0x30, 0x3D}, 0).valid);
  EXPECT_TRUE(varodine::Decode(std::vector<std::uint8_t>{0x4E, 0x75}, 0).valid);
}

TEST(Instruction, IndexRegisterAndSize) {
  const Instruction instruction = varodine::Decode(std::vector<std::uint8_t>{0x30, 0x30, 0x98, 0xFC}, 0);
  ASSERT_EQ(instruction.operandCount, 2);
  EXPECT_TRUE(instruction.operands()[0].index.address);
  EXPECT_EQ(instruction.operands()[0].index.reg, 1);
  EXPECT_EQ(instruction.operands()[0].index.size, 'l');
}

// One row per mnemonic that has a flow class.
TEST(Instruction, FlowClasses) {
  struct FlowRow {
    std::vector<std::uint8_t> bytes;
    std::string_view mnemonic;
    Flow flow;
  };
  std::vector<FlowRow> rows = {
      {{0x60, 0x02}, "bra", Flow::Jump},          {{0x4E, 0xD0}, "jmp", Flow::Jump},
      {{0x61, 0x02}, "bsr", Flow::Call},          {{0x4E, 0x90}, "jsr", Flow::Call},
      {{0x4E, 0x75}, "rts", Flow::Return},        {{0x4E, 0x73}, "rte", Flow::Return},
      {{0x4E, 0x77}, "rtr", Flow::Return},        {{0x4E, 0x40}, "trap", Flow::Trap},
      {{0x4E, 0x76}, "trapv", Flow::Trap},        {{0x41, 0x80}, "chk", Flow::Trap},
      {{0x4A, 0xFC}, "illegal", Flow::Trap},      {{0x4E, 0x71}, "nop", Flow::None},
      {{0x50, 0xC0}, "st", Flow::None},           {{0x4E, 0x72, 0x27, 0x00}, "stop", Flow::None},
  };
  const std::array<std::string_view, 16> conditions = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                                       "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
  std::vector<std::string> names;
  names.reserve(32);
  for (int condition = 0; condition < 16; ++condition) {
    const std::string_view name = conditions[static_cast<std::size_t>(condition)];
    names.push_back(std::string("db").append(name));
    rows.push_back({{static_cast<std::uint8_t>(0x50 | condition), 0xC8, 0x00, 0x02}, names.back(), Flow::Branch});
    if (condition < 2) continue;
    names.push_back(std::string("b").append(name));
    rows.push_back({{static_cast<std::uint8_t>(0x60 | condition), 0x02}, names.back(), Flow::Branch});
  }
  for (const FlowRow& row : rows) {
    const Instruction instruction = varodine::Decode(row.bytes, 0);
    EXPECT_EQ(instruction.mnemonic(), row.mnemonic);
    EXPECT_EQ(instruction.flow, row.flow) << row.mnemonic;
  }
}

TEST(Instruction, OffsetsOutsideTheImageDecodeNothing) {
  const std::vector<std::uint8_t> image = {0x4E, 0x71, 0x4E, 0x75};
  for (const std::int32_t offset : {-2, -1, 4, 5, 0x7FFFFFFF}) {
    const Instruction instruction = varodine::Decode(image, offset, 0x1000);
    EXPECT_EQ(instruction.length, 0) << offset;
    EXPECT_FALSE(instruction.valid) << offset;
    EXPECT_EQ(instruction.text(), "") << offset;
    EXPECT_EQ(instruction.operandCount, 0) << offset;
  }
  EXPECT_EQ(varodine::Decode(varodine::Image(), 0).length, 0);
  // An odd offset inside the image is an instruction like any other.
  EXPECT_EQ(varodine::Decode(std::vector<std::uint8_t>{0x00, 0x4E, 0x75}, 1).text(), "rts");
}

// Decoding as data leaves the listing as it was: the same decoder lists
// without recording anything.
TEST(Instruction, ListingBetweenDecodesIsUnchanged) {
  const std::vector<std::uint8_t> image = {0x41, 0xFA, 0x00, 0x10, 0x4E, 0x75};
  const std::string before = varodine::ListImage(image, 0);
  const Instruction first = varodine::Decode(image, 0, 0x5000);
  EXPECT_EQ(varodine::ListImage(image, 0), before);
  const Instruction again = varodine::Decode(image, 0, 0x5000);
  EXPECT_EQ(again.text(), first.text());
  EXPECT_EQ(again.target, first.target);
  EXPECT_EQ(again.operandCount, first.operandCount);
}

}  // namespace

namespace {

// Whether the 68000 executes a word as Decode decodes it: the words that the
// listing renders by their bit fields although no 68000 instruction has that
// form, the traps, and their legal neighbours.
TEST(Instruction, Legal) {
  struct LegalRow {
    std::vector<std::uint8_t> bytes;
    bool legal;
    std::string_view why;
  };
  const std::vector<LegalRow> rows = {
      {{0x4E, 0x71}, true, "nop"},
      {{0x22, 0x00}, true, "move.l d0,d1"},
      {{0x4E, 0x90}, true, "jsr (a0)"},
      {{0x4E, 0x00}, false, "jsr d0: jsr needs a control mode, and 4E00 is no jsr word"},
      {{0x4E, 0x10}, false, "jsr (a0) in the listing, but jsr is 4E80-4EBF"},
      {{0x4E, 0x7A, 0x00, 0x02}, false, "jmp in the listing: movec of later processors"},
      {{0x41, 0xFA, 0x00, 0x10}, true, "lea.l $xxxx(pc),a0"},
      {{0x41, 0xC0}, false, "lea.l d0,a0: lea needs a control mode"},
      {{0x41, 0x50}, false, "lea in the listing: word bits 8-6 of 101 are no 68000 instruction"},
      {{0x41, 0x90}, true, "chk.w (a0),d0"},
      {{0x41, 0x10}, false, "chk in the listing: chk.l of later processors"},
      {{0x4A, 0x50}, true, "tst.w (a0)"},
      {{0x4A, 0x8B}, false, "tst.l a3: tst of an address register is not on the 68000"},
      {{0x4A, 0x7A, 0x00, 0x10}, false, "tst.w $xxxx(pc): not on the 68000"},
      {{0x0E, 0x00, 0x00, 0x00}, false, "0E00: an empty text (moves of later processors)"},
      {{0x4A, 0xFC}, true, "illegal: the instruction whose purpose is to trap"},
      {{0xA0, 0x00}, false, "line A"},
      {{0xF0, 0x00}, false, "line F"},
      {{0x00, 0x08, 0x00, 0x12}, false, "ori.b to an address register, listed as ori.b #$12,d0"},
      {{0x00, 0x50, 0x00, 0x12}, true, "ori.w #$0012,(a0)"},
      {{0x00, 0x3C, 0xFF, 0x12}, true, "ori.b #$12,ccr: the high byte of the immediate word is ignored"},
      {{0x0C, 0x7A, 0x00, 0x01, 0x00, 0x10}, false, "cmpi to a pc-relative operand: not on the 68000"},
      {{0x08, 0x3A, 0x00, 0x01, 0x00, 0x10}, true, "btst #1,$xxxx(pc)"},
      {{0x08, 0x3C, 0x00, 0x01, 0x00, 0x10}, false, "btst #1,#imm: the static btst allows no immediate"},
      {{0x01, 0x3C, 0x00, 0x10}, true, "btst d0,#$10: the dynamic one does"},
      {{0x10, 0x48}, false, "move.b a0,d0: no byte operand in an address register"},
      {{0x10, 0x40}, false, "movea.b: movea has no byte size"},
      {{0x30, 0x40}, true, "movea.w d0,a0"},
      {{0x51, 0x08}, false, "subq.b #8,a0: no byte operand in an address register"},
      {{0x51, 0x48}, true, "subq.w #8,a0"},
      {{0x42, 0xC0}, false, "the bare move of 42C0 (move from ccr of later processors)"},
      {{0x44, 0xFC, 0x00, 0x12}, true, "move #$12,ccr"},
      {{0xC1, 0x80}, false, "exg with the opmode that names no pair: an empty operand list"},
      {{0xC1, 0x41}, true, "exg.l d0,d1"},
      {{0x81, 0x48, 0x00, 0x00}, false, "sbcd in the listing: pack of later processors"},
      {{0x81, 0x08}, true, "sbcd.b -(a0),-(a0)"},
      {{0x71, 0x00}, false, "moveq with word bit 8 set"},
      {{0xE8, 0xC0, 0x00, 0x00}, false, "asr.w d0 in the listing: bit-field instructions of later processors"},
      {{0xE0, 0xD0}, true, "asr.w (a0)"},
      {{0xE0, 0xC0}, false, "asr.w d0: a shift in memory needs a memory alterable operand"},
      {{0x4C, 0x00, 0x00, 0x00}, false, "movem in the listing: mul and div longs of later processors"},
      {{0x48, 0xE7, 0xFF, 0xFE}, true, "movem.l d0-d7/a0-a6,-(a7)"},
      {{0x48, 0xD8, 0x00, 0x01}, false, "movem to memory with (a0)+: not allowed"},
      {{0x4C, 0xD8, 0x00, 0x01}, true, "movem.l (a0)+,d0"},
      {{0x48, 0x48}, false, "pea a0 (bkpt of later processors)"},
      {{0x60, 0xFF}, true, "bra.b with displacement -1: an 8-bit displacement on the 68000"},
      {{0x50, 0xC9, 0xFF, 0xFE}, true, "dbt d1"},
      {{0x30, 0x30, 0x07, 0x00}, true, "an index word's bits 10-8 are ignored by the 68000"},
      {{0x30, 0x39, 0x00, 0x12}, false, "move.w $0012xxxx.l,d0 that runs past the end of the image"},
      {{0x30, 0x3D, 0x12, 0x34}, false, "an invalid word (mode 7, register 5)"},
  };
  for (const LegalRow& row : rows) {
    const Instruction instruction = varodine::Decode(row.bytes, 0);
    EXPECT_EQ(instruction.legal, row.legal) << row.why << " (" << instruction.text() << ")";
  }
}

TEST(Instruction, OperationAndCondition) {
  using varodine::Condition;
  using varodine::Operation;
  struct OperationRow {
    std::vector<std::uint8_t> bytes;
    Operation operation;
    Condition condition;
  };
  const std::vector<OperationRow> rows = {
      {{0x4E, 0x71}, Operation::Nop, Condition::T},
      {{0x22, 0x00}, Operation::Move, Condition::T},
      {{0x20, 0x40}, Operation::Movea, Condition::T},
      {{0x44, 0xFC, 0x00, 0x12}, Operation::Move, Condition::T},  // move to ccr: told by its operand
      {{0x4A, 0xFC}, Operation::Illegal, Condition::T},
      {{0x62, 0x02}, Operation::Bcc, Condition::Hi},
      {{0x60, 0x02}, Operation::Bra, Condition::T},
      {{0x61, 0x02}, Operation::Bsr, Condition::T},
      {{0x51, 0xC9, 0xFF, 0xFE}, Operation::Dbcc, Condition::F},
      {{0x57, 0xC0}, Operation::Scc, Condition::Eq},
      {{0x41, 0xFA, 0x00, 0x10}, Operation::Lea, Condition::T},
      {{0xD0, 0x40}, Operation::Add, Condition::T},
      {{0xE3, 0x48}, Operation::Lsl, Condition::T},
      {{0x4E, 0x00}, Operation::None, Condition::T},  // jsr d0: no instruction of the 68000
      {{0xA0, 0x00}, Operation::None, Condition::T},
  };
  for (const OperationRow& row : rows) {
    const Instruction instruction = varodine::Decode(row.bytes, 0);
    EXPECT_EQ(instruction.operation, row.operation) << instruction.text();
    EXPECT_EQ(instruction.condition, row.condition) << instruction.text();
  }
}

}  // namespace
