#pragma once

// How an instruction of the code map is written in the source: as an
// instruction that GNU as (-m68000 --mri) encodes to the same bytes, or, when
// a rule of the kept-word table says it would not, as dc.w with the
// listing's text beside it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "code_map/label_names.h"
#include "decoder/word_forms.h"
#include "source_writer/source_buffer.h"
#include "varodine/code_map.h"
#include "varodine/instruction.h"

namespace varodine::source_internal {

// The rules under which an instruction is kept as dc.w words, in the order
// they are tested; kKeptFormCount rows (see KeptFormText).
inline constexpr int kKeptFormCount = 8;

// The row of the kept-word table that applies to the instruction, or -1 when
// it is written as an instruction. Each row is tried only where the
// instruction has an operand of a kind that the row looks at.
int KeptForm(const Instruction& instruction);
// The same, every row tried whatever the operands' kinds: what KeptForm
// must agree with.
int KeptFormOfEveryRow(const Instruction& instruction);

// The reason of a row: "not a 68000 instruction", ...
std::string_view KeptFormText(int form);

// Labels of the map, for operands that name an address inside the image.
struct LabelLookup {
  const CodeMap* map = nullptr;
  std::uint32_t base = 0;
  std::int32_t imageSize = 0;
  // Whether the platform's memory outside the image has names (equates
  // that the source defines).
  bool memoryNames = false;
  // The index in map->labels of the first label in image order (at the
  // base or above; those below it lie where the addresses wrap, after the
  // others).
  std::size_t firstLabel = 0;
  // For each block of kLabelBlock bytes of the image, the number in image
  // order of the first label at or after its start (IndexLabels makes it;
  // empty, At searches the map).
  static constexpr std::int32_t kLabelBlock = 64;
  std::vector<std::uint32_t> firstInBlock;
  void IndexLabels();
  // The label `k` in image order (k below the count of labels).
  const Label& InOrder(std::size_t k) const {
    const std::size_t at = k + firstLabel;
    return map->labels[at < map->labels.size() ? at : at - map->labels.size()];
  }
  // The label of an address inside the image, or null.
  const Label* At(std::uint32_t address) const;
  // Its name, as the map gives it.
  void AppendName(SourceBuffer& out, const Label& label) const {
    out.Advance(WriteLabelName(*map, label, out.Reserve(kMaxLabelLength)));
  }
  // The typed value of the instruction at `instruction` in its operand
  // `operand`, or of the long in data at `at` (instruction -1), or null.
  const TypedValue* ValueOf(std::int32_t instruction, int operand) const;
  const TypedValue* DataValueAt(std::int32_t at) const;
  // The first typed value at `at` or after: the writer asks in ascending
  // order, so the search goes on from where the last one ended.
  std::vector<TypedValue>::const_iterator ValuesFrom(std::int32_t at) const {
    // Most often the cursor stands there already (asked again for the same
    // instruction, or the next one holds no value).
    const auto& values = map->values;
    if (valueCursor <= values.size() && (valueCursor == values.size() || values[valueCursor].at >= at) &&
        (valueCursor == 0 || values[valueCursor - 1].at < at)) {
      return values.begin() + static_cast<std::ptrdiff_t>(valueCursor);
    }
    return SeekValues(at);
  }
  std::vector<TypedValue>::const_iterator SeekValues(std::int32_t at) const;
  mutable std::size_t valueCursor = 0;
};

// A typed value as the source writes it: an address inside the image as its
// label (plus the distance where it points past it), one of the platform's
// memory by its name, anything else as the number.
void AppendValue(SourceBuffer& out, const TypedValue* typed, std::uint32_t value, const LabelLookup& labels);
// The name of an address of the platform's memory: a port's own name, else
// the area's prefix and the address ("ram_FF8000", "ram_FFFF8000" for the
// sign-extended short form).
void AppendMemoryName(SourceBuffer& out, std::uint32_t value);

// The instruction's text as the assembler takes it: "bsr.w sub_000412",
// "lea.l str_0012A0(pc),a0", "moveq.l #-$10,d0". Only for instructions for
// which KeptForm is -1.
void AppendInstruction(SourceBuffer& out, const Instruction& instruction, const LabelLookup& labels);
// The same for an instruction decoded without its text, given its mnemonic.
void AppendInstruction(SourceBuffer& out, const Instruction& instruction, std::string_view mnemonic,
                       const LabelLookup& labels);

// Whether AppendInstruction writes the instruction (one for which KeptForm
// is -1) as the listing's text, Instruction::text(): its operands are all of
// kinds whose text carries no number that the source signs, names or sizes
// otherwise, and its mnemonic takes the size suffix.
bool TextAsListed(const Instruction& instruction);

// TextAsListed of every instruction of the word's form that the processor
// runs (whose operation is the form's): it reads nothing that the word does
// not decide.
bool FormTextAsListed(const WordForm& form);

// Whether every instruction of the word's form is written as the listing's
// text, whatever its extension words hold, when it lies at an even address
// and whole in the image: it is legal, its size is one that its mnemonic
// takes, and its operands are all of kinds whose text is always as listed
// and that no row of the kept-word table looks at. (KeptForm is then -1 and
// TextAsListed true.)
bool FormListedAsIs(const WordForm& form);

}  // namespace varodine::source_internal
