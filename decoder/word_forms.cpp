#include "decoder/word_forms.h"

#include <cstddef>

#include "operands/operand_record.h"

namespace varodine {

namespace {

// Whether the kind's numbers lie in the bytes behind the word, so that its
// operand needs a recorded source.
bool NumbersBehindTheWord(OperandKind kind) {
  switch (kind) {
    case OperandKind::Displacement:
    case OperandKind::Indexed:
    case OperandKind::AbsoluteShort:
    case OperandKind::AbsoluteLong:
    case OperandKind::PcDisplacement:
    case OperandKind::PcIndexed:
    case OperandKind::Immediate:
    case OperandKind::RegisterList:
      return true;
    default:
      return false;
  }
}

// The form of a word decoded with zeros behind it, at offset 0 of an image
// that holds the longest instruction; length 0 where the record does not
// say where every number lies, and the word is then decoded each time.
WordForm FormOf(std::uint16_t word) {
  WordForm form{};
  std::uint8_t bytes[2 * kMaxInstructionBytes] = {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  InstructionRecord record;
  const Instruction decoded = DecodeByHandlers(Image(bytes), 0, 0, record);
  const int target = TargetOperand(decoded);
  for (int k = 0; k < decoded.operandCount; ++k) {
    const Operand& operand = decoded.operandList[static_cast<std::size_t>(k)];
    const OperandSource& source = record.sources[static_cast<std::size_t>(k)];
    OperandForm& made = form.operands[static_cast<std::size_t>(k)];
    made.kind = operand.kind;
    made.reg = operand.reg;
    if (NumbersBehindTheWord(operand.kind) || (operand.kind == OperandKind::BranchTarget && source.recorded)) {
      if (!source.recorded || source.from < 2 || source.from + 4 > 2 * kMaxInstructionBytes) return WordForm{};
      made.from = source.from;
      made.number = operand.kind == OperandKind::Immediate      ? source.count
                    : operand.kind == OperandKind::RegisterList ? (source.mirrored ? 1 : 0)
                                                                : 0;
    } else if (operand.kind == OperandKind::Quick) {
      if (operand.value > 0xFF) return WordForm{};
      made.number = static_cast<std::uint8_t>(operand.value);
    } else if (operand.kind == OperandKind::BranchTarget) {
      made.number = static_cast<std::uint8_t>(operand.displacement);
    }
  }
  form.length = static_cast<std::uint8_t>(decoded.length);
  form.flags = static_cast<std::uint8_t>((decoded.valid ? WordForm::kValid : 0) | (decoded.legal ? WordForm::kLegal : 0) |
                                         (target + 1) << WordForm::kTargetShift);
  form.operation = decoded.operation;
  form.condition = decoded.condition;
  form.size = decoded.size;
  form.flow = decoded.flow;
  form.operandCount = static_cast<std::uint8_t>(decoded.operandCount);
  form.mnemonicLength = static_cast<std::uint8_t>(decoded.mnemonicLength);
  return form;
}

}  // namespace

std::uint8_t WordFormTable::Make(std::uint16_t word) {
  std::uint8_t expected = kNotMade;
  if (!lengths_[word].compare_exchange_strong(expected, kNoForm, std::memory_order_acquire)) {
    return expected >= kMade ? expected : 0;
  }
  forms_[word] = FormOf(word);
  const std::uint8_t length = forms_[word].length;
  if (length != 0) lengths_[word].store(length, std::memory_order_release);
  return length;
}

}  // namespace varodine
