#include <string_view>

#include "decoder/line4_control.h"
#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/hex_text.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// A source of `sizeCode`, then the status register it is moved to.
int AppendMoveToStatus(const Image& image, std::int32_t& cursor, int sizeCode, std::string_view target,
                       OperandKind targetKind, TextBuffer& text) {
  text += ' ';
  if (AppendSourceOperand(image, cursor, sizeCode, text) == OperandFailed) return OperandFailed;
  RecordNamedRegister(targetKind);
  text += target;
  return 0;
}

// First bytes 0x40 to 0x46, size field 11: the status-register moves, chosen
// by first byte bits 2-1. 0x42 has none and is the bare "move".
int AppendStatusRegisterMove(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const int kind = ImageByte(image, cursor) & 0x06;
  text += "move";
  if (kind == 0x00) {
    RecordNamedRegister(OperandKind::Sr);
    text += " sr,";
    return AppendDestinationOperand(image, cursor, 2, text);
  }
  // move to ccr keeps only the low byte of the word it reads, so its source
  // is a byte: an immediate shows that byte, as ori, andi and eori to ccr do.
  if (kind == 0x04) return AppendMoveToStatus(image, cursor, 1, ",ccr", OperandKind::Ccr, text);
  if (kind == 0x06) return AppendMoveToStatus(image, cursor, 2, ",sr", OperandKind::Sr, text);
  return 0;
}

// Either operand renderer: both take the effective address of the second byte.
using OperandRenderer = int (*)(const Image&, std::int32_t&, int, TextBuffer&);
constexpr OperandRenderer kSource = AppendSourceOperand;
constexpr OperandRenderer kDestination = AppendDestinationOperand;

// A mnemonic, the size field, and an operand of that size (negx, clr, neg,
// not, tst).
int AppendSized(const Image& image, std::int32_t& cursor, std::string_view mnemonic, OperandRenderer render,
                TextBuffer& text) {
  text += mnemonic;
  const int sizeCode = AppendSizeSuffix(image, cursor, text);
  if (sizeCode == OperandFailed) return OperandFailed;
  return render(image, cursor, sizeCode, text);
}

// A mnemonic with its size written in, and an operand of that size.
int AppendFixedSize(const Image& image, std::int32_t& cursor, std::string_view mnemonic, int sizeCode,
                    OperandRenderer render, TextBuffer& text) {
  text += mnemonic;
  return render(image, cursor, sizeCode, text);
}

// illegal: a trap of its own.
int AppendIllegal(TextBuffer& text) {
  RecordFlow(Flow::Trap);
  text += "illegal";
  return 0;
}

// A mnemonic and the data register of word bits 2-0.
int AppendDataRegister(std::string_view mnemonic, std::uint8_t second, TextBuffer& text) {
  RecordRegister(OperandKind::DataRegister, second);
  text += mnemonic;
  AppendRegisterDigit(text, second);
  return 0;
}

// ext: word bit 6 chooses the size it extends to.
int AppendExtend(std::uint8_t second, TextBuffer& text) {
  text += "ext";
  return AppendDataRegister((second & 0x40) == 0 ? ".w d" : ".l d", second, text);
}

// lea and chk: a source, then the register of word bits 11-9 ("a" or "d").
int AppendSourceToRegister(const Image& image, std::int32_t& cursor, std::string_view mnemonic, int sizeCode,
                           std::string_view registerKind, TextBuffer& text) {
  if (AppendFixedSize(image, cursor, mnemonic, sizeCode, kSource, text) == OperandFailed) return OperandFailed;
  RecordRegister(registerKind == "a" ? OperandKind::AddressRegister : OperandKind::DataRegister,
                 ImageByte(image, cursor) >> 1);
  text += ',';
  text += registerKind;
  AppendRegisterDigit(text, ImageByte(image, cursor) >> 1);
  return 0;
}

}  // namespace

int DecodeMiscellaneous(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  const bool sizeField11 = (second & 0xC0) == 0xC0;
  const bool modeField000 = (second & 0x38) == 0;

  if (first < 0x48 && (first & 1) == 0 && sizeField11) return AppendStatusRegisterMove(image, cursor, text);
  if (first == 0x40) return AppendSized(image, cursor, "negx", kDestination, text);
  if (first == 0x42) return AppendSized(image, cursor, "clr", kDestination, text);
  if (first == 0x44) return AppendSized(image, cursor, "neg", kDestination, text);
  if (first == 0x46) return AppendSized(image, cursor, "not", kDestination, text);
  if (first == 0x48 && modeField000 && second >= 0x80) return AppendExtend(second, text);
  if (first == 0x48 && second < 0x40) return AppendFixedSize(image, cursor, "nbcd.b ", 1, kDestination, text);
  if (first == 0x48 && (second & 0xC0) == 0x40 && modeField000) return AppendDataRegister("swap.w d", second, text);
  if (first == 0x48 && (second & 0xC0) == 0x40) return AppendFixedSize(image, cursor, "pea.l ", 4, kSource, text);
  if (first == 0x4A && second == 0xFC) return AppendIllegal(text);
  if (first == 0x4A && sizeField11) return AppendFixedSize(image, cursor, "tas.b ", 1, kDestination, text);
  if (first == 0x4A) return AppendSized(image, cursor, "tst", kSource, text);
  if (first == 0x4E) return DecodeControlGroup(image, cursor, text);
  if ((first & 1) == 0) return DecodeMovem(image, cursor, text);
  if (second & 0x40) return AppendSourceToRegister(image, cursor, "lea.l ", 4, "a", text);
  RecordFlow(Flow::Trap);  // chk traps when the register is out of bounds
  return AppendSourceToRegister(image, cursor, "chk.w ", 2, "d", text);
}

}  // namespace varodine
