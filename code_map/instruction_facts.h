#pragma once

// What an instruction does to the registers and to memory, as the map's
// analyses need it: read from the decoder's operation and operands.

#include <cstdint>

#include "decoder/word_forms.h"
#include "varodine/instruction.h"

namespace varodine::code_map_internal {

// Registers by number: d0 to d7 are 0 to 7, a0 to a7 are 8 to 15.
inline constexpr int kNoRegister = -1;
inline constexpr int kFirstAddressRegister = 8;
inline constexpr int kStackPointer = kFirstAddressRegister + 7;

// The register of a register operand, or kNoRegister.
int RegisterOf(const Operand& operand);
// The index register of an indexed operand.
int IndexOf(const Operand& operand);
// The address register of an address register mode.
inline int AddressRegister(const Operand& operand) { return kFirstAddressRegister + operand.reg; }

inline const Operand& First(const Instruction& instruction) { return instruction.operandList[0]; }
inline const Operand& Last(const Instruction& instruction) {
  return instruction.operandList[static_cast<std::size_t>(instruction.operandCount > 1 ? 1 : 0)];
}

// Whether the map notes anything of an operand of this kind, in an
// instruction of this operation and size, beyond the instruction's bytes:
// an address read, written or taken, a value for the typing, a walk through
// a table of longs.
bool NotedOperand(OperandKind kind, Operation operation, char size);
// Whether nothing of any instruction of the word's form is noted but its
// bytes: it has a form, no target, and no operand that is noted.
bool Unnoted(const WordForm& form);

bool IsCompare(Operation operation);
// ori, andi, subi, addi, eori or cmpi of an operand in memory or a data register.
bool IsImmediateArithmetic(const Instruction& instruction);

// Whether the flow ends at the instruction although the processor goes on
// to an exception: illegal traps and does not come back. (stop goes on
// after the interrupt that it waits for; a level 7 one comes through any
// mask, so the code after it is code.)
bool EndsFlow(const Instruction& instruction);

// The registers that the instruction may change, one bit each (bit 0 d0,
// bit 8 a0); a call may change any.
std::uint16_t WrittenRegisters(const Instruction& instruction);
inline bool Writes(const Instruction& instruction, int reg) { return ((WrittenRegisters(instruction) >> reg) & 1) != 0; }

// Whether the operand reads or writes memory through the address register
// `reg` ((an), (an)+, -(an), d(an), d(an,xn)).
bool AddressesThrough(const Operand& operand, int reg);

// Whether the operand names memory at a fixed place: an absolute address
// (.w or .l) or a displacement from an address register. Two such operands
// name the same slot of a record when their kind and their displacement or
// address agree (the record's register may differ).
bool IsMemorySlot(const Operand& operand);
std::uint64_t SlotKey(const Operand& operand);

}  // namespace varodine::code_map_internal
