#pragma once

// The structured decoder's forms: for each of the 65,536 instruction words,
// what Decode gives that the word alone decides (operation, condition, size,
// flow, length, the operands' kinds and registers, legality) and where the
// numbers of each operand lie in the bytes behind it. Each is made once, at
// the first decoding of its word, by decoding the word with the handlers
// themselves, so that the forms say what the handlers do and nothing else.

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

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

// The forms of all words, by the word's value, each made at the first
// decoding of its word (compiled code uses a few thousand of the 65,536), and
// apart from them each word's length (its form's), in a table small enough
// for the nearest caches: a walk from one instruction to the next waits for
// the length alone, and the form arrives meanwhile. Threads share it: a
// form is made by the thread that first claims its word, and published by
// its length; another thread that meets the word meanwhile is told that
// it has none yet, and decodes the word by the handlers, which give the
// same.
class WordFormTable {
 public:
  // The word's advance, its form made first where it is not yet; 0 for a
  // word without a form (or one that another thread is making now).
  std::uint8_t Length(std::uint16_t word) {
    const std::uint8_t length = lengths_[word].load(std::memory_order_acquire);
    if (length >= kMade) [[likely]] return length;
    return length == kNotMade ? Make(word) : 0;
  }
  // The form of a word whose Length was not 0.
  const WordForm& Form(std::uint16_t word) const { return forms_[word]; }
  // Where the form of a word lies, made or not: for a fetch ahead of it.
  const void* Place(std::uint16_t word) const { return &forms_[word]; }

 private:
  // The lengths' states below the advances, which are 2 to 10.
  static constexpr std::uint8_t kNotMade = 0;
  static constexpr std::uint8_t kNoForm = 1;  // being made by a thread, or made and none
  static constexpr std::uint8_t kMade = 2;    // this or more: made, the advance
  [[gnu::cold, gnu::noinline]] std::uint8_t Make(std::uint16_t word);

  alignas(64) std::array<WordForm, 0x10000> forms_{};
  std::array<std::atomic<std::uint8_t>, 0x10000> lengths_{};

 public:
  constexpr WordFormTable() = default;
};

// The table that every decoder shares: all zeros until words are decoded,
// so that there is nothing to make before the first, and the memory of the
// words never decoded is never touched.
inline WordFormTable& WordForms() {
  static constinit WordFormTable table;
  return table;
}

// For each word, whether its form meets a test (a plain function of the
// form): found at the word's first asking and kept, a byte a word, so that a
// walk that asks it of each instruction reads 64 KiB and not the forms. A
// word without a form (or one being made) meets no test.
class WordFormBits {
 public:
  explicit constexpr WordFormBits(bool (*test)(const WordForm&)) : test_(test) {}
  bool operator()(std::uint16_t word) {
    const std::uint8_t known = answers_[word].load(std::memory_order_relaxed);
    if (known != kUnknown) [[likely]] return known == kYes;
    WordFormTable& table = WordForms();
    if (table.Length(word) == 0) return false;
    const bool yes = test_(table.Form(word));
    answers_[word].store(yes ? kYes : kNo, std::memory_order_relaxed);
    return yes;
  }

 private:
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kNo = 1;
  static constexpr std::uint8_t kYes = 2;
  bool (*test_)(const WordForm&);
  std::array<std::atomic<std::uint8_t>, 0x10000> answers_{};
};

// The listing's text of the instruction at `offset` (inside the image),
// without its trailer, written at `out`, which has room for
// kMaxTextLength + 1 characters; its length. Decode's text() of a valid
// instruction, made without the rest of the instruction.
std::int32_t ListedText(Image image, std::int32_t offset, char* out);

// The mnemonic of the listing's text of the instruction at `offset` (inside
// the image), read from its word's template without making the text:
// Decode's mnemonic(). Empty where the word has no template (a text too
// long for one), whose text must be made to know it.
std::string_view ListedMnemonic(Image image, std::int32_t offset);

}  // namespace varodine
