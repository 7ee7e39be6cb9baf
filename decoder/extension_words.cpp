// Where the extension words of an instruction's operands lie.
#include <array>
#include <cstdint>

#include "varodine/instruction.h"

namespace varodine {

std::int32_t ExtensionBytes(const Instruction& instruction, const Operand& operand) {
  switch (operand.kind) {
    case OperandKind::Displacement:
    case OperandKind::Indexed:
    case OperandKind::AbsoluteShort:
    case OperandKind::PcDisplacement:
    case OperandKind::PcIndexed:
    case OperandKind::RegisterList:
      return 2;
    case OperandKind::AbsoluteLong:
      return 4;
    case OperandKind::Immediate:
      return instruction.size == 'l' ? 4 : 2;
    case OperandKind::BranchTarget:
      // dbcc and the word branches carry a displacement word; a byte branch
      // holds it in its first word.
      return instruction.size == 'b' ? 0 : 2;
    default:
      return 0;
  }
}

std::array<std::int32_t, kMaxOperands> ExtensionOffsets(const Instruction& instruction) {
  std::array<std::int32_t, kMaxOperands> offsets{};
  std::int32_t at = 2;
  for (const Operand& operand : instruction.operands()) {
    if (operand.kind == OperandKind::RegisterList) at += 2;
  }
  for (int k = 0; k < instruction.operandCount; ++k) {
    const Operand& operand = instruction.operandList[static_cast<std::size_t>(k)];
    if (operand.kind == OperandKind::RegisterList) {
      offsets[static_cast<std::size_t>(k)] = 2;
      continue;
    }
    const std::int32_t bytes = ExtensionBytes(instruction, operand);
    offsets[static_cast<std::size_t>(k)] = bytes > 0 ? at : 0;
    at += bytes;
  }
  return offsets;
}

}  // namespace varodine
