/*
 * Builds the texts of the two-operand arithmetic and logic instructions by appending mnemonic,
 * size suffix and operands to the caller's buffer in print order. Register operands are recorded
 * as they are printed, so the order of the calls is also the order of the recorded operands.
 * Register numbers are still read from the instruction word after an effective address has been
 * rendered, which works because a successful rendering leaves the cursor on that word. Once a step
 * reports OperandFailed, nothing more may be appended, or it would land behind the invalid-word
 * line.
 */
#include "decoder/arithmetic_forms.h"

#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/hex_text.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

std::uint8_t FirstByte(const Image& image, std::int32_t cursor) { return ImageByte(image, cursor); }
std::uint8_t SecondByte(const Image& image, std::int32_t cursor) {
  // Widened before the addition, so that a cursor at the largest 32-bit value does not overflow.
  return ImageByte(image, std::int64_t{cursor} + 1);
}

// The digit of word bits 11-9, recorded as a register operand of `kind`.
void AppendRx(TextBuffer& text, OperandKind kind, const Image& image, std::int32_t cursor) {
  // The shift drops word bit 8 but leaves opcode bits above the register number: 0xD3 >> 1 is
  // 0x69, whose low three bits give register 1.
  RecordRegister(kind, FirstByte(image, cursor) >> 1);
  AppendRegisterDigit(text, FirstByte(image, cursor) >> 1);
}

// The digit of word bits 2-0, likewise.
void AppendRy(TextBuffer& text, OperandKind kind, const Image& image, std::int32_t cursor) {
  RecordRegister(kind, SecondByte(image, cursor));
  AppendRegisterDigit(text, SecondByte(image, cursor));
}

// `open`, Ry, `middle`, Rx, `close`: the source register of word bits 2-0
// first, as the pair forms and cmpm print it; both operands are of `kind`.
void AppendSourceFirstPair(TextBuffer& text, std::string_view open, std::string_view middle,
                           std::string_view close, OperandKind kind, const Image& image, std::int32_t cursor) {
  text += open;
  AppendRy(text, kind, image, cursor);
  text += middle;
  AppendRx(text, kind, image, cursor);
  text += close;
}

// The printed letter also decides the recorded kind, so that text and record agree.
OperandKind RegisterKind(char letter) {
  return letter == 'a' ? OperandKind::AddressRegister : OperandKind::DataRegister;
}

// `xLetter`, Rx, ",", `yLetter`, Ry: exg prints Rx first.
void AppendExchangePair(TextBuffer& text, char xLetter, char yLetter, const Image& image, std::int32_t cursor) {
  text += xLetter;
  AppendRx(text, RegisterKind(xLetter), image, cursor);
  text += ',';
  text += yLetter;
  AppendRy(text, RegisterKind(yLetter), image, cursor);
}

}  // namespace

int AppendToData(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text) {
  text += mnemonic;
  // The size code is kept for the source: an immediate takes one extension word as a byte or word,
  // two as a long.
  const int sizeCode = AppendSizeSuffix(image, cursor, text);
  if (sizeCode == OperandFailed) return OperandFailed;
  if (AppendSourceOperand(image, cursor, sizeCode, text) == OperandFailed) return OperandFailed;
  text += ",d";
  AppendRx(text, OperandKind::DataRegister, image, cursor);
  return 0;
}

int AppendFromData(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text) {
  text += mnemonic;
  const int sizeCode = AppendSizeSuffix(image, cursor, text);
  if (sizeCode == OperandFailed) return OperandFailed;
  text += 'd';
  AppendRx(text, OperandKind::DataRegister, image, cursor);
  text += ',';
  return AppendDestinationOperand(image, cursor, sizeCode, text);
}

int AppendToAddress(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text) {
  // Callers come here with size field 11, which names no size, so word bit 8 chooses: 0xD2 gives
  // ".w " and code 2, 0xD3 gives ".l " and code 4, both with a1.
  const bool odd = (FirstByte(image, cursor) & 1) != 0;
  text += mnemonic;
  text += odd ? ".l " : ".w ";
  if (AppendSourceOperand(image, cursor, odd ? 4 : 2, text) == OperandFailed) return OperandFailed;
  text += ",a";
  AppendRx(text, OperandKind::AddressRegister, image, cursor);
  return 0;
}

int AppendWordMulDiv(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text) {
  text += mnemonic;
  if (AppendSourceOperand(image, cursor, 2, text) == OperandFailed) return OperandFailed;
  text += ",d";
  AppendRx(text, OperandKind::DataRegister, image, cursor);
  return 0;
}

int AppendRegisterPair(const Image& image, std::int32_t& cursor, std::string_view mnemonic, PairSuffix suffix,
                       TextBuffer& text) {
  text += mnemonic;
  // The suffix source is tested first, so that a mnemonic which already carries ".b " does not get
  // a second suffix.
  if (suffix == kSuffixFromSizeField && AppendSizeSuffix(image, cursor, text) == OperandFailed) {
    return OperandFailed;
  }
  // Word bit 3 chooses data registers or predecrement memory.
  if ((SecondByte(image, cursor) & 0x08) == 0) {
    AppendSourceFirstPair(text, "d", ",d", "", OperandKind::DataRegister, image, cursor);
  } else {
    // First byte 0xD3 with second byte 0x0A prints "-(a2),-(a1)".
    AppendSourceFirstPair(text, "-(a", "),-(a", ")", OperandKind::PreDecrement, image, cursor);
  }
  return 0;
}

int AppendMemoryCompare(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  text += "cmpm";
  if (AppendSizeSuffix(image, cursor, text) == OperandFailed) return OperandFailed;
  // Word bit 3 needs no test here, because DecodeLineB calls this only for mode field 001.
  AppendSourceFirstPair(text, "(a", ")+,(a", ")+", OperandKind::PostIncrement, image, cursor);
  return 0;
}

int AppendExchange(const Image& image, std::int32_t cursor, TextBuffer& text) {
  text += "exg.l ";
  // Five bits, size field and mode field together: second byte 0x8A gives 0x11 and Ry 2, so after
  // first byte 0xC3 the text is "exg.l d1,a2".
  const int opmode = SecondByte(image, cursor) >> 3;
  if (opmode == 0x08) AppendExchangePair(text, 'd', 'd', image, cursor);  // two data registers
  if (opmode == 0x09) AppendExchangePair(text, 'a', 'a', image, cursor);  // two address registers
  if (opmode == 0x11) AppendExchangePair(text, 'd', 'a', image, cursor);  // data Rx, address Ry
  // Opmode 0x10 names no pair: the text stays "exg.l ".
  return 0;
}

}  // namespace varodine
