// The instruction texts of the source: the operand forms (one row per
// operand kind), the mnemonics whose size the assembler does not take, and
// the kept-word table (the forms that GNU as would encode otherwise).

#include "source_writer/instruction_forms.h"

#include "platform/mega_drive.h"

#include <algorithm>
#include <array>
#include <utility>

namespace varodine::source_internal {

namespace {

// ---------------------------------------------------------------------------
// Operand forms. Upper-case letters are fields, everything else is written
// as it stands:
//   N  the register number            D  a signed 16-bit displacement
//   B  a signed 8-bit displacement    X  the index register ("d0.w")
//   W  an absolute short address      L  an absolute long address
//   P  a pc-relative address          I  an immediate of the instruction's size
//   Q  a quick number                 R  a register list
//   T  a branch target
constexpr std::array<std::string_view, 18> kOperandForms = {
    "dN",       // DataRegister
    "aN",       // AddressRegister
    "(aN)",     // Indirect
    "(aN)+",    // PostIncrement
    "-(aN)",    // PreDecrement
    "D(aN)",    // Displacement
    "B(aN,X)",  // Indexed
    "W",        // AbsoluteShort
    "L",        // AbsoluteLong
    "P(pc)",    // PcDisplacement
    "P(pc,X)",  // PcIndexed
    "#I",       // Immediate
    "#Q",       // Quick
    "R",        // RegisterList
    "ccr",      // Ccr
    "sr",       // Sr
    "usp",      // Usp
    "T",        // BranchTarget
};
static_assert(kOperandForms.size() == static_cast<std::size_t>(OperandKind::BranchTarget) + 1);

// The same forms cut, at compile time, into runs of text each followed by a
// field (0 after the last run): "B(aN,X)" is "" B, "(a" N, "," X, ")".
struct FormPart {
  std::string_view text;
  char field = 0;
};
struct CutForm {
  std::array<FormPart, 4> parts{};
  int count = 0;
};
constexpr bool IsField(char c) { return c >= 'A' && c <= 'Z'; }
constexpr CutForm Cut(std::string_view form) {
  CutForm cut;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= form.size(); ++k) {
    if (k == form.size() || IsField(form[k])) {
      if (k == form.size() && k == start) break;
      cut.parts[static_cast<std::size_t>(cut.count++)] = {form.substr(start, k - start), k < form.size() ? form[k] : '\0'};
      start = k + 1;
    }
  }
  return cut;
}
constexpr std::array<CutForm, kOperandForms.size()> kCutForms = [] {
  std::array<CutForm, kOperandForms.size()> cut{};
  for (std::size_t kind = 0; kind < kOperandForms.size(); ++kind) cut[kind] = Cut(kOperandForms[kind]);
  return cut;
}();
static_assert(kCutForms[static_cast<std::size_t>(OperandKind::Indexed)].count == 4);

// Instructions that the assembler refuses with a size suffix, though the
// listing shows one.
constexpr std::array<Operation, 3> kWithoutSize = {Operation::Exg, Operation::Abcd, Operation::Sbcd};

bool Is(const Instruction& instruction, Operation operation) { return instruction.operation == operation; }

bool WithoutSize(Operation operation) {
  return std::find(kWithoutSize.begin(), kWithoutSize.end(), operation) != kWithoutSize.end();
}

// Whether an operand of the kind is written as the listing writes it, from
// the fields of its form: a register number always (so the register modes
// and ccr, sr, usp, whose forms have no other field); an immediate where it
// is a word's (IsWordImmediate); a quick number but moveq's and trap's
// (QuickAsListed); every other field never (displacements the source signs
// and keeps as "$0.w", addresses and targets that may be names, register
// lists as ranges).
enum class AsListed : std::uint8_t { Always, WordImmediate, QuickNumber, Never };
constexpr AsListed FieldAsListed(char field) {
  switch (field) {
    case 0:
    case 'N': return AsListed::Always;
    case 'I': return AsListed::WordImmediate;
    case 'Q': return AsListed::QuickNumber;
    default: return AsListed::Never;
  }
}
constexpr std::array<AsListed, kOperandForms.size()> kAsListed = [] {
  std::array<AsListed, kOperandForms.size()> listed{};
  for (std::size_t kind = 0; kind < kOperandForms.size(); ++kind) {
    AsListed form = AsListed::Always;
    for (int k = 0; k < kCutForms[kind].count; ++k) {
      const AsListed field = FieldAsListed(kCutForms[kind].parts[static_cast<std::size_t>(k)].field);
      if (field != AsListed::Always) form = form == AsListed::Always ? field : AsListed::Never;
    }
    listed[kind] = form;
  }
  return listed;
}();
static_assert(kAsListed[static_cast<std::size_t>(OperandKind::Usp)] == AsListed::Always);
static_assert(kAsListed[static_cast<std::size_t>(OperandKind::Indexed)] == AsListed::Never);

// An address as the source names it: the label, else an expression that the
// assembler takes as that address: "*+$12" from the instruction's own
// address (for pc-relative and branch fields), else the number.
void AppendRelativeAddress(SourceBuffer& out, std::uint32_t address, const Instruction& instruction,
                           const LabelLookup& labels) {
  if (const Label* label = labels.At(address)) {
    labels.AppendName(out, *label);
    return;
  }
  const auto distance = static_cast<std::int32_t>(address - instruction.address);
  out.Char('*');
  if (distance >= 0) out.Char('+');
  out.SignedHex(distance);
}

int OperandIndex(const Operand& operand, const Instruction& instruction) {
  return &operand == &instruction.operandList[1] ? 1 : 0;
}

// Absolute short addresses name a label only where the sign-extended word
// is the label's address, and where its offset in the section fits a
// signed word as well: the assembler checks the field against the offset
// before the linker adds the base.
bool ShortAddressFits(std::uint32_t address, std::uint32_t base) {
  return (address < 0x8000u || address >= 0xFFFF8000u) && address - base < 0x8000u;
}

std::uint16_t WordAt(const Instruction& instruction, int at) {
  return static_cast<std::uint16_t>((instruction.bytes[static_cast<std::size_t>(at)] << 8) |
                                    instruction.bytes[static_cast<std::size_t>(at) + 1]);
}

bool IsOneOf(const Instruction& instruction, std::initializer_list<Operation> operations) {
  return std::find(operations.begin(), operations.end(), instruction.operation) != operations.end();
}

// A byte immediate, and the bit number of a bit instruction, fill a word of
// which the 68000 reads the low byte: the assembler writes #$xx as $00xx
// and a negative number as $FFxx. Such an immediate is always the first
// operand, in the word after the instruction's.
bool IsByteField(const Instruction& instruction) {
  return instruction.size == 'b' || IsOneOf(instruction, {Operation::Btst, Operation::Bchg, Operation::Bclr, Operation::Bset});
}

void AppendByteField(SourceBuffer& out, const Instruction& instruction) {
  const std::uint16_t word = WordAt(instruction, 2);
  if ((word >> 8) == 0xFF) {
    out.SignedHex(static_cast<std::int16_t>(word));
  } else {
    out.Hex(word & 0xFF, 2);
  }
}

// An immediate of a word: four digits, as the listing writes it.
bool IsWordImmediate(const Instruction& instruction) { return instruction.size == 'w' && !IsByteField(instruction); }

void AppendImmediate(SourceBuffer& out, const Operand& operand, const Instruction& instruction,
                     const LabelLookup& labels) {
  if (IsByteField(instruction)) {
    AppendByteField(out, instruction);
    return;
  }
  switch (instruction.size) {
    case 'w':
      out.Hex(operand.value & 0xFFFF, 4);
      return;
    case 'l':
      AppendValue(out, labels.ValueOf(instruction.offset, OperandIndex(operand, instruction)), operand.value, labels);
      return;
    default:
      // Unsized: link's displacement is signed, stop's word is not.
      if (Is(instruction, Operation::Link)) {
        out.SignedHex(static_cast<std::int16_t>(operand.value & 0xFFFF));
      } else {
        out.ShortHex(operand.value);
      }
      return;
  }
}

// A quick number as the listing writes it, "$n": all but moveq's (signed)
// and trap's (the vector's number in decimal).
bool QuickAsListed(const Instruction& instruction) {
  return !Is(instruction, Operation::Moveq) && !Is(instruction, Operation::Trap);
}

void AppendQuick(SourceBuffer& out, const Operand& operand, const Instruction& instruction) {
  if (QuickAsListed(instruction)) {
    out.ShortHex(operand.value);
  } else if (Is(instruction, Operation::Moveq)) {
    out.SignedHex(static_cast<std::int8_t>(operand.value & 0xFF));
  } else {
    out.Decimal(operand.value);
  }
}

// "d0-d3/d7/a0-a6": runs of three or more as ranges, each register file by
// itself.
void AppendRegisterList(SourceBuffer& out, std::uint16_t registers) {
  bool first = true;
  for (int file = 0; file < 2; ++file) {
    const char letter = file == 0 ? 'd' : 'a';
    for (int reg = 0; reg < 8;) {
      if ((registers & (1u << (8 * file + reg))) == 0) {
        ++reg;
        continue;
      }
      int last = reg;
      while (last + 1 < 8 && (registers & (1u << (8 * file + last + 1))) != 0) ++last;
      if (!first) out.Char('/');
      first = false;
      out.Char(letter);
      out.Char(static_cast<char>('0' + reg));
      if (last > reg) {
        out.Char('-');
        out.Char(letter);
        out.Char(static_cast<char>('0' + last));
      }
      reg = last + 1;
    }
  }
}

void AppendField(SourceBuffer& out, char field, const Operand& operand, const Instruction& instruction,
                 const LabelLookup& labels) {
  switch (field) {
    case 'N':
      out.Char(static_cast<char>('0' + operand.reg));
      break;
    case 'D':
      // A zero displacement written as a number is assembled as (aN):
      // the explicit word size keeps the field.
      if (operand.displacement == 0) {
        out.Text("$0.w");
      } else {
        out.SignedHex(operand.displacement);
      }
      break;
    case 'B':
      out.SignedHex(operand.displacement);
      break;
    case 'X':
      out.Char(operand.index.address ? 'a' : 'd');
      out.Char(static_cast<char>('0' + operand.index.reg));
      out.Char('.');
      out.Char(operand.index.size);
      break;
    case 'W': {
      // A label only where the field holds it (see ShortAddressFits).
      const TypedValue* typed = labels.ValueOf(instruction.offset, OperandIndex(operand, instruction));
      const bool named = typed != nullptr && typed->type == ValueType::Address &&
                         (typed->evidence == ValueEvidence::PlatformMemory
                              ? labels.memoryNames
                              : ShortAddressFits(operand.address, labels.base) && labels.At(typed->label) != nullptr);
      if (named) {
        AppendValue(out, typed, operand.address, labels);
      } else {
        out.Hex(operand.value & 0xFFFF, 4);
      }
      out.Text(".w");
      break;
    }
    case 'L':
      AppendValue(out, labels.ValueOf(instruction.offset, OperandIndex(operand, instruction)), operand.address,
                  labels);
      out.Text(".l");
      break;
    case 'P':
    case 'T':
      AppendRelativeAddress(out, operand.address, instruction, labels);
      break;
    case 'I':
      AppendImmediate(out, operand, instruction, labels);
      break;
    case 'Q':
      AppendQuick(out, operand, instruction);
      break;
    case 'R':
      AppendRegisterList(out, operand.registers);
      break;
    default:
      break;
  }
}

void AppendOperand(SourceBuffer& out, const Operand& operand, const Instruction& instruction,
                   const LabelLookup& labels) {
  const CutForm& form = kCutForms[static_cast<std::size_t>(operand.kind)];
  for (int k = 0; k < form.count; ++k) {
    const FormPart& part = form.parts[static_cast<std::size_t>(k)];
    for (const char c : part.text) out.Char(c);
    AppendField(out, part.field, operand, instruction, labels);
  }
}

// ---------------------------------------------------------------------------
// Extension words: what the assembler writes for each operand's fields,
// against the bytes of the image. A difference is a bit that the 68000
// ignores and the text cannot carry.

// Whether the extension words there are what the operand's fields encode
// to.
bool ExtensionAsEncoded(const Operand& operand, const Instruction& instruction, int at) {
  switch (operand.kind) {
    case OperandKind::Indexed:
    case OperandKind::PcIndexed: {
      const auto expected = static_cast<std::uint16_t>(
          (operand.index.address ? 0x8000 : 0) | (operand.index.reg << 12) | (operand.index.size == 'l' ? 0x0800 : 0) |
          (static_cast<std::uint32_t>(operand.displacement) & 0xFF));
      return WordAt(instruction, at) == expected;
    }
    case OperandKind::Immediate: {
      const std::uint16_t word = WordAt(instruction, at);
      // The byte as a number of -$FF to $FF from its word: $00xx as it is,
      // $FFxx as the negative number; $FF00 would be -$100, which the
      // assembler refuses for a byte.
      if (IsByteField(instruction)) return at == 2 && ((word >> 8) == 0x00 || ((word >> 8) == 0xFF && word != 0xFF00));
      return instruction.size == 'l' || word == (operand.value & 0xFFFF);
    }
    default:
      return true;
  }
}

// Whether the extension words are the ones that the operands' texts encode
// to, and all of them account for the instruction's length. movem's list
// word comes first, whatever the order of the text.
bool ExtensionWordsAsEncoded(const Instruction& instruction) {
  const std::array<std::int32_t, kMaxOperands> offsets = ExtensionOffsets(instruction);
  std::int32_t end = 2;
  for (int k = 0; k < instruction.operandCount; ++k) {
    const Operand& operand = instruction.operandList[static_cast<std::size_t>(k)];
    const std::int32_t bytes = ExtensionBytes(instruction, operand);
    if (bytes == 0) continue;
    const std::int32_t at = offsets[static_cast<std::size_t>(k)];
    if (at + bytes > instruction.length || !ExtensionAsEncoded(operand, instruction, at)) return false;
    end = std::max(end, at + bytes);
  }
  return end == instruction.length;
}

bool FirstOperandIs(const Instruction& instruction, OperandKind kind) {
  return instruction.operandCount > 0 && instruction.operandList[0].kind == kind;
}

bool SecondOperandIs(const Instruction& instruction, OperandKind kind) {
  return instruction.operandCount > 1 && instruction.operandList[1].kind == kind;
}

// ---------------------------------------------------------------------------
// The kept-word table: each row a form that the assembler would encode to
// other bytes (or refuse), and the field it would choose otherwise.

// The operand kinds that a row looks at, one bit each; a row of none
// looks at every instruction.
constexpr std::uint32_t Kinds(std::initializer_list<OperandKind> kinds) {
  std::uint32_t bits = 0;
  for (const OperandKind kind : kinds) bits |= 1u << static_cast<unsigned>(kind);
  return bits;
}
constexpr std::uint32_t kEveryInstruction = 0;

struct KeptFormRow {
  std::string_view reason;
  // The row applies only to an instruction with an operand of these kinds.
  std::uint32_t kinds;
  bool (*applies)(const Instruction& instruction);
};

constexpr std::array<KeptFormRow, kKeptFormCount> kKeptForms = {{
    {"an instruction at an odd address: the assembler aligns instructions to a word (written as dc.b)",
     kEveryInstruction, [](const Instruction& in) { return (in.address & 1) != 0; }},
    {"not a 68000 instruction (the decoder renders its bit fields; legal is false)", kEveryInstruction,
     [](const Instruction& in) { return !in.valid || !in.legal; }},
    {"add, sub, and, or, cmp of an immediate to a data register: the assembler takes the immediate form "
     "(addi, subi, andi, ori, cmpi; addq, subq for 1 to 8)",
     Kinds({OperandKind::Immediate}), [](const Instruction& in) {
       return FirstOperandIs(in, OperandKind::Immediate) &&
              IsOneOf(in, {Operation::Add, Operation::Sub, Operation::And, Operation::Or, Operation::Cmp});
     }},
    {"move.l of an immediate from -128 to 127 to a data register: the assembler takes moveq",
     Kinds({OperandKind::Immediate}), [](const Instruction& in) {
       if (in.size != 'l' || !FirstOperandIs(in, OperandKind::Immediate) ||
           !SecondOperandIs(in, OperandKind::DataRegister) || !Is(in, Operation::Move)) {
         return false;
       }
       const auto value = static_cast<std::int32_t>(in.operandList[0].value);
       return value >= -128 && value <= 127;
     }},
    {"an extension word with bits that the 68000 ignores (a byte immediate or bit number whose high byte is "
     "neither $00 nor $FF, or whose word is $FF00, bits 10 to 8 of an index word): the assembler writes them "
     "from the number",
     // The only operands whose extension words can differ from their text
     // (ExtensionAsEncoded); the other kinds' words, and the length, are
     // what the text encodes to.
     Kinds({OperandKind::Indexed, OperandKind::PcIndexed, OperandKind::Immediate}),
     [](const Instruction& in) { return !ExtensionWordsAsEncoded(in); }},
    {"a byte branch of displacement -1 (the byte $FF): the assembler refuses it (a long branch on later "
     "processors)",
     Kinds({OperandKind::BranchTarget}), [](const Instruction& in) {
       return in.size == 'b' && FirstOperandIs(in, OperandKind::BranchTarget) && in.operandList[0].displacement == -1;
     }},
    {"a pc-relative index operand of displacement 0 or -1: the assembler refuses them (as it refuses a byte "
     "branch's)",
     Kinds({OperandKind::PcIndexed}), [](const Instruction& in) {
       return std::any_of(in.operands().begin(), in.operands().end(), [](const Operand& operand) {
         return operand.kind == OperandKind::PcIndexed && (operand.displacement == 0 || operand.displacement == -1);
       });
     }},
    {"movem with an empty register list: no text names it (only movem has a register list)",
     Kinds({OperandKind::RegisterList}), [](const Instruction& in) {
       return std::any_of(in.operands().begin(), in.operands().end(), [](const Operand& operand) {
                return operand.kind == OperandKind::RegisterList && operand.registers == 0;
              });
     }},
}};

// The kinds that the rows of some kinds look at.
constexpr std::uint32_t kKindsOfKeptRows = [] {
  std::uint32_t kinds = 0;
  for (const KeptFormRow& row : kKeptForms) kinds |= row.kinds;
  return kinds;
}();

}  // namespace

namespace {

// Whether the row `k` applies, tried only where the instruction has an
// operand of a kind that it looks at; each row's test is known where it is
// called, so that the rows are tried in line, without a call each.
template <std::size_t k>
bool RowApplies(const Instruction& instruction, std::uint32_t kinds) {
  constexpr KeptFormRow row = kKeptForms[k];
  return (row.kinds == kEveryInstruction || (row.kinds & kinds) != 0) && row.applies(instruction);
}

template <std::size_t... k>
int FirstRowThatApplies(const Instruction& instruction, std::uint32_t kinds, std::index_sequence<k...>) {
  int form = -1;
  static_cast<void>(((RowApplies<k>(instruction, kinds) && (form = static_cast<int>(k), true)) || ...));
  return form;
}

}  // namespace

int KeptForm(const Instruction& instruction) {
  std::uint32_t kinds = 0;
  for (const Operand& operand : instruction.operands()) kinds |= 1u << static_cast<unsigned>(operand.kind);
  return FirstRowThatApplies(instruction, kinds, std::make_index_sequence<kKeptFormCount>());
}

int KeptFormOfEveryRow(const Instruction& instruction) {
  for (int form = 0; form < kKeptFormCount; ++form) {
    if (kKeptForms[static_cast<std::size_t>(form)].applies(instruction)) return form;
  }
  return -1;
}

bool TextAsListed(const Instruction& instruction) {
  if (instruction.size != 0 && WithoutSize(instruction.operation)) return false;
  for (const Operand& operand : instruction.operands()) {
    switch (kAsListed[static_cast<std::size_t>(operand.kind)]) {
      case AsListed::Always:
        break;
      case AsListed::WordImmediate:
        if (!IsWordImmediate(instruction)) return false;
        break;
      case AsListed::QuickNumber:
        if (!QuickAsListed(instruction)) return false;
        break;
      case AsListed::Never:
        return false;
    }
  }
  return true;
}

bool FormTextAsListed(const WordForm& form) {
  // TextAsListed reads the operation, the size and the operands' kinds:
  // the form's.
  Instruction instruction;
  instruction.operation = form.operation;
  instruction.size = form.size;
  instruction.operandCount = form.operandCount;
  for (std::size_t k = 0; k < form.operandCount; ++k) instruction.operandList[k].kind = form.operands[k].kind;
  return TextAsListed(instruction);
}

bool FormListedAsIs(const WordForm& form) {
  constexpr std::uint8_t kValidAndLegal = WordForm::kValid | WordForm::kLegal;
  if ((form.flags & kValidAndLegal) != kValidAndLegal) return false;
  if (form.size != 0 && WithoutSize(form.operation)) return false;
  for (std::size_t k = 0; k < form.operandCount; ++k) {
    const auto kind = static_cast<unsigned>(form.operands[k].kind);
    if (kAsListed[kind] != AsListed::Always || ((kKindsOfKeptRows >> kind) & 1) != 0) return false;
  }
  return true;
}

std::string_view KeptFormText(int form) {
  return form >= 0 && form < kKeptFormCount ? kKeptForms[static_cast<std::size_t>(form)].reason : std::string_view();
}

void LabelLookup::IndexLabels() {
  firstInBlock.assign(static_cast<std::size_t>(imageSize / kLabelBlock) + 1, 0);
  const std::size_t count = map->labels.size();
  std::size_t k = 0;
  for (std::size_t block = 0; block < firstInBlock.size(); ++block) {
    const auto start = static_cast<std::int32_t>(block) * kLabelBlock;
    while (k < count && InOrder(k).offset < start) ++k;
    firstInBlock[block] = static_cast<std::uint32_t>(k);
  }
}

const Label* LabelLookup::At(std::uint32_t address) const {
  const std::uint32_t offset = address - base;
  if (map == nullptr || offset >= static_cast<std::uint32_t>(imageSize)) return nullptr;
  if (firstInBlock.empty()) return map->LabelAt(address);
  // The labels in image order stand in ascending offsets: from the first
  // of the block on to the offset.
  const std::size_t count = map->labels.size();
  for (std::size_t k = firstInBlock[offset / kLabelBlock]; k < count; ++k) {
    const Label& label = InOrder(k);
    if (static_cast<std::uint32_t>(label.offset) >= offset) {
      return static_cast<std::uint32_t>(label.offset) == offset ? &label : nullptr;
    }
  }
  return nullptr;
}

std::vector<TypedValue>::const_iterator LabelLookup::SeekValues(std::int32_t at) const {
  const auto& values = map->values;
  constexpr std::size_t kWalked = 16;  // further ahead than this: searched
  if (valueCursor > values.size() || (valueCursor > 0 && values[valueCursor - 1].at >= at)) {
    valueCursor = static_cast<std::size_t>(map->ValuesFrom(at) - values.begin());
  }
  for (std::size_t step = 0; valueCursor < values.size() && values[valueCursor].at < at; ++step) {
    if (step == kWalked) {
      valueCursor = static_cast<std::size_t>(map->ValuesFrom(at) - values.begin());
      break;
    }
    ++valueCursor;
  }
  return values.begin() + static_cast<std::ptrdiff_t>(valueCursor);
}

const TypedValue* LabelLookup::ValueOf(std::int32_t instruction, int operand) const {
  if (map == nullptr) return nullptr;
  for (auto value = ValuesFrom(instruction); value != map->values.end() && value->at < instruction + kMaxInstructionBytes;
       ++value) {
    if (value->instruction == instruction && value->operand == operand) return &*value;
  }
  return nullptr;
}

const TypedValue* LabelLookup::DataValueAt(std::int32_t at) const {
  if (map == nullptr) return nullptr;
  const auto value = ValuesFrom(at);
  return value != map->values.end() && value->at == at && value->instruction < 0 ? &*value : nullptr;
}

void AppendMemoryName(SourceBuffer& out, std::uint32_t value) {
  if (const std::string_view port = platform::PortNameAt(value); !port.empty()) {
    out.Text(port);
    return;
  }
  const platform::MemoryArea* area = platform::MemoryAreaAt(value);
  out.Text(area != nullptr ? area->prefix : std::string_view("mem_"));
  out.HexDigits(value, value < 0x1000000u ? 6 : 8);
}

void AppendValue(SourceBuffer& out, const TypedValue* typed, std::uint32_t value, const LabelLookup& labels) {
  if (typed != nullptr && typed->type == ValueType::Address) {
    if (typed->evidence == ValueEvidence::PlatformMemory && labels.memoryNames) {
      AppendMemoryName(out, value);
      return;
    }
    if (const Label* label = labels.At(typed->label)) {
      labels.AppendName(out, *label);
      if (const std::uint32_t distance = value - typed->label; distance != 0) {
        out.Char('+');
        out.ShortHex(distance);
      }
      return;
    }
  }
  out.Hex(value, 8);
}

void AppendInstruction(SourceBuffer& out, const Instruction& instruction, const LabelLookup& labels) {
  AppendInstruction(out, instruction, instruction.mnemonic(), labels);
}

void AppendInstruction(SourceBuffer& out, const Instruction& instruction, std::string_view mnemonic,
                       const LabelLookup& labels) {
  out.Text(mnemonic);
  if (instruction.size != 0 && !WithoutSize(instruction.operation)) {
    out.Char('.');
    out.Char(instruction.size);
  }
  const char* separator = " ";
  for (const Operand& operand : instruction.operands()) {
    out.Text(separator);
    separator = ",";
    AppendOperand(out, operand, instruction, labels);
  }
}

}  // namespace varodine::source_internal
