/*
 * Turns the instruction at the cursor into a line of text, through a table of handlers indexed by
 * the high four bits of the first byte. A handler appends text and leaves the number of extension
 * bytes in the shared ExtensionCount, from which the frame then moves the cursor.
 */
#include "decoder/decode_instruction.h"

#include <array>

#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "text/line_text.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// The dispatch on the first byte, by its opcode line (high four bits).
constexpr std::array<LineHandler, 16> kHandlerByLine = {
    DecodeImmediateBitMovep,   // 0x00-0x0F
    DecodeMove,                // 0x10-0x1F
    DecodeMove,                // 0x20-0x2F
    DecodeMove,                // 0x30-0x3F
    DecodeMiscellaneous,       // 0x40-0x4F
    DecodeQuickAndConditions,  // 0x50-0x5F
    DecodeBranch,              // 0x60-0x6F
    DecodeMoveq,               // 0x70-0x7F
    DecodeArithmeticLogic,     // 0x80-0x8F
    DecodeArithmeticLogic,     // 0x90-0x9F
    DecodeInvalidLine,         // 0xA0-0xAF
    DecodeArithmeticLogic,     // 0xB0-0xBF
    DecodeArithmeticLogic,     // 0xC0-0xCF
    DecodeArithmeticLogic,     // 0xD0-0xDF
    DecodeShiftRotate,         // 0xE0-0xEF
    DecodeInvalidLine,         // 0xF0-0xFF
};

}  // namespace

int DecodeInvalidLine(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  RecordInvalidWord();
  // Returning 0 leaves the trailer and the cursor step to AppendInstruction; OperandFailed would
  // skip both.
  AppendInvalidWord(text, image, cursor);
  return 0;
}

int AppendInstructionText(const Image& image, std::int32_t& cursor, TextBuffer& listing) {
  // Both are shared state that must be set before the handler runs: a stale count would move the
  // cursor too far, and the listing may already hold earlier lines.
  ExtensionCount = 0;
  InstructionStart = listing.size();
  const std::uint8_t first = ImageByte(image, cursor);
  return kHandlerByLine[first >> 4](image, cursor, listing);
}

void AppendInstruction(const Image& image, std::int32_t& cursor, TextBuffer& listing) {
  // The failure protocol has already moved the cursor.
  if (AppendInstructionText(image, cursor, listing) == OperandFailed) return;

  AppendOffsetTrailer(listing, cursor);
  // A single extension byte still occupies a whole word, so the cursor moves by 4, not 3, and
  // keeps its parity.
  if (ExtensionCount == 1) ExtensionCount = 2;
  AdvanceCursor(cursor, ExtensionCount + 2);
}

void DecodeInstruction(Image image, std::int32_t& cursor, std::string& instructionText) {
  char storage[kLineRoom];
  TextBuffer line(storage, sizeof storage);
  AppendInstruction(image, cursor, line);
  instructionText.assign(line.data(), line.size());
}

std::string DecodeInstruction(Image image, std::int32_t& cursor) {
  std::string instructionText;
  DecodeInstruction(image, cursor, instructionText);
  return instructionText;
}

}  // namespace varodine
