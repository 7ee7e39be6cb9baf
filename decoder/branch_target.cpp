#include "decoder/branch_target.h"

#include "operands/operand_record.h"
#include "text/hex_text.h"
#include "text/line_template.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// `from`: the displacement word's place, or 0 for the instruction word's own.
void AppendTarget(TextBuffer& text, std::int32_t cursor, int displacement, int from) {
  RecordPcRelative(OperandKind::BranchTarget, displacement, std::int64_t{cursor} + 2 + displacement, from);
  AppendTargetDigits(text, std::int64_t{cursor} + 2 + displacement);
}

}  // namespace

// The displacement is the instruction word's own: the target moves with the
// cursor alone.
void AppendBranchTarget(TextBuffer& text, std::int32_t cursor, int displacement) {
  RecordHole(text, text.data() + text.size(), HoleKind::CursorTarget, 0, 0, 2 + displacement);
  AppendTarget(text, cursor, displacement, 0);
}

void AppendWordBranchTarget(const Image& image, std::int32_t cursor, TextBuffer& text) {
  const int displacement = static_cast<std::int16_t>(ImageByte(image, std::int64_t{cursor} + 2) << 8 |
                                                     ImageByte(image, std::int64_t{cursor} + 3));
  RecordHole(text, text.data() + text.size(), HoleKind::WordTarget, 2);
  AppendTarget(text, cursor, displacement, 2);
  ExtensionCount = 2;
}

}  // namespace varodine
