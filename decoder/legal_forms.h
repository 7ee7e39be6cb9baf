#pragma once

#include "varodine/instruction.h"

namespace varodine {

// The 68000 instruction that the processor executes the decoded instruction
// as: its instruction word has the bit pattern of that instruction, and its
// mnemonic, size and operands are ones it allows. None when the processor
// does not run it as it stands. Looks at the decoded instruction only (its
// first word, mnemonic, size and operand kinds); Decode calls it once the
// rest is filled in, the listing never.
Operation LegalOperation(const Instruction& instruction);

}  // namespace varodine
