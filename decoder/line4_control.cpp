#include "decoder/line4_control.h"

#include <string_view>

#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/hex_text.h"
#include "text/line_template.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

int AppendFixed(std::string_view mnemonic, TextBuffer& text) {
  text += mnemonic;
  return 0;
}

// rte, rts, rtr; trapv.
int AppendFixedFlow(std::string_view mnemonic, Flow flow, TextBuffer& text) {
  RecordFlow(flow);
  return AppendFixed(mnemonic, text);
}

// The trap vector, second byte bits 3-0, in decimal: the one place where the
// listing writes a number in decimal.
int AppendTrap(std::uint8_t second, TextBuffer& text) {
  const int vector = second & 0x0F;
  RecordFlow(Flow::Trap);
  RecordQuick(static_cast<std::uint32_t>(vector));
  text += "trap #";
  if (vector < 10) {
    text += HexDigits[vector];
  } else {
    text += '1';
    text += HexDigits[vector - 10];
  }
  return 0;
}

// The four digits of the word at Cursor + 2, as stored, which the
// instruction reads itself (link's displacement, stop's data).
int AppendInstructionWord(const Image& image, std::int32_t cursor, TextBuffer& text) {
  RecordHole(text, text.data() + text.size(), HoleKind::Hex, 2, 2);
  RecordImmediate(static_cast<std::uint32_t>(ImageByte(image, std::int64_t{cursor} + 2) << 8 |
                                             ImageByte(image, std::int64_t{cursor} + 3)),
                  2, 2);
  AppendHexByte(text, ImageByte(image, std::int64_t{cursor} + 2));
  AppendHexByte(text, ImageByte(image, std::int64_t{cursor} + 3));
  ExtensionCount = 2;
  return 0;
}

// A piece, the address register of word bits 2-0, and a piece after it.
int AppendAddressRegister(std::string_view before, std::uint8_t second, std::string_view after, TextBuffer& text) {
  RecordRegister(OperandKind::AddressRegister, second);
  text += before;
  AppendRegisterDigit(text, second);
  text += after;
  return 0;
}

int AppendLink(const Image& image, std::int32_t cursor, std::uint8_t second, TextBuffer& text) {
  AppendAddressRegister("link a", second, ",#$", text);
  return AppendInstructionWord(image, cursor, text);
}

int AppendStop(const Image& image, std::int32_t cursor, TextBuffer& text) {
  text += "stop #$";
  return AppendInstructionWord(image, cursor, text);
}

// move to and from the user stack pointer: the address register of word
// bits 2-0 and usp, in the text's order.
int AppendMoveToUsp(std::uint8_t second, TextBuffer& text) {
  AppendAddressRegister("move.l a", second, ",usp", text);
  RecordNamedRegister(OperandKind::Usp);
  return 0;
}

int AppendMoveFromUsp(std::uint8_t second, TextBuffer& text) {
  RecordNamedRegister(OperandKind::Usp);
  return AppendAddressRegister("move.l usp,a", second, "", text);
}

// jsr and jmp have an operand without size: an immediate shows no digits.
int AppendJump(const Image& image, std::int32_t& cursor, std::string_view mnemonic, Flow flow, TextBuffer& text) {
  RecordFlow(flow);
  text += mnemonic;
  return AppendSourceOperand(image, cursor, 0, text);
}

}  // namespace

int DecodeControlGroup(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  const int group = second & 0xF0;
  const bool bit3 = (second & 0x08) != 0;

  if (group == 0x40) return AppendTrap(second, text);
  if (group == 0x50 && !bit3) return AppendLink(image, cursor, second, text);
  if (group == 0x50 && bit3) return AppendAddressRegister("unlk a", second, "", text);
  if (group == 0x60 && !bit3) return AppendMoveToUsp(second, text);
  if (group == 0x60 && bit3) return AppendMoveFromUsp(second, text);
  if (second == 0x70) return AppendFixed("reset", text);
  if (second == 0x71) return AppendFixed("nop", text);
  if (second == 0x72) return AppendStop(image, cursor, text);
  if (second == 0x73) return AppendFixedFlow("rte", Flow::Return, text);
  if (second == 0x75) return AppendFixedFlow("rts", Flow::Return, text);
  if (second == 0x76) return AppendFixedFlow("trapv", Flow::Trap, text);
  if (second == 0x77) return AppendFixedFlow("rtr", Flow::Return, text);
  if ((second & 0x40) == 0) return AppendJump(image, cursor, "jsr ", Flow::Call, text);
  return AppendJump(image, cursor, "jmp ", Flow::Jump, text);
}

}  // namespace varodine
