// The C interface (<varodine/varodine_c.h>): Decode and WriteListing of the
// public C++ headers, with plain structures, caller's buffers and return
// codes. No exception leaves these functions: the only one that the calls
// inside can throw is an allocation's failure.
#include "varodine/varodine_c.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "bindings/c/c_buffers.h"
#include "varodine/instruction.h"
#include "varodine/varodine.h"

namespace varodine {

namespace {

// The C constants are the values of the C++ enumerations.
constexpr bool SameKind(int cValue, OperandKind kind) { return cValue == static_cast<int>(kind); }
// ToC turns a C++ kind into its C number with a plain static_cast, so the numbers must be equal.
// These checks prove it while compiling, and a kind that is moved or renumbered stops the build
// instead of giving callers a wrong kind.
static_assert(SameKind(VARODINE_OPERAND_DATA_REGISTER, OperandKind::DataRegister));
static_assert(SameKind(VARODINE_OPERAND_ADDRESS_REGISTER, OperandKind::AddressRegister));
static_assert(SameKind(VARODINE_OPERAND_INDIRECT, OperandKind::Indirect));
static_assert(SameKind(VARODINE_OPERAND_POST_INCREMENT, OperandKind::PostIncrement));
static_assert(SameKind(VARODINE_OPERAND_PRE_DECREMENT, OperandKind::PreDecrement));
static_assert(SameKind(VARODINE_OPERAND_DISPLACEMENT, OperandKind::Displacement));
static_assert(SameKind(VARODINE_OPERAND_INDEXED, OperandKind::Indexed));
static_assert(SameKind(VARODINE_OPERAND_ABSOLUTE_SHORT, OperandKind::AbsoluteShort));
static_assert(SameKind(VARODINE_OPERAND_ABSOLUTE_LONG, OperandKind::AbsoluteLong));
static_assert(SameKind(VARODINE_OPERAND_PC_DISPLACEMENT, OperandKind::PcDisplacement));
static_assert(SameKind(VARODINE_OPERAND_PC_INDEXED, OperandKind::PcIndexed));
static_assert(SameKind(VARODINE_OPERAND_IMMEDIATE, OperandKind::Immediate));
static_assert(SameKind(VARODINE_OPERAND_QUICK, OperandKind::Quick));
static_assert(SameKind(VARODINE_OPERAND_REGISTER_LIST, OperandKind::RegisterList));
static_assert(SameKind(VARODINE_OPERAND_CCR, OperandKind::Ccr));
static_assert(SameKind(VARODINE_OPERAND_SR, OperandKind::Sr));
static_assert(SameKind(VARODINE_OPERAND_USP, OperandKind::Usp));
static_assert(SameKind(VARODINE_OPERAND_BRANCH_TARGET, OperandKind::BranchTarget));
// BranchTarget is 17, the last of the eighteen values from 0 that the lines above check. A kind
// put in front of it shifts this number, and the build stops with the message.
static_assert(static_cast<int>(OperandKind::BranchTarget) == 17, "a new operand kind needs its C constant");

constexpr bool SameFlow(int cValue, Flow flow) { return cValue == static_cast<int>(flow); }
static_assert(SameFlow(VARODINE_FLOW_NONE, Flow::None));
static_assert(SameFlow(VARODINE_FLOW_JUMP, Flow::Jump));
static_assert(SameFlow(VARODINE_FLOW_BRANCH, Flow::Branch));
static_assert(SameFlow(VARODINE_FLOW_CALL, Flow::Call));
static_assert(SameFlow(VARODINE_FLOW_RETURN, Flow::Return));
static_assert(SameFlow(VARODINE_FLOW_TRAP, Flow::Trap));
static_assert(static_cast<int>(Flow::Trap) == 5, "a new flow needs its C constant");

// ToC copies operands, bytes and texts without comparing sizes itself, so the C limits have to
// equal the C++ ones. The text size has one more than the longest text, for the closing NUL.
static_assert(VARODINE_MAX_OPERANDS == kMaxOperands);
static_assert(VARODINE_MAX_INSTRUCTION_BYTES == kMaxInstructionBytes);
static_assert(VARODINE_TEXT_SIZE == kMaxTextLength + 1);

using c_interface::CopyText;

// These two fill in a structure already zeroed.
void ToC(const Operand& operand, varodine_operand& c) {
  c.kind = static_cast<int>(operand.kind);
  c.reg = operand.reg;
  // A bool becomes exactly 1 or 0, since the C structure has plain numbers here.
  c.index_is_address = operand.index.address ? 1 : 0;
  c.index_reg = operand.index.reg;
  c.index_size = operand.index.size;
  c.displacement = operand.displacement;
  c.value = operand.value;
  c.address = operand.address;
  c.registers = operand.registers;
}

void ToC(const Instruction& instruction, varodine_instruction& c) {
  c.offset = instruction.offset;
  c.address = instruction.address;
  c.length = instruction.length;
  c.valid = instruction.valid ? 1 : 0;
  c.legal = instruction.legal ? 1 : 0;
  // The whole byte array is copied whatever the instruction's length; the length and
  // bytes_in_image fields tell a caller how much of it counts.
  std::copy(instruction.bytes.begin(), instruction.bytes.end(), c.bytes);
  c.bytes_in_image = instruction.bytesInImage;
  CopyText(instruction.text(), c.text);
  CopyText(instruction.mnemonic(), c.mnemonic);
  c.size = instruction.size;
  c.flow = static_cast<int>(instruction.flow);
  // Two fields carry the optional target, because 0 is an address that a target can have:
  // has_target 1 with target 0 is a jump to address 0, has_target 0 with target 0 is no target.
  c.has_target = instruction.target.has_value() ? 1 : 0;
  c.target = instruction.target.value_or(0);
  c.operand_count = instruction.operandCount;
  // Only the operands in use are converted. The slots after them keep the zeros that DecodeInto
  // wrote.
  for (std::size_t k = 0; k < instruction.operands().size(); ++k) ToC(instruction.operands()[k], c.operands[k]);
}

// varodine_decode and varodine_decode_fields: `decode` is Decode or
// DecodeFields, whose empty text leaves text and mnemonic empty strings.
int DecodeInto(Instruction (*decode)(Image, std::int32_t, std::uint32_t), const std::uint8_t* image,
               std::size_t image_size, std::int32_t offset, std::uint32_t base, varodine_instruction* out) {
  // This check has to precede the memset, which writes through the pointer.
  if (out == nullptr) return VARODINE_ERROR_NULL;
  // Every byte, padding too, so that a caller may compare whole structures.
  std::memset(out, 0, sizeof *out);
  // From here on a refused call leaves a zeroed structure behind, so a caller that overlooks the
  // code reads no stale instruction. A NULL image passes when its size is 0 and is then refused by
  // the offset check.
  if (image == nullptr && image_size > 0) return VARODINE_ERROR_NULL;
  // The negative test comes first, as the cast would turn -1 into a huge number. In an empty image
  // even offset 0 is refused, because 0 >= 0.
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= image_size) return VARODINE_ERROR_OFFSET;
  // A C++ exception must not run through a C caller's frames, so it ends here as a return code.
  try {
    ToC(decode(Image(image, image_size), offset, base), *out);
  } catch (...) {
    return VARODINE_ERROR_MEMORY;
  }
  // Success is reported as the instruction's length, which a caller can add to the offset to reach
  // the next instruction.
  return out->length;
}

}  // namespace

}  // namespace varodine

extern "C" {

const char* varodine_error_text(int code) {
  // Functions that return a length on success share this table: a result of 4 from varodine_decode
  // is text for "no error" too, so a caller may pass in a return value unchecked.
  if (code >= VARODINE_OK) return "no error";
  // The texts are string literals, so the pointer stays valid for the whole run and the caller
  // must not free it.
  switch (code) {
    case VARODINE_ERROR_NULL:
      return "a pointer that must not be NULL is NULL";
    case VARODINE_ERROR_OFFSET:
      return "offset outside the image";
    case VARODINE_ERROR_BUFFER:
      return "buffer too small for the listing";
    case VARODINE_ERROR_MEMORY:
      return "out of memory";
    case VARODINE_ERROR_ENTRY:
      return "entry point outside the image or odd";
    case VARODINE_ERROR_RANGE:
      return "linear range outside the image";
    case VARODINE_ERROR_INDEX:
      return "index past the count";
    case VARODINE_ERROR_SIZE:
      return "image of 2,147,483,648 bytes or more";
    case VARODINE_ERROR_OPTION:
      return "code map option outside its values";
    case VARODINE_ERROR_HINTS:
      return "hints that cannot be read or do not fit the image";
    default:
      return "unknown error code";
  }
}

int varodine_decode(const uint8_t* image, size_t image_size, int32_t offset, uint32_t base,
                    varodine_instruction* out) {
  // The two decoding functions differ just in the decoder they hand over; argument checks, zeroing
  // and error codes are DecodeInto's.
  return varodine::DecodeInto(varodine::Decode, image, image_size, offset, base, out);
}

int varodine_decode_fields(const uint8_t* image, size_t image_size, int32_t offset, uint32_t base,
                           varodine_instruction* out) {
  return varodine::DecodeInto(varodine::DecodeFields, image, image_size, offset, base, out);
}

int varodine_listing(const uint8_t* image, size_t image_size, int32_t start, int32_t end, char* buffer,
                     size_t capacity, size_t* length) {
  // Cleared before the checks, so that an early error return leaves a length of 0 rather than the
  // caller's old value.
  if (length != nullptr) *length = 0;
  // A NULL pointer is accepted for an empty image and for a buffer of capacity 0, where there is
  // nothing to read or write through it.
  if ((image == nullptr && image_size > 0) || (buffer == nullptr && capacity > 0)) return VARODINE_ERROR_NULL;
  if (start < 0) return VARODINE_ERROR_OFFSET;
  // Room for the listing's bytes, one byte being kept for the NUL.
  const std::size_t room = capacity > 0 ? capacity - 1 : 0;
  std::size_t written = 0;
  try {
    // For a capacity of 100 the room is 99. Capacity 0 is treated apart above, because 0 - 1 in an
    // unsigned type would be the largest size instead of none.
    varodine::c_interface::CallerBuffer target(buffer, room);
    std::ostream out(&target);
    if (!varodine::WriteListing(varodine::Image(image, image_size), start, end, out)) return VARODINE_ERROR_MEMORY;
    // The count is taken inside the block, since target ends with it, and is handed to FinishText,
    // which settles the return code.
    written = target.Written();
  } catch (...) {
    return VARODINE_ERROR_MEMORY;
  }
  return varodine::c_interface::FinishText(buffer, capacity, written, length);
}

}  // extern "C"
