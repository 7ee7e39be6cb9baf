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

// One bit for each word: whether its form meets a caller's test, made from
// the forms once, so that a walk that asks it of each instruction reads 8
// KiB and not the forms.
class WordFormBits {
 public:
  template <class Test>
  explicit WordFormBits(Test test) {
    const WordFormTable& table = WordForms();
    for (std::size_t word = 0; word < table.forms.size(); ++word) {
      if (test(table.forms[word])) bits_[word / 64] |= std::uint64_t{1} << (word % 64);
    }
  }
  bool operator[](std::uint16_t word) const { return ((bits_[word / 64] >> (word % 64)) & 1) != 0; }

 private:
  std::array<std::uint64_t, 0x10000 / 64> bits_{};
};

// The listing's text of the instruction at `offset` (inside the image),
// without its trailer, written at `out`, which has room for
// kMaxTextLength + 1 characters; its length. Decode's text() of a valid
// instruction, made without the rest of the instruction.
std::int32_t ListedText(Image image, std::int32_t offset, char* out);

}  // namespace varodine
