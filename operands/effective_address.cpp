#include "operands/effective_address.h"

#include "text/hex_text.h"
#include "text/size_field.h"

namespace {

// "a" or "d", the register of bits 6-4 and ".l" or ".w", from the high byte of
// an index extension word.
void AppendIndexText(std::string& text, std::uint8_t indexByte) {
  text += (indexByte & 0x80) ? 'a' : 'd';
  AppendRegisterDigit(text, indexByte >> 4);
  text += (indexByte & 0x08) ? ".l" : ".w";
}

// Offset of the operand's extension word, from which program-counter targets
// are counted.
std::int64_t ExtensionWordOffset(std::int32_t cursor) { return std::int64_t{cursor} + ExtensionCount + 2; }

void AppendImmediateDigits(const Image& image, std::int32_t cursor, int sizeCode, std::string& text) {
  text += "#$";
  if (sizeCode == 1) {
    AppendHexByte(text, ExtensionByte(image, cursor, 3));
    ExtensionCount += 2;
  } else if (sizeCode == 2) {
    AppendHexByte(text, ExtensionByte(image, cursor, 2));
    AppendHexByte(text, ExtensionByte(image, cursor, 3));
    ExtensionCount += 2;
  } else if (sizeCode == 4) {
    for (int k = 2; k <= 5; ++k) AppendHexByte(text, ExtensionByte(image, cursor, k));
    ExtensionCount += 4;
  }
}

int AppendModeSeven(const Image& image, std::int32_t& cursor, int reg, int sizeCode, std::string& text) {
  switch (reg) {
    case 0:  // absolute short
      text += '$';
      AppendHexByte(text, ExtensionByte(image, cursor, 2));
      AppendHexByte(text, ExtensionByte(image, cursor, 3));
      text += ".w";
      ExtensionCount += 2;
      return 0;
    case 1:  // absolute long
      text += '$';
      for (int k = 2; k <= 5; ++k) AppendHexByte(text, ExtensionByte(image, cursor, k));
      text += ".l";
      ExtensionCount += 4;
      return 0;
    case 2: {  // program counter with displacement
      const int displacement = static_cast<std::int16_t>(ExtensionByte(image, cursor, 2) << 8 |
                                                         ExtensionByte(image, cursor, 3));
      text += '$';
      AppendTargetDigits(text, ExtensionWordOffset(cursor) + displacement);
      text += "(pc)";
      ExtensionCount += 2;
      return 0;
    }
    case 3: {  // program counter with index
      const std::uint8_t indexByte = ExtensionByte(image, cursor, 2);
      const int displacement = static_cast<std::int8_t>(ExtensionByte(image, cursor, 3));
      text += '$';
      AppendTargetDigits(text, ExtensionWordOffset(cursor) + displacement);
      text += "(pc,";
      AppendIndexText(text, indexByte);
      text += ')';
      ExtensionCount += 2;
      return 0;
    }
    case 4:
      AppendImmediateDigits(image, cursor, sizeCode, text);
      return 0;
    default:
      return FailInstruction(image, cursor, text);
  }
}

}  // namespace

int AppendEffectiveAddress(const Image& image, std::int32_t& cursor, int mode, int reg, int sizeCode,
                           std::string& text) {
  switch (mode) {
    case 0:
      text += 'd';
      AppendRegisterDigit(text, reg);
      return 0;
    case 1:
      text += 'a';
      AppendRegisterDigit(text, reg);
      return 0;
    case 2:
      text += "(a";
      AppendRegisterDigit(text, reg);
      text += ')';
      return 0;
    case 3:
      text += "(a";
      AppendRegisterDigit(text, reg);
      text += ")+";
      return 0;
    case 4:
      text += "-(a";
      AppendRegisterDigit(text, reg);
      text += ')';
      return 0;
    case 5:
      text += '$';
      AppendHexByte(text, ExtensionByte(image, cursor, 2));
      AppendHexByte(text, ExtensionByte(image, cursor, 3));
      text += "(a";
      AppendRegisterDigit(text, reg);
      text += ')';
      ExtensionCount += 2;
      return 0;
    case 6: {
      const std::uint8_t indexByte = ExtensionByte(image, cursor, 2);
      text += '$';
      AppendHexByte(text, ExtensionByte(image, cursor, 3));
      text += "(a";
      AppendRegisterDigit(text, reg);
      text += ',';
      AppendIndexText(text, indexByte);
      text += ')';
      ExtensionCount += 2;
      return 0;
    }
    default:
      return AppendModeSeven(image, cursor, reg, sizeCode, text);
  }
}
