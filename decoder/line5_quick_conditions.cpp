#include <string_view>

#include "decoder/branch_target.h"
#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/condition_names.h"
#include "text/hex_text.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// "db", the condition, the counter register of word bits 2-0 and the target
// of the displacement word.
int AppendDecrementAndBranch(const Image& image, std::int32_t cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  RecordFlow(Flow::Branch);
  text += "db";
  text += ConditionNames[first & 0x0F];
  RecordRegister(OperandKind::DataRegister, second);
  text += " d";
  AppendRegisterDigit(text, second);
  text += ",$";
  AppendWordBranchTarget(image, cursor, text);
  return 0;
}

// "s", the condition and a byte destination.
int AppendSetOnCondition(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  text += 's';
  text += ConditionNames[first & 0x0F];
  text += ".b ";
  return AppendDestinationOperand(image, cursor, 1, text);
}

// addq or subq: the mnemonic, the size, "#$" with the quick digit, and the
// destination at that size.
int AppendQuick(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text) {
  text += mnemonic;
  const int sizeCode = AppendSizeSuffix(image, cursor, text);
  if (sizeCode == OperandFailed) return OperandFailed;
  RecordQuick(QuickNumber(ImageByte(image, cursor)));
  text += "#$";
  AppendQuickDigit(text, ImageByte(image, cursor));
  text += ',';
  return AppendDestinationOperand(image, cursor, sizeCode, text);
}

}  // namespace

int DecodeQuickAndConditions(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);

  if ((second & 0xC0) == 0xC0 && (second & 0x38) == 0x08) return AppendDecrementAndBranch(image, cursor, text);
  if ((second & 0xC0) == 0xC0) return AppendSetOnCondition(image, cursor, text);
  if ((first & 1) == 0) return AppendQuick(image, cursor, "addq", text);
  return AppendQuick(image, cursor, "subq", text);
}

}  // namespace varodine
