#include <cstdint>

#include "decoder/branch_target.h"
#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "text/condition_names.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// bra and bsr stand where the conditions t and f would; every other
// condition is "b" and its name.
void AppendBranchMnemonic(int condition, TextBuffer& text) {
  if (condition == 0) {
    RecordFlow(Flow::Jump);
    text += "bra";
  } else if (condition == 1) {
    RecordFlow(Flow::Call);
    text += "bsr";
  } else {
    RecordFlow(Flow::Branch);
    text += 'b';
    text += ConditionNames[condition];
  }
}

}  // namespace

int DecodeBranch(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  AppendBranchMnemonic(first & 0x0F, text);

  // Only a second byte of 0x00 announces the displacement word; any other is
  // the displacement itself, signed (0xFF is -1).
  if (second == 0x00) {
    text += ".w $";
    AppendWordBranchTarget(image, cursor, text);
    return 0;
  }
  text += ".b $";
  AppendBranchTarget(text, cursor, static_cast<std::int8_t>(second));
  ExtensionCount = 0;
  return 0;
}

}  // namespace varodine
