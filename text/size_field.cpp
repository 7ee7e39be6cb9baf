/*
 * Turns a size field into its suffix and byte count, or replaces the whole instruction with an
 * invalid-word line when it cannot be decoded.
 */
#include "text/size_field.h"

#include <limits>

#include "operands/operand_record.h"
#include "text/line_template.h"
#include "text/line_text.h"
#include "text/text_buffer.h"

namespace varodine {

int AppendSizeSuffix(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const unsigned second = ImageByte(image, std::int64_t{cursor} + 1);
  if (second < 0x40) {
    text += ".b ";
    return 1;
  }
  // Field 0 has already returned, so 1 to 3 remain: 0x80 gives 2, hence ".l " and 4.
  const unsigned field = second >> 6;
  if (field == 1) {
    text += ".w ";
    return 2;
  }
  if (field == 2) {
    text += ".l ";
    return 4;
  }
  return FailInstruction(image, cursor, text);
}

constinit thread_local std::size_t InstructionStart = 0;

int FailInstruction(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  RecordInvalidWord();
  RecordNoHoles();
  // The partial text goes first, and the cursor moves last because the new line shows the word and
  // offset at its old place.
  text.resize(InstructionStart);
  AppendInvalidWordLine(text, image, cursor);
  AdvanceCursor(cursor, 2);
  return OperandFailed;
}

}  // namespace varodine
