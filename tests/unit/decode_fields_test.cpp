// Decode and DecodeFields, which read each word's form, against the handlers
// that the forms are made from (DecodeByHandlers, the decoder that the
// listing and the cross-checks against other decoders run): for every one of
// the 65,536 first words, with extension words of zeros, ones, alternating
// bits and random bytes, at several bases and offsets, and where the image
// ends inside the instruction or inside its first word. Decode gives every
// field as the handlers do, text included; DecodeFields gives the same
// without the text, ListedText the text of a valid one alone and
// ListedMnemonic its mnemonic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/word_forms.h"
#include "varodine/instruction.h"

namespace varodine {
namespace {

// Every field but the text's.
bool SameFields(const Instruction& a, const Instruction& b) {
  if (a.offset != b.offset || a.address != b.address || a.length != b.length || a.valid != b.valid ||
      a.legal != b.legal || a.operation != b.operation || a.condition != b.condition || a.bytes != b.bytes ||
      a.bytesInImage != b.bytesInImage || a.size != b.size || a.flow != b.flow || a.target != b.target ||
      a.operandCount != b.operandCount) {
    return false;
  }
  for (std::size_t k = 0; k < a.operandList.size(); ++k) {
    const Operand& x = a.operandList[k];
    const Operand& y = b.operandList[k];
    if (x.kind != y.kind || x.reg != y.reg || x.index.address != y.index.address || x.index.reg != y.index.reg ||
        x.index.size != y.index.size || x.displacement != y.displacement || x.value != y.value ||
        x.address != y.address || x.registers != y.registers) {
      return false;
    }
  }
  return true;
}

std::string Describe(const Instruction& instruction) {
  std::ostringstream out;
  out << "offset " << instruction.offset << " address " << instruction.address << " length " << instruction.length
      << " valid " << instruction.valid << " legal " << instruction.legal << " operation "
      << static_cast<int>(instruction.operation) << " condition " << static_cast<int>(instruction.condition)
      << " in image " << instruction.bytesInImage << " size " << static_cast<int>(instruction.size) << " flow "
      << static_cast<int>(instruction.flow) << " target " << (instruction.target ? *instruction.target : 0u) << "/"
      << instruction.target.has_value() << " text \"" << instruction.text() << "\" mnemonic "
      << instruction.mnemonicLength << " bytes";
  for (const std::uint8_t byte : instruction.bytes) out << ' ' << static_cast<int>(byte);
  for (const Operand& operand : instruction.operandList) {
    out << " | kind " << static_cast<int>(operand.kind) << " reg " << static_cast<int>(operand.reg) << " index "
        << operand.index.address << static_cast<int>(operand.index.reg) << operand.index.size << " displacement "
        << operand.displacement << " value " << operand.value << " address " << operand.address << " registers "
        << operand.registers;
  }
  return out.str();
}

bool NoText(const Instruction& instruction) {
  return instruction.textLength == 0 && instruction.mnemonicLength == 0 &&
         std::all_of(instruction.textBuffer.begin(), instruction.textBuffer.end(), [](char c) { return c == '\0'; });
}

// ListedMnemonic gives the mnemonic, or nothing where the word has no
// template.
bool MnemonicAsDecoded(Image image, std::int32_t offset, const Instruction& truth) {
  const std::string_view mnemonic = ListedMnemonic(image, offset);
  return !truth.valid || mnemonic.empty() || mnemonic == truth.mnemonic();
}

enum class Pattern { Zeros, Ones, Alternating, Random };

// Where the word lies: `lead` bytes before it, `behind` bytes of the image
// after its first byte (1: the image ends inside the word), and the base.
struct Placement {
  std::int32_t lead;
  std::int32_t behind;
  std::uint32_t base;
};

// Whole instructions with room behind them to spare, and exactly the
// longest instruction's room, at bases that wrap round too; then images
// that end inside the instruction, from its first byte on.
std::vector<Placement> Placements(Pattern pattern) {
  std::vector<Placement> placements = {{0, 20, 0}, {6, kMaxInstructionBytes, 0x00FF0000u}, {3, 20, 0xFFFFFFF0u}};
  if (pattern != Pattern::Zeros) {
    for (std::int32_t behind = 1; behind < kMaxInstructionBytes; ++behind) {
      placements.push_back({4, behind, 0x1000u - static_cast<std::uint32_t>(behind)});
    }
  }
  return placements;
}

// Every word with extension bytes of `pattern`, in every placement.
void CheckEveryWord(Pattern pattern) {
  std::mt19937 random(0x5EED0000u + static_cast<unsigned>(pattern));
  const std::vector<Placement> placements = Placements(pattern);
  std::vector<std::uint8_t> bytes(64);
  int failures = 0;
  for (std::uint32_t word = 0; word < 0x10000 && failures < 10; ++word) {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      switch (pattern) {
        case Pattern::Zeros:
          bytes[k] = 0;
          break;
        case Pattern::Ones:
          bytes[k] = 0xFF;
          break;
        case Pattern::Alternating:
          bytes[k] = (k & 1) != 0 ? 0x55 : 0xAA;
          break;
        case Pattern::Random:
          bytes[k] = static_cast<std::uint8_t>(random());
          break;
      }
    }
    for (const Placement& placement : placements) {
      const auto at = static_cast<std::size_t>(placement.lead);
      bytes[at] = static_cast<std::uint8_t>(word >> 8);
      bytes[at + 1] = static_cast<std::uint8_t>(word);
      const Image image(bytes.data(), at + static_cast<std::size_t>(placement.behind));
      const Instruction truth = DecodeByHandlers(image, placement.lead, placement.base);
      const Instruction decoded = Decode(image, placement.lead, placement.base);
      const Instruction fields = DecodeFields(image, placement.lead, placement.base);
      std::array<char, kMaxTextLength + 1> listed{};
      const std::string_view listedText(listed.data(),
                                        static_cast<std::size_t>(ListedText(image, placement.lead, listed.data())));
      const bool same = SameFields(decoded, truth) && decoded.text() == truth.text() &&
                        decoded.mnemonicLength == truth.mnemonicLength && SameFields(fields, truth) && NoText(fields) &&
                        (!truth.valid || listedText == truth.text()) && MnemonicAsDecoded(image, placement.lead, truth);
      if (!same) {
        ++failures;
        ADD_FAILURE() << "word " << std::hex << word << std::dec << " lead " << placement.lead << " behind "
                      << placement.behind << " base " << placement.base << "\n handlers: " << Describe(truth)
                      << "\n Decode:   " << Describe(decoded) << "\n fields:   " << Describe(fields)
                      << "\n ListedText: \"" << listedText << '"';
      }
    }
  }
}

TEST(DecodeFields, EveryWordWithZerosBehind) { CheckEveryWord(Pattern::Zeros); }
TEST(DecodeFields, EveryWordWithOnesBehind) { CheckEveryWord(Pattern::Ones); }
TEST(DecodeFields, EveryWordWithAlternatingBitsBehind) { CheckEveryWord(Pattern::Alternating); }
TEST(DecodeFields, EveryWordWithRandomBytesBehind) { CheckEveryWord(Pattern::Random); }

// Every word has a form: none falls back to decoding by the handlers each
// time.
TEST(DecodeFields, EveryWordHasAForm) {
  WordFormTable& table = WordForms();
  int without = 0;
  for (std::uint32_t word = 0; word < 0x10000; ++word) {
    without += table.Length(static_cast<std::uint16_t>(word)) == 0 ? 1 : 0;
  }
  EXPECT_EQ(without, 0);
}

// Nearly every valid word has a template whose mnemonic ListedMnemonic
// reads (the rest have texts too long for one).
TEST(DecodeFields, MnemonicsFromTheTemplates) {
  std::vector<std::uint8_t> bytes(2 + kMaxInstructionBytes, 0);
  int valid = 0;
  int read = 0;
  for (std::uint32_t word = 0; word < 0x10000; ++word) {
    bytes[0] = static_cast<std::uint8_t>(word >> 8);
    bytes[1] = static_cast<std::uint8_t>(word);
    const Instruction decoded = Decode(bytes, 0, 0);
    if (!decoded.valid) continue;
    ++valid;
    const std::string_view mnemonic = ListedMnemonic(bytes, 0);
    if (mnemonic.empty()) continue;
    ++read;
    EXPECT_EQ(mnemonic, decoded.mnemonic()) << std::hex << word;
  }
  EXPECT_GT(read, valid * 9 / 10);
}

// Outside the image: nothing decoded, as Decode.
TEST(DecodeFields, OffsetsOutsideTheImage) {
  const std::vector<std::uint8_t> bytes = {0x4E, 0x75};
  for (const std::int32_t offset : {-1, 2, 3}) {
    const Instruction fields = DecodeFields(bytes, offset, 0x100);
    EXPECT_TRUE(SameFields(fields, Decode(bytes, offset, 0x100))) << offset;
    EXPECT_EQ(fields.length, 0);
    EXPECT_TRUE(NoText(fields));
  }
}

}  // namespace
}  // namespace varodine
