#pragma once

// varodine: one 68000 instruction as data, decoded by the same step that
// writes its listing line.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace varodine {

using Image = std::span<const std::uint8_t>;

// What an operand is, in the order of the addressing modes, then the operands
// that instructions name without an effective address.
enum class OperandKind : std::uint8_t {
  DataRegister,     // dN: reg
  AddressRegister,  // aN: reg
  Indirect,         // (aN): reg
  PostIncrement,    // (aN)+: reg
  PreDecrement,     // -(aN): reg
  Displacement,     // $dddd(aN): reg, displacement (16 bits, signed)
  Indexed,          // $dd(aN,xN.s): reg, displacement (8 bits, signed), index
  AbsoluteShort,    // $dddd.w: value (the word), address (sign-extended)
  AbsoluteLong,     // $dddddddd.l: value, address
  PcDisplacement,   // $tttt(pc): displacement, address
  PcIndexed,        // $tttt(pc,xN.s): displacement, index, address (without the index)
  Immediate,        // #$dd, #$dddd, #$dddddddd from extension words: value as stored
  Quick,            // a number inside the instruction word (addq, subq, shifts, moveq, trap): value
  RegisterList,     // movem's list: registers
  Ccr,
  Sr,
  Usp,
  BranchTarget,     // $tttt of a branch or dbcc: displacement, address
};

// The index register of an Indexed or PcIndexed operand.
struct IndexRegister {
  bool address = false;   // aN (true) or dN
  std::uint8_t reg = 0;   // 0 to 7
  char size = 'w';        // 'w' (sign-extended word) or 'l'
};

struct Operand {
  OperandKind kind = OperandKind::DataRegister;
  std::uint8_t reg = 0;            // the register of a register or address-register mode
  IndexRegister index;             // Indexed and PcIndexed only
  std::int32_t displacement = 0;   // signed, as the processor adds it
  std::uint32_t value = 0;         // Immediate, Quick, absolute: the number as the text shows it, unsigned
  std::uint32_t address = 0;       // absolute, pc-relative and branch operands: the full 32-bit address
  std::uint16_t registers = 0;     // RegisterList: bit 0 = d0 ... bit 7 = d7, bit 8 = a0 ... bit 15 = a7
};

// How an instruction changes the flow of control.
enum class Flow : std::uint8_t {
  None,
  Jump,    // bra, jmp
  Branch,  // the conditional branches and every dbcc
  Call,    // bsr, jsr
  Return,  // rts, rte, rtr
  Trap,    // trap, trapv, chk, illegal
};

// What an instruction does: one value for each 68000 instruction, in the
// order of the opcode map (the table of legal forms), the families of a
// condition (bcc, dbcc, scc) one value each with their condition in
// Instruction::condition. The moves to and from sr, ccr and usp are Move,
// told apart by their operands. None for a word that the processor does not
// run as an instruction.
enum class Operation : std::uint8_t {
  None,
  Ori, Andi, Subi, Addi, Eori, Cmpi, Btst, Bchg, Bclr, Bset, Movep,
  Move, Movea,
  Negx, Clr, Neg, Not, Nbcd, Swap, Pea, Ext, Movem, Tas, Tst, Illegal, Trap, Link, Unlk, Reset, Nop, Stop,
  Rte, Rts, Trapv, Rtr, Jsr, Jmp, Chk, Lea,
  Dbcc, Scc, Addq, Subq,
  Bra, Bsr, Bcc,
  Moveq,
  Divu, Divs, Sbcd, Or,
  Suba, Subx, Sub,
  Cmpa, Cmp, Cmpm, Eor,
  Mulu, Muls, Abcd, Exg, And,
  Adda, Addx, Add,
  Asr, Asl, Lsr, Lsl, Roxr, Roxl, Ror, Rol,
};

// The condition field of bcc, dbcc and scc (word bits 11-8), by number.
enum class Condition : std::uint8_t { T, F, Hi, Ls, Cc, Cs, Ne, Eq, Vc, Vs, Pl, Mi, Ge, Lt, Gt, Le };

inline constexpr int kMaxOperands = 2;
inline constexpr int kMaxInstructionBytes = 10;
// Room for the longest instruction text (a movem of all sixteen registers
// with a program-counter index operand is 70 characters).
inline constexpr int kMaxTextLength = 79;

// One instruction, as its listing line shows it and as data. Plain values
// only: it may be copied, kept and compared freely.
struct Instruction {
  std::int32_t offset = 0;     // in the image
  std::uint32_t address = 0;   // base + offset
  std::int32_t length = 0;     // the listing's advance: 2 to 10; 0 when no instruction was decoded
  bool valid = false;          // false for the invalid-word line ("dc.w $XXXX")
  // The 68000 executes this word, with its extension words, as this
  // instruction (illegal among them: the instruction whose purpose is to
  // trap). False for every word it traps on as no instruction (lines A and F,
  // invalid words) and for every word that the listing renders by its bit
  // fields although no 68000 instruction has that form ("jsr d0" of 4E00,
  // "lea.l d0,a0" of 41C0, "tst.l a3" of 4A8B, the empty text of 0E00 to
  // 0EFF, an addressing mode or size that the instruction does not allow),
  // and for an instruction that runs past the end of the image. A bit that
  // the processor ignores (bits 10-8 of an index word, the high byte of an
  // immediate to ccr) does not make a word illegal.
  bool legal = false;
  // The instruction that the processor runs (None exactly when legal is
  // false), and for bcc, dbcc and scc its condition (T otherwise).
  Operation operation = Operation::None;
  Condition condition = Condition::T;
  // The instruction's bytes; those past the end of the image read as zero,
  // as the listing reads them, and bytesInImage says how many were there.
  std::array<std::uint8_t, kMaxInstructionBytes> bytes{};
  std::int32_t bytesInImage = 0;
  char size = 0;               // 'b', 'w', 'l' as the text shows it, or 0
  Flow flow = Flow::None;
  // Where a jump, branch or call goes when the instruction alone tells
  // (pc-relative, absolute or a branch target); for any other instruction
  // the address of its pc-relative operand. Otherwise none.
  std::optional<std::uint32_t> target;
  std::int32_t operandCount = 0;
  std::array<Operand, kMaxOperands> operandList{};  // those past operandCount are blank Operands
  std::int32_t textLength = 0;
  std::int32_t mnemonicLength = 0;
  // The text's room: its first textLength characters are the text, and
  // those behind them mean nothing.
  std::array<char, kMaxTextLength + 1> textBuffer;

  // Plain values throughout, the text's room cleared as well.
  Instruction() { textBuffer.fill('\0'); }

  // The text of the listing line without its tab and trailer:
  // "move.l d0,d1", "dc.w $A000" for an invalid word.
  std::string_view text() const { return {textBuffer.data(), static_cast<std::size_t>(textLength)}; }
  // The mnemonic without its size suffix: "move", "dbf", "dc".
  std::string_view mnemonic() const { return {textBuffer.data(), static_cast<std::size_t>(mnemonicLength)}; }
  // The operands in the text's order; a register list is one operand.
  std::span<const Operand> operands() const {
    return {operandList.data(), static_cast<std::size_t>(operandCount)};
  }
};

// Decodes the instruction at `offset` of the image, as the listing line at
// that offset shows it, with pc-relative and branch addresses counted from
// `base` (the address at which the image's first byte is loaded). No read
// outside the image, and no heap allocation. An offset outside the image
// decodes nothing: length 0.
Instruction Decode(Image image, std::int32_t offset, std::uint32_t base = 0);

// The same instruction without its text, for a caller that reads the data
// alone: every field as Decode gives it, but textLength and mnemonicLength
// are 0 and textBuffer is all zeros (text() and mnemonic() are empty). No
// text is made, which makes it the faster of the two.
Instruction DecodeFields(Image image, std::int32_t offset, std::uint32_t base = 0);

// The bytes of extension that an operand of the instruction takes: 2 or 4,
// or 0 for one held in the instruction's first word (a register, a quick
// number, a byte branch's target).
std::int32_t ExtensionBytes(const Instruction& instruction, const Operand& operand);
// Where each operand's extension lies, from the instruction's first byte
// (movem's register list word comes first, whatever the order of the
// text; then the operands in their order); 0 for an operand without one.
std::array<std::int32_t, kMaxOperands> ExtensionOffsets(const Instruction& instruction);

}  // namespace varodine
