#pragma once

#include "varodine/instruction.h"

namespace varodine {

// Whether the 68000 executes the decoded instruction as it stands: its
// instruction word has the bit pattern of a 68000 instruction, and its
// mnemonic, size and operands are ones that instruction allows. Looks at the
// decoded instruction only (its first word, mnemonic, size and operand
// kinds); Decode calls it once the rest is filled in, the listing never.
bool IsLegal(const Instruction& instruction);

}  // namespace varodine
