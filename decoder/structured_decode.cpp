// Decode: one instruction as data. The decoder runs exactly as it does for a
// listing line, with the instruction being filled as the place where the
// renderers and handlers record each operand; what the text alone tells
// (mnemonic, size) is read off the text, and the target off the operands.
#include <algorithm>
#include <string_view>

#include "decoder/decode_instruction.h"
#include "decoder/legal_forms.h"
#include "operands/operand_record.h"
#include "text/image.h"
#include "text/text_buffer.h"
#include "varodine/instruction.h"

namespace varodine {

constinit thread_local Instruction* RecordedInstruction = nullptr;

namespace {

// The mnemonic runs to the first "." or blank; a "." is followed by the size.
void ReadMnemonicAndSize(Instruction& instruction) {
  const char* text = instruction.textBuffer.data();
  std::int32_t end = 0;
  while (end < instruction.textLength && text[end] != '.' && text[end] != ' ') ++end;
  instruction.mnemonicLength = end;
  if (end + 1 < instruction.textLength && text[end] == '.') instruction.size = text[end + 1];
}

// A jump, branch or call goes to its branch target, pc-relative or absolute
// operand; a pc-index operand depends on a register, so it tells nothing.
// Any other instruction refers to the address of its pc-relative operand.
std::optional<std::uint32_t> TargetOf(const Instruction& instruction) {
  const bool transfer =
      instruction.flow == Flow::Jump || instruction.flow == Flow::Branch || instruction.flow == Flow::Call;
  for (const Operand& operand : instruction.operands()) {
    switch (operand.kind) {
      case OperandKind::BranchTarget:
      case OperandKind::PcDisplacement:
        return operand.address;
      case OperandKind::AbsoluteShort:
      case OperandKind::AbsoluteLong:
        if (transfer) return operand.address;
        break;
      case OperandKind::PcIndexed:
        if (!transfer) return operand.address;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

Instruction Decode(Image image, std::int32_t offset, std::uint32_t base) {
  Instruction instruction;
  instruction.offset = offset;
  instruction.address = base + static_cast<std::uint32_t>(offset);
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= image.size()) return instruction;

  // Straight into the instruction's own text: no text is longer.
  TextBuffer line(instruction.textBuffer.data(), instruction.textBuffer.size());
  instruction.valid = true;
  RecordedInstruction = &instruction;
  std::int32_t cursor = offset;
  AppendInstructionText(image, cursor, line);
  RecordedInstruction = nullptr;

  // The advance, also where the cursor stops at the largest offset.
  instruction.length = instruction.valid ? (ExtensionCount == 1 ? 2 : ExtensionCount) + 2 : 2;
  // The text without a trailer; of the invalid-word line, "dc.w $XXXX".
  constexpr std::size_t kInvalidWordText = std::string_view("dc.w $XXXX").size();
  instruction.textLength = static_cast<std::int32_t>(instruction.valid ? line.size() : kInvalidWordText);
  ReadMnemonicAndSize(instruction);

  const std::uint64_t available = image.size() - static_cast<std::uint64_t>(offset);
  instruction.bytesInImage = static_cast<std::int32_t>(std::min<std::uint64_t>(available, instruction.length));
  if (instruction.bytesInImage == instruction.length) {
    std::copy_n(image.data() + offset, instruction.length, instruction.bytes.data());
  } else {
    for (std::int32_t k = 0; k < instruction.length; ++k) {
      instruction.bytes[static_cast<std::size_t>(k)] = ImageByte(image, std::int64_t{offset} + k);
    }
  }
  instruction.target = TargetOf(instruction);
  instruction.operation = LegalOperation(instruction);
  instruction.legal = instruction.operation != Operation::None;
  if (instruction.operation == Operation::Bcc || instruction.operation == Operation::Dbcc ||
      instruction.operation == Operation::Scc) {
    instruction.condition = static_cast<Condition>(instruction.bytes[0] & 0x0F);
  }
  return instruction;
}

}  // namespace varodine
