// The source writer's shortcuts against what they stand for, over every
// first word with each pattern of extension words: the listing's text
// taken where TextAsListed says the source's own forms write the same, and
// the kept-word rows tried only where the instruction has an operand of a
// kind they look at, and the forms whose instructions are all written with
// the listing's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "source_writer/instruction_forms.h"
#include "source_writer/source_buffer.h"
#include "tests/support/every_word.h"
#include "varodine/instruction.h"

namespace varodine::source_internal {
namespace {

TEST(InstructionForms, ListedTextWhereTheFormsWriteIt) {
  int listed = 0;
  int written = 0;
  const LabelLookup noLabels;
  ForEveryWordAndPattern([&](Image image, int) {
    const Instruction instruction = Decode(image, 0, 0x1000);
    if (instruction.length == 0 || KeptForm(instruction) >= 0) return true;
    ++written;
    if (!TextAsListed(instruction)) return true;
    ++listed;
    SourceBuffer out(nullptr, 256);
    AppendInstruction(out, instruction, noLabels);
    const std::string text = out.Take();
    EXPECT_EQ(text, instruction.text());
    return text == instruction.text();
  });
  // Most of what is written as an instruction is of registers alone.
  EXPECT_GT(listed, written / 4);
  EXPECT_LT(listed, written);
}

TEST(InstructionForms, KeptRowsByOperandKind) {
  // At an even address and an odd one (where every instruction is kept).
  for (const std::uint32_t base : {0x1000u, 0x1001u}) {
    int kept = 0;
    ForEveryWordAndPattern([&](Image image, int) {
      const Instruction instruction = Decode(image, 0, base);
      const int form = KeptForm(instruction);
      if (form >= 0) ++kept;
      EXPECT_EQ(form, KeptFormOfEveryRow(instruction)) << instruction.text();
      return form == KeptFormOfEveryRow(instruction);
    });
    EXPECT_GT(kept, 0);
  }
}

// TextAsListed by the word alone, for every instruction that runs.
TEST(InstructionForms, TextAsListedByTheForm) {
  int listed = 0;
  ForEveryWordAndPattern([&](Image image, int) {
    const Instruction instruction = Decode(image, 0, 0x1000);
    if (!instruction.legal) return true;
    const bool byForm = FormTextAsListed(WordForms().Form(static_cast<std::uint16_t>(image[0] << 8 | image[1])));
    listed += byForm ? 1 : 0;
    EXPECT_EQ(byForm, TextAsListed(instruction)) << instruction.text();
    return byForm == TextAsListed(instruction);
  });
  EXPECT_GT(listed, 0);
}

// A form listed as is: each of its instructions at an even address, whole
// in the image, is written as an instruction with the listing's text,
// whatever its extension words; and most of the instructions written with
// that text are of such forms.
TEST(InstructionForms, FormsListedAsIs) {
  int ofForms = 0;
  int asListed = 0;
  ForEveryWordAndPattern([&](Image image, int) {
    const Instruction instruction = Decode(image, 0, 0x1000);
    if (instruction.length == 0 || instruction.bytesInImage != instruction.length) return true;
    const bool listed = KeptForm(instruction) < 0 && TextAsListed(instruction);
    const bool ofForm = FormListedAsIs(WordForms().Form(static_cast<std::uint16_t>(image[0] << 8 | image[1])));
    asListed += listed ? 1 : 0;
    ofForms += ofForm ? 1 : 0;
    EXPECT_TRUE(listed || !ofForm) << instruction.text();
    return listed || !ofForm;
  });
  EXPECT_GT(ofForms, asListed / 2);
}

}  // namespace
}  // namespace varodine::source_internal
