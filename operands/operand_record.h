#pragma once

#include <cstdint>

#include "varodine/instruction.h"

namespace varodine {

// The instruction that Decode is filling while the decoder runs, or null
// while it lists. The operand renderers and the handlers record each operand
// as they append its text, so that the text and the data come from one
// decoding step. One per thread, like ExtensionCount.
extern constinit thread_local Instruction* RecordedInstruction;

// Whether an instruction is being filled: a number that takes reading to
// record is read only then.
inline bool Recording() { return RecordedInstruction != nullptr; }

// A new operand of `kind` behind those recorded so far, or null while
// listing (or past the last operand slot, which no instruction reaches).
inline Operand* RecordOperand(OperandKind kind) {
  Instruction* instruction = RecordedInstruction;
  if (instruction == nullptr || instruction->operandCount == kMaxOperands) return nullptr;
  Operand& operand = instruction->operandList[static_cast<std::size_t>(instruction->operandCount++)];
  // Field by field: a whole blank operand copied in would read back the
  // byte stores just made.
  operand.kind = kind;
  operand.reg = 0;
  operand.index = IndexRegister{};
  operand.displacement = 0;
  operand.value = 0;
  operand.address = 0;
  operand.registers = 0;
  return &operand;
}

// A register operand (dN, aN and the three plain indirect forms) of the
// three-bit field `reg`.
inline void RecordRegister(OperandKind kind, int reg) {
  if (Operand* operand = RecordOperand(kind)) operand->reg = static_cast<std::uint8_t>(reg & 7);
}

// ccr, sr, usp: no numbers.
inline void RecordNamedRegister(OperandKind kind) { RecordOperand(kind); }

// A number as the text shows it: an immediate of extension words, or a quick
// number of the instruction word.
inline void RecordNumber(OperandKind kind, std::uint32_t value) {
  if (Operand* operand = RecordOperand(kind)) operand->value = value;
}

// The address at which image offset `offset` is loaded.
inline std::uint32_t LoadedAddress(const Instruction& instruction, std::int64_t offset) {
  return instruction.address - static_cast<std::uint32_t>(instruction.offset) + static_cast<std::uint32_t>(offset);
}

// A displacement from an address register (`kind` Displacement or Indexed).
inline Operand* RecordDisplacement(OperandKind kind, int reg, std::int32_t displacement) {
  Operand* operand = RecordOperand(kind);
  if (operand == nullptr) return nullptr;
  operand->reg = static_cast<std::uint8_t>(reg & 7);
  operand->displacement = displacement;
  return operand;
}

// The index register of an indexed operand, from the high byte of its index
// word.
inline void RecordIndex(Operand* operand, std::uint8_t indexByte) {
  if (operand == nullptr) return;
  operand->index.address = (indexByte & 0x80) != 0;
  operand->index.reg = static_cast<std::uint8_t>((indexByte >> 4) & 7);
  operand->index.size = (indexByte & 0x08) ? 'l' : 'w';
}

// A displacement from the program counter (PcDisplacement, PcIndexed,
// BranchTarget) whose target lies at `targetOffset` in the image.
inline Operand* RecordPcRelative(OperandKind kind, std::int32_t displacement, std::int64_t targetOffset) {
  Operand* operand = RecordOperand(kind);
  if (operand == nullptr) return nullptr;
  operand->displacement = displacement;
  operand->address = LoadedAddress(*RecordedInstruction, targetOffset);
  return operand;
}

// An absolute address: the word of a short one is sign-extended.
inline void RecordAbsolute(OperandKind kind, std::uint32_t value) {
  Operand* operand = RecordOperand(kind);
  if (operand == nullptr) return;
  operand->value = value;
  operand->address = kind == OperandKind::AbsoluteShort
                         ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)))
                         : value;
}

// A movem register list from its mask word; the predecrement layout is the
// mirror image of the control layout and is turned round, so that the set
// means the same registers in every mode.
inline void RecordRegisterList(std::uint16_t mask, bool predecrementLayout) {
  Operand* operand = RecordOperand(OperandKind::RegisterList);
  if (operand == nullptr) return;
  std::uint16_t registers = mask;
  if (predecrementLayout) {
    registers = 0;
    for (int bit = 0; bit < 16; ++bit) {
      if (mask & (1u << bit)) registers = static_cast<std::uint16_t>(registers | (1u << (15 - bit)));
    }
  }
  operand->registers = registers;
}

inline void RecordFlow(Flow flow) {
  if (Instruction* instruction = RecordedInstruction) instruction->flow = flow;
}

// The failure protocol and lines A and F: the text is the invalid-word line,
// with no operands.
inline void RecordInvalidWord() {
  if (Instruction* instruction = RecordedInstruction) {
    instruction->valid = false;
    instruction->operandCount = 0;
    instruction->flow = Flow::None;
  }
}

}  // namespace varodine
