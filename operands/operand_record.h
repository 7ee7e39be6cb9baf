#pragma once

#include <array>
#include <cstdint>

#include "varodine/instruction.h"

namespace varodine {

// Where the numbers of a recorded operand lie: its first byte, counted from
// the instruction's first byte, and how many bytes it takes (an immediate's
// 1, 2 or 4; 0 for one without digits). An operand whose numbers the
// instruction word alone decides has none. The per-word forms of Decode are
// made of these: the word's operands with the places of their numbers.
struct OperandSource {
  bool recorded = false;
  std::uint8_t from = 0;
  std::uint8_t count = 0;
  bool mirrored = false;  // a register list in the predecrement layout
};

// An instruction being filled, and the sources of its operands.
struct InstructionRecord {
  Instruction* instruction = nullptr;
  std::array<OperandSource, kMaxOperands> sources{};
};

// The instruction that Decode is filling while the decoder runs, or null
// while it lists. The operand renderers and the handlers record each operand
// as they append its text, so that the text and the data come from one
// decoding step. One per thread, like ExtensionCount.
extern constinit thread_local InstructionRecord* RecordedInstruction;

// Whether an instruction is being filled: a number that takes reading to
// record is read only then.
inline bool Recording() { return RecordedInstruction != nullptr; }

// The source of the operand recorded last.
inline void RecordSource(std::int64_t from, int count = 0, bool mirrored = false) {
  InstructionRecord* record = RecordedInstruction;
  if (record == nullptr || record->instruction->operandCount == 0) return;
  OperandSource& source = record->sources[static_cast<std::size_t>(record->instruction->operandCount - 1)];
  // A place out of a byte's reach is left unrecorded: such a word is not formed.
  if (from < 0 || from > 0xFF) return;
  source = {true, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(count), mirrored};
}

// The index register of an indexed operand, from the high byte of its index
// word.
inline IndexRegister IndexRegisterOf(std::uint8_t indexByte) {
  return {(indexByte & 0x80) != 0, static_cast<std::uint8_t>((indexByte >> 4) & 7), (indexByte & 0x08) ? 'l' : 'w'};
}

// The address of an absolute operand: the word of a short one is
// sign-extended.
inline std::uint32_t AbsoluteAddress(OperandKind kind, std::uint32_t value) {
  return kind == OperandKind::AbsoluteShort
             ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)))
             : value;
}

// The registers of a movem mask: the predecrement layout is the mirror image
// of the control layout and is turned round, so that the set means the same
// registers in every mode.
inline std::uint16_t ListedRegisters(std::uint16_t mask, bool predecrementLayout) {
  if (!predecrementLayout) return mask;
  std::uint32_t bits = mask;
  bits = (bits & 0x5555) << 1 | (bits >> 1 & 0x5555);
  bits = (bits & 0x3333) << 2 | (bits >> 2 & 0x3333);
  bits = (bits & 0x0F0F) << 4 | (bits >> 4 & 0x0F0F);
  bits = (bits & 0x00FF) << 8 | (bits >> 8 & 0x00FF);
  return static_cast<std::uint16_t>(bits);
}

// A new operand of `kind` behind those recorded so far, or null while
// listing (or past the last operand slot, which no instruction reaches).
inline Operand* RecordOperand(OperandKind kind) {
  if (RecordedInstruction == nullptr) return nullptr;
  Instruction* instruction = RecordedInstruction->instruction;
  if (instruction->operandCount == kMaxOperands) return nullptr;
  RecordedInstruction->sources[static_cast<std::size_t>(instruction->operandCount)] = OperandSource{};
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

// A quick number of the instruction word, as the text shows it.
inline void RecordQuick(std::uint32_t value) {
  if (Operand* operand = RecordOperand(OperandKind::Quick)) operand->value = value;
}

// An immediate as the text shows it: `count` bytes (0, 1, 2 or 4) at `from`
// from the instruction's first byte.
inline void RecordImmediate(std::uint32_t value, std::int64_t from, int count) {
  if (Operand* operand = RecordOperand(OperandKind::Immediate)) {
    operand->value = value;
    RecordSource(from, count);
  }
}

// The address at which image offset `offset` is loaded.
inline std::uint32_t LoadedAddress(const Instruction& instruction, std::int64_t offset) {
  return instruction.address - static_cast<std::uint32_t>(instruction.offset) + static_cast<std::uint32_t>(offset);
}

// A displacement from an address register (`kind` Displacement or Indexed),
// of the extension word at `from`.
inline Operand* RecordDisplacement(OperandKind kind, int reg, std::int32_t displacement, std::int64_t from) {
  Operand* operand = RecordOperand(kind);
  if (operand == nullptr) return nullptr;
  operand->reg = static_cast<std::uint8_t>(reg & 7);
  operand->displacement = displacement;
  RecordSource(from);
  return operand;
}

// The index register of an indexed operand, from the high byte of its index
// word.
inline void RecordIndex(Operand* operand, std::uint8_t indexByte) {
  if (operand != nullptr) operand->index = IndexRegisterOf(indexByte);
}

// A displacement from the program counter (PcDisplacement, PcIndexed,
// BranchTarget) whose target lies at `targetOffset` in the image, read from
// the extension word at `from`; a branch's displacement in its instruction
// word has no source (`from` 0).
inline Operand* RecordPcRelative(OperandKind kind, std::int32_t displacement, std::int64_t targetOffset,
                                 std::int64_t from) {
  Operand* operand = RecordOperand(kind);
  if (operand == nullptr) return nullptr;
  operand->displacement = displacement;
  operand->address = LoadedAddress(*RecordedInstruction->instruction, targetOffset);
  if (from != 0) RecordSource(from);
  return operand;
}

// An absolute address of the extension words at `from`.
inline void RecordAbsolute(OperandKind kind, std::uint32_t value, std::int64_t from) {
  Operand* operand = RecordOperand(kind);
  if (operand == nullptr) return;
  operand->value = value;
  operand->address = AbsoluteAddress(kind, value);
  RecordSource(from);
}

// A movem register list from its mask word at `from`.
inline void RecordRegisterList(std::uint16_t mask, bool predecrementLayout, std::int64_t from) {
  Operand* operand = RecordOperand(OperandKind::RegisterList);
  if (operand == nullptr) return;
  operand->registers = ListedRegisters(mask, predecrementLayout);
  RecordSource(from, 0, predecrementLayout);
}

inline void RecordFlow(Flow flow) {
  if (InstructionRecord* record = RecordedInstruction) record->instruction->flow = flow;
}

// The failure protocol and lines A and F: the text is the invalid-word line,
// with no operands (those recorded before the failure are cleared).
inline void RecordInvalidWord() {
  if (InstructionRecord* record = RecordedInstruction) {
    Instruction* instruction = record->instruction;
    instruction->valid = false;
    instruction->operandCount = 0;
    instruction->operandList = {};
    instruction->flow = Flow::None;
  }
}

}  // namespace varodine
