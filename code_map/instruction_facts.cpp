// What an instruction does to the registers and to memory, from the
// decoder's operation and operands.
#include "code_map/instruction_facts.h"

#include <cstdint>

namespace varodine::code_map_internal {

// Data registers keep their decoded number and address registers move up by 8, so a3 gives 11. A
// memory operand such as (a3) gives kNoRegister although it uses a3; AddressRegister serves for
// those.
int RegisterOf(const Operand& operand) {
  if (operand.kind == OperandKind::DataRegister) return operand.reg;
  if (operand.kind == OperandKind::AddressRegister) return kFirstAddressRegister + operand.reg;
  return kNoRegister;
}

// Nothing here checks the operand's kind, so the caller must already know that it is indexed.
int IndexOf(const Operand& operand) { return (operand.index.address ? kFirstAddressRegister : 0) + operand.index.reg; }

bool NotedOperand(OperandKind kind, Operation operation, char size) {
  switch (kind) {
    case OperandKind::AbsoluteShort:
    case OperandKind::AbsoluteLong:
    case OperandKind::PcDisplacement:
    case OperandKind::PcIndexed:
      return true;
    case OperandKind::Immediate:
      // Only a long immediate can hold a full 32-bit address.
      return size == 'l';
    case OperandKind::PostIncrement:
      return size == 'l' && (operation == Operation::Move || operation == Operation::Movea);
    default:
      return false;
  }
}

bool Unnoted(const WordForm& form) {
  // A length of 0 marks a word without a form; it gives false, while a form with neither target
  // nor operands gives true.
  if (form.length == 0 || (form.flags & WordForm::kTargetBits) != 0) return false;
  for (std::size_t k = 0; k < form.operandCount; ++k) {
    if (NotedOperand(form.operands[k].kind, form.operation, form.size)) return false;
  }
  return true;
}

bool IsCompare(Operation operation) {
  return operation == Operation::Cmp || operation == Operation::Cmpi || operation == Operation::Cmpa ||
         operation == Operation::Cmpm;
}

bool IsImmediateArithmetic(const Instruction& instruction) {
  switch (instruction.operation) {
    case Operation::Ori:
    case Operation::Andi:
    case Operation::Subi:
    case Operation::Addi:
    case Operation::Eori:
    case Operation::Cmpi: {
      // With ccr or sr as destination these operations change the processor's status, not a value.
      const OperandKind destination = Last(instruction).kind;
      return destination != OperandKind::Ccr && destination != OperandKind::Sr;
    }
    default:
      return false;
  }
}

bool EndsFlow(const Instruction& instruction) { return instruction.operation == Operation::Illegal; }

std::uint16_t WrittenRegisters(const Instruction& instruction) {
  constexpr std::uint16_t kAll = 0xFFFF;
  if (instruction.flow == Flow::Call) return kAll;  // a routine may change any register
  // kNoRegister is -1 and must not reach the shift, so an operand that is no register adds no bit.
  auto bit = [](int reg) { return reg == kNoRegister ? std::uint16_t{0} : static_cast<std::uint16_t>(1U << reg); };
  std::uint16_t written = 0;
  // These modes step their address register whatever the operation does, even a compare: cmpm
  // (a0)+,(a1)+ gives 0x0300.
  for (const Operand& operand : instruction.operands()) {
    if (operand.kind == OperandKind::PostIncrement || operand.kind == OperandKind::PreDecrement) {
      written |= bit(AddressRegister(operand));
    }
  }
  switch (instruction.operation) {
    case Operation::None:
    case Operation::Cmp:
    case Operation::Cmpi:
    case Operation::Cmpa:
    case Operation::Cmpm:
    case Operation::Tst:
    case Operation::Btst:
    case Operation::Chk:
    case Operation::Pea:
    case Operation::Jmp:
    case Operation::Jsr:
    case Operation::Bcc:
    case Operation::Bra:
    case Operation::Nop:
      return written;
    case Operation::Dbcc:
    case Operation::Link:
    case Operation::Unlk:
      // The register changed is the first operand here: dbcc counts it down, and its last operand
      // is the branch target.
      return written | bit(RegisterOf(First(instruction)));
    case Operation::Exg:
      return written | bit(RegisterOf(First(instruction))) | bit(RegisterOf(Last(instruction)));
    case Operation::Movem: {
      const Operand& last = Last(instruction);
      // A list in last place is loaded from memory: movem.l (a7)+,d0-d1 gives 0x8003. A list in
      // first place is only stored.
      return last.kind == OperandKind::RegisterList ? static_cast<std::uint16_t>(written | last.registers) : written;
    }
    default:
      // An operation not listed above counts as writing its last operand, so move.w d0,d3 gives
      // 0x0008, and a destination in memory adds nothing.
      return instruction.operandCount > 0 ? static_cast<std::uint16_t>(written | bit(RegisterOf(Last(instruction))))
                                          : written;
  }
}

bool AddressesThrough(const Operand& operand, int reg) {
  switch (operand.kind) {
    case OperandKind::Indirect:
    case OperandKind::PostIncrement:
    case OperandKind::PreDecrement:
    case OperandKind::Displacement:
    case OperandKind::Indexed:
      // The index register is not compared: 4(a0,d1.w) matches a0 but not d1.
      return AddressRegister(operand) == reg;
    default:
      return false;
  }
}

bool IsMemorySlot(const Operand& operand) {
  return operand.kind == OperandKind::Displacement || operand.kind == OperandKind::AbsoluteShort ||
         operand.kind == OperandKind::AbsoluteLong;
}

// The upper half holds the kind, so $3C(a0) and the absolute address $3C get different keys. Call
// it only for operands that IsMemorySlot accepts, since any other kind would be keyed as an
// absolute address.
std::uint64_t SlotKey(const Operand& operand) {
  if (operand.kind == OperandKind::Displacement) {
    // Without the 32-bit cast a negative displacement would sign-extend over the kind; -4 gives
    // 0x1FFFFFFFC.
    return (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(operand.displacement);
  }
  return (std::uint64_t{2} << 32) | operand.address;
}

}  // namespace varodine::code_map_internal
