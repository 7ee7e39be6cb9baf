#include <array>
#include <string_view>

#include "decoder/arithmetic_forms.h"
#include "decoder/line_handlers.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

bool Odd(std::uint8_t first) { return (first & 1) != 0; }
bool SizeField11(std::uint8_t second) { return (second & 0xC0) == 0xC0; }
bool SizeField00(std::uint8_t second) { return (second & 0xC0) == 0x00; }
bool ModeField001(std::uint8_t second) { return (second & 0x38) == 0x08; }

// Mode field 010 to 111: what fails it is a register mode, 000 or 001.
bool ModeField010To111(std::uint8_t second) { return (second & 0x38) > 0x08; }

// Each line's tests in the order made; the first that holds decides.

int DecodeLine8(const Image& image, std::int32_t& cursor, std::uint8_t first, std::uint8_t second,
                TextBuffer& text) {
  if (SizeField11(second)) return AppendWordMulDiv(image, cursor, Odd(first) ? "divs.w " : "divu.w ", text);
  if (!Odd(first)) return AppendToData(image, cursor, "or", text);
  if (ModeField010To111(second)) return AppendFromData(image, cursor, "or", text);
  // What is left has an odd first byte and a register mode: 0x83 0x0A gives "sbcd.b -(a2),-(a1)".
  return AppendRegisterPair(image, cursor, "sbcd.b ", kSuffixInMnemonic, text);
}

// Lines 9 and D share one table; only the mnemonics of its steps differ.
using StepMnemonics = std::array<std::string_view, 4>;
// Indexed by the tests of DecodeLine9OrD in their order: size field 11, even first byte, odd with
// mode 010 to 111, register pair. Reordering the entries or the tests alone would swap mnemonics.
constexpr StepMnemonics kSubtractSteps = {"suba", "sub", "sub", "subx"};
constexpr StepMnemonics kAddSteps = {"adda", "add", "add", "addx"};

int DecodeLine9OrD(const Image& image, std::int32_t& cursor, std::uint8_t first, std::uint8_t second,
                   const StepMnemonics& mnemonics, TextBuffer& text) {
  if (SizeField11(second)) return AppendToAddress(image, cursor, mnemonics[0], text);
  if (!Odd(first)) return AppendToData(image, cursor, mnemonics[1], text);
  if (ModeField010To111(second)) return AppendFromData(image, cursor, mnemonics[2], text);
  return AppendRegisterPair(image, cursor, mnemonics[3], kSuffixFromSizeField, text);
}

int DecodeLineB(const Image& image, std::int32_t& cursor, std::uint8_t first, std::uint8_t second,
                TextBuffer& text) {
  if (SizeField11(second)) return AppendToAddress(image, cursor, "cmpa", text);
  if (!Odd(first)) return AppendToData(image, cursor, "cmp", text);
  // Only mode 001 is taken out, so a data register stays a valid eor destination: 0xB3 0x0A is
  // cmpm, 0xB3 0x02 is eor from d1 to d2.
  if (ModeField001(second)) return AppendMemoryCompare(image, cursor, text);
  return AppendFromData(image, cursor, "eor", text);
}

int DecodeLineC(const Image& image, std::int32_t& cursor, std::uint8_t first, std::uint8_t second,
                TextBuffer& text) {
  if (SizeField11(second)) return AppendWordMulDiv(image, cursor, Odd(first) ? "muls.w " : "mulu.w ", text);
  // An even first byte is "and" in any mode, an odd one only with mode 010 to 111; past this test
  // the first byte is odd and the mode a register mode.
  if (ModeField010To111(second) || !Odd(first)) {
    return Odd(first) ? AppendFromData(image, cursor, "and", text) : AppendToData(image, cursor, "and", text);
  }
  // Size field 00 is abcd, so exg gets 01 and 10: 0xC3 0x0A is abcd, 0xC3 0x4A exchanges a1 and
  // a2.
  if (SizeField00(second)) return AppendRegisterPair(image, cursor, "abcd.b ", kSuffixInMnemonic, text);
  return AppendExchange(image, cursor, text);
}

}  // namespace

int DecodeArithmeticLogic(const Image& image, std::int32_t& cursor, TextBuffer& text) {
  const std::uint8_t first = ImageByte(image, cursor);
  const std::uint8_t second = ImageByte(image, std::int64_t{cursor} + 1);
  switch (first >> 4) {
    case 0x8:
      return DecodeLine8(image, cursor, first, second, text);
    case 0x9:
      return DecodeLine9OrD(image, cursor, first, second, kSubtractSteps, text);
    case 0xB:
      return DecodeLineB(image, cursor, first, second, text);
    case 0xC:
      return DecodeLineC(image, cursor, first, second, text);
    default:  // 0xD
      return DecodeLine9OrD(image, cursor, first, second, kAddSteps, text);
  }
}

}  // namespace varodine
