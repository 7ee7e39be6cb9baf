#pragma once

// The structured decoder's forms: for each of the 65,536 instruction words,
// what Decode gives that the word alone decides (operation, condition, size,
// flow, length, the operands' kinds and registers, legality) and where the
// numbers of each operand lie in the bytes behind it. Each is made once, at
// the first Decode, by decoding the word with the handlers themselves, so
// that the forms say what the handlers do and nothing else.

#include <array>
#include <cstdint>

#include "varodine/instruction.h"

namespace varodine {

// Decodes by the handlers alone, as every form is made: the text, then the
// data that the handlers recorded with it, legality by the table of legal
// forms. `record`'s sources say where the operands' numbers lie. The forms'
// truth, and the path of a word without a form.
struct InstructionRecord;
Instruction DecodeByHandlers(Image image, std::int32_t offset, std::uint32_t base, InstructionRecord& record);
Instruction DecodeByHandlers(Image image, std::int32_t offset, std::uint32_t base);

// The operand whose address is the instruction's target, or -1: a jump,
// branch or call goes to its branch target, pc-relative or absolute operand
// (a pc-index operand depends on a register, so it tells nothing); any other
// instruction refers to the address of its pc-relative operand. The kinds
// and the flow decide, so the word does.
int TargetOperand(const Instruction& instruction);

// One operand of a form.
struct OperandForm {
  OperandKind kind;
  std::uint8_t reg;
  // The first byte of its numbers, counted from the instruction's first
  // byte; 0 for an operand that has none behind the word.
  std::uint8_t from;
  // Quick: its value. Immediate: its bytes (0, 1, 2 or 4). RegisterList: 1
  // for the predecrement layout. BranchTarget with `from` 0: the
  // displacement of the instruction word, as a byte.
  std::uint8_t number;
};

struct WordForm {
  static constexpr std::uint8_t kValid = 1;
  static constexpr std::uint8_t kLegal = 2;         // legal where it lies whole in the image
  static constexpr std::uint8_t kTargetShift = 2;   // the operand whose address is the target, plus one; 0: none
  static constexpr std::uint8_t kTargetBits = 3 << kTargetShift;

  std::uint8_t length;  // the advance, 2 to 10; 0 for a word without a form
  std::uint8_t flags;
  Operation operation;  // where legal
  Condition condition;  // where legal
  char size;
  Flow flow;
  std::uint8_t operandCount;
  std::uint8_t mnemonicLength;
  std::array<OperandForm, kMaxOperands> operands;
};
static_assert(sizeof(WordForm) == 16, "four forms to a cache line");

// The forms of all words, by the word's value, and apart from them each
// word's length (its form's), in a table small enough for the nearest
// caches: a walk from one instruction to the next waits for the length
// alone, and the form arrives meanwhile.
struct WordFormTable {
  std::array<WordForm, 0x10000> forms;
  std::array<std::uint8_t, 0x10000> lengths;
};

// Made at the first call, then only read.
const WordFormTable& MakeWordFormTable();
inline const WordFormTable& WordForms() {
  static const WordFormTable& table = MakeWordFormTable();
  return table;
}

}  // namespace varodine
