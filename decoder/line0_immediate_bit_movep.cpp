#include <array>
#include <string_view>

#include "decoder/line_handlers.h"
#include "operands/operand_record.h"
#include "operands/operands.h"
#include "text/hex_text.h"
#include "text/line_template.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

// The bit instructions by word bits 7-6.
constexpr std::array<std::string_view, 4> kBitMnemonics = {"btst", "bchg", "bclr", "bset"};

// Data that the handler prints itself from the bytes behind the instruction
// word: a byte sits in the low byte of its extension word, whose high byte is
// never shown.
void AppendExtensionData(const Image& image, std::int32_t cursor, int sizeCode, TextBuffer& text) {
  RecordHole(text, text.data() + text.size(), HoleKind::Hex, sizeCode == 1 ? 3 : 2, sizeCode);
  switch (sizeCode) {
    case 1:
      AppendHexByte(text, ImageByte(image, std::int64_t{cursor} + 3));
      return;
    case 2:
      for (int k = 2; k <= 3; ++k) AppendHexByte(text, ImageByte(image, std::int64_t{cursor} + k));
      return;
    default:
      for (int k = 2; k <= 5; ++k) AppendHexByte(text, ImageByte(image, std::int64_t{cursor} + k));
      return;
  }
}

// The same data as a number, and recorded as the immediate it is.
void RecordExtensionData(const Image& image, std::int32_t cursor, int sizeCode) {
  std::uint32_t value = 0;
  for (int k = sizeCode == 1 ? 3 : 2; k <= (sizeCode == 4 ? 5 : 3); ++k) {
    value = value << 8 | ImageByte(image, std::int64_t{cursor} + k);
  }
  RecordImmediate(value, sizeCode == 1 ? 3 : 2, sizeCode);
}

// ori, andi and eori to ccr or sr: mnemonic, suffix and "#$", the immediate
// and the register. ExtensionCount is the immediate's size, so that a byte
// counts 1 until the frame rounds it up to its word.
int AppendStatusForm(const Image& image, std::int32_t cursor, std::string_view mnemonic, int sizeCode,
                     std::string_view suffix, std::string_view registerName, OperandKind registerKind,
                     TextBuffer& text) {
  text += mnemonic;
  ExtensionCount = sizeCode;
  text += suffix;
  RecordExtensionData(image, cursor, sizeCode);
  AppendExtensionData(image, cursor, sizeCode, text);
  RecordNamedRegister(registerKind);
  text += registerName;
  return 0;
}

int AppendCcrForm(const Image& image, std::int32_t cursor, std::string_view mnemonic, TextBuffer& text) {
  return AppendStatusForm(image, cursor, mnemonic, 1, ".b #$", ",ccr", OperandKind::Ccr, text);
}

int AppendSrForm(const Image& image, std::int32_t cursor, std::string_view mnemonic, TextBuffer& text) {
  return AppendStatusForm(image, cursor, mnemonic, 2, ".w #$", ",sr", OperandKind::Sr, text);
}

// mnemonic, size suffix, "#$", the immediate, ",", the destination. The
// immediate counts its own size, so a byte immediate stays 1 until the
// destination renderer makes it a whole word.
int AppendGeneralForm(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text) {
  text += mnemonic;
  const int sizeCode = AppendSizeSuffix(image, cursor, text);
  if (sizeCode == OperandFailed) return OperandFailed;
  text += "#$";
  ExtensionCount = sizeCode;
  RecordExtensionData(image, cursor, sizeCode);
  AppendExtensionData(image, cursor, sizeCode, text);
  text += ',';
  return AppendDestinationOperand(image, cursor, sizeCode, text);
}

// The bit number as stored, two digits from the low byte of its word.
int AppendStaticBitForm(const Image& image, std::int32_t& cursor, std::uint8_t second, TextBuffer& text) {
  text += kBitMnemonics[second >> 6];
  text += " #$";
  ExtensionCount = 2;
  RecordExtensionData(image, cursor, 1);
  AppendExtensionData(image, cursor, 1, text);
  text += ',';
  return AppendDestinationOperand(image, cursor, 1, text);
}

// The bit number in the data register of word bits 11-9.
int AppendDynamicBitForm(const Image& image, std::int32_t& cursor, std::uint8_t first, std::uint8_t second,
                         TextBuffer& text) {
  text += kBitMnemonics[second >> 6];
  RecordRegister(OperandKind::DataRegister, first >> 1);
  text += " d";
  AppendRegisterDigit(text, first >> 1);
  text += ',';
  return AppendDestinationOperand(image, cursor, 1, text);
}

// Word bit 6 chooses the size, word bit 7 the direction: clear is memory to
// register. The displacement prints as stored, without sign.
int AppendMovepForm(const Image& image, std::int32_t cursor, std::uint8_t first, std::uint8_t second,
                    TextBuffer& text) {
  text += "movep";
  text += (second & 0x40) ? ".l " : ".w ";
  ExtensionCount = 2;
  const auto displacement = static_cast<std::int16_t>(ImageByte(image, std::int64_t{cursor} + 2) << 8 |
                                                      ImageByte(image, std::int64_t{cursor} + 3));
  if (second < 0x80) {
    RecordDisplacement(OperandKind::Displacement, second, displacement, 2);
    text += '$';
    AppendExtensionData(image, cursor, 2, text);
    text += "(a";
    AppendRegisterDigit(text, second);
    RecordRegister(OperandKind::DataRegister, first >> 1);
    text += "),d";
    AppendRegisterDigit(text, first >> 1);
  } else {
    RecordRegister(OperandKind::DataRegister, first >> 1);
    text += 'd';
    AppendRegisterDigit(text, first >> 1);
    RecordDisplacement(OperandKind::Displacement, second, displacement, 2);
    text += ",$";
    AppendExtensionData(image, cursor, 2, text);
    text += "(a";
    AppendRegisterDigit(text, second);
    text += ')';
  }
  return 0;
}

}  // namespace

// The tests are made in this order; the first that matches decides. Only
// ori, andi and eori have ccr and sr forms.
int DecodeImmediateBitMovep(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);

  if (first == 0x00 && second == 0x3C) return AppendCcrForm(image, cursor, "ori", text);
  if (first == 0x00 && second == 0x7C) return AppendSrForm(image, cursor, "ori", text);
  if (first == 0x00) return AppendGeneralForm(image, cursor, "ori", text);
  if (first == 0x02 && second == 0x3C) return AppendCcrForm(image, cursor, "andi", text);
  if (first == 0x02 && second == 0x7C) return AppendSrForm(image, cursor, "andi", text);
  if (first == 0x02) return AppendGeneralForm(image, cursor, "andi", text);
  if (first == 0x04) return AppendGeneralForm(image, cursor, "subi", text);
  if (first == 0x06) return AppendGeneralForm(image, cursor, "addi", text);
  if (first == 0x0A && second == 0x3C) return AppendCcrForm(image, cursor, "eori", text);
  if (first == 0x0A && second == 0x7C) return AppendSrForm(image, cursor, "eori", text);
  if (first == 0x0A) return AppendGeneralForm(image, cursor, "eori", text);
  if (first == 0x0C) return AppendGeneralForm(image, cursor, "cmpi", text);
  if (first == 0x08) return AppendStaticBitForm(image, cursor, second, text);
  if ((first & 1) == 0) return 0;  // 0x0E: no instruction, an empty text
  if ((second & 0x38) == 0x08) return AppendMovepForm(image, cursor, first, second, text);
  return AppendDynamicBitForm(image, cursor, first, second, text);
}

}  // namespace varodine
