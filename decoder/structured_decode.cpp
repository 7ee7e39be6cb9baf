// Decode: one instruction as data. Each word's form (decoder/word_forms.h),
// made by the handlers themselves, gives what the word alone decides; the
// numbers of the operands are read from the bytes where the form says they
// lie, and the text, where it is asked for, is the listing's own template
// of the word with its holes filled. A word without a form, and the making
// of the forms, run the handlers with the instruction being filled as the
// place where the renderers and handlers record each operand; what the text
// alone tells (mnemonic, size) is read off the text, and the target off the
// operands.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "decoder/decode_instruction.h"
#include "decoder/legal_forms.h"
#include "decoder/word_forms.h"
#include "listing/word_texts.h"
#include "operands/operand_record.h"
#include "text/image.h"
#include "text/text_buffer.h"
#include "varodine/instruction.h"

namespace varodine {

constinit thread_local InstructionRecord* RecordedInstruction = nullptr;

namespace {

// The text of the invalid-word line that an instruction keeps: "dc.w $XXXX".
constexpr std::int32_t kInvalidWordText = static_cast<std::int32_t>(std::string_view("dc.w $XXXX").size());

// The mnemonic runs to the first "." or blank; a "." is followed by the size.
void ReadMnemonicAndSize(Instruction& instruction) {
  const char* text = instruction.textBuffer.data();
  std::int32_t end = 0;
  while (end < instruction.textLength && text[end] != '.' && text[end] != ' ') ++end;
  instruction.mnemonicLength = end;
  if (end + 1 < instruction.textLength && text[end] == '.') instruction.size = text[end + 1];
}

}  // namespace

int TargetOperand(const Instruction& instruction) {
  const bool transfer =
      instruction.flow == Flow::Jump || instruction.flow == Flow::Branch || instruction.flow == Flow::Call;
  for (int k = 0; k < instruction.operandCount; ++k) {
    switch (instruction.operandList[static_cast<std::size_t>(k)].kind) {
      case OperandKind::BranchTarget:
      case OperandKind::PcDisplacement:
        return k;
      case OperandKind::AbsoluteShort:
      case OperandKind::AbsoluteLong:
        if (transfer) return k;
        break;
      case OperandKind::PcIndexed:
        if (!transfer) return k;
        break;
      default:
        break;
    }
  }
  return -1;
}

Instruction DecodeByHandlers(Image image, std::int32_t offset, std::uint32_t base, InstructionRecord& record) {
  Instruction instruction;
  instruction.offset = offset;
  instruction.address = base + static_cast<std::uint32_t>(offset);
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= image.size()) return instruction;

  // Straight into the instruction's own text: no text is longer.
  TextBuffer line(instruction.textBuffer.data(), instruction.textBuffer.size());
  instruction.valid = true;
  record.instruction = &instruction;
  RecordedInstruction = &record;
  std::int32_t cursor = offset;
  AppendInstructionText(image, cursor, line);
  RecordedInstruction = nullptr;
  record.instruction = nullptr;

  // The advance, also where the cursor stops at the largest offset.
  instruction.length = instruction.valid ? (ExtensionCount == 1 ? 2 : ExtensionCount) + 2 : 2;
  // The text without a trailer; of the invalid-word line, "dc.w $XXXX".
  instruction.textLength = instruction.valid ? static_cast<std::int32_t>(line.size()) : kInvalidWordText;
  ReadMnemonicAndSize(instruction);

  const std::uint64_t available = image.size() - static_cast<std::uint64_t>(offset);
  instruction.bytesInImage = static_cast<std::int32_t>(std::min<std::uint64_t>(available, instruction.length));
  if (instruction.bytesInImage == instruction.length) {
    std::copy_n(image.data() + offset, instruction.length, instruction.bytes.data());
  } else {
    for (std::int32_t k = 0; k < instruction.length; ++k) {
      instruction.bytes[static_cast<std::size_t>(k)] = ImageByte(image, std::int64_t{offset} + k);
    }
  }
  const int target = TargetOperand(instruction);
  if (target >= 0) instruction.target = instruction.operandList[static_cast<std::size_t>(target)].address;
  instruction.operation = LegalOperation(instruction);
  instruction.legal = instruction.operation != Operation::None;
  if (instruction.operation == Operation::Bcc || instruction.operation == Operation::Dbcc ||
      instruction.operation == Operation::Scc) {
    instruction.condition = static_cast<Condition>(instruction.bytes[0] & 0x0F);
  }
  return instruction;
}

Instruction DecodeByHandlers(Image image, std::int32_t offset, std::uint32_t base) {
  InstructionRecord record;
  return DecodeByHandlers(image, offset, base, record);
}

namespace {

// The bytes from the instruction's first that a form's numbers and the
// text's holes may read: the image's own where that many lie inside it, else
// a copy followed by zeros, as the bytes past the image's end read.
constexpr std::size_t kReadRoom = std::max<std::size_t>(2 * kMaxInstructionBytes, kBytesReadBehind);

// Where the instruction's bytes are read from: the image itself where the
// room lies inside it, else `padded`, the bytes left and zeros behind them.
[[gnu::always_inline]] inline const std::uint8_t* BytesToRead(Image image, std::int32_t offset, std::size_t available,
                                std::array<std::uint8_t, kReadRoom>& padded) {
  const std::uint8_t* at = image.data() + offset;
  if (available >= kReadRoom) [[likely]] return at;
  padded.fill(0);
  std::memcpy(padded.data(), at, available);
  return padded.data();
}

// The instruction's `length` bytes, zeros behind them.
void CopyBytes(Instruction& instruction, const std::uint8_t* at, std::size_t length) {
  static_assert(kMaxInstructionBytes > 8 && kMaxInstructionBytes <= 16 && kReadRoom >= 16);
  std::uint64_t low, high;
  std::memcpy(&low, at, 8);
  std::memcpy(&high, at + 8, 8);
  low &= FirstBytesMask(length, 0);
  high &= FirstBytesMask(length, 1);
  std::memcpy(instruction.bytes.data(), &low, 8);
  std::memcpy(instruction.bytes.data() + 8, &high, kMaxInstructionBytes - 8);
}

// An operand from its form and the bytes where its numbers lie; `address`
// is the instruction's.
void FillOperand(Operand& operand, const OperandForm& form, const std::uint8_t* at, std::uint32_t address) {
  operand.kind = form.kind;
  operand.reg = form.reg;
  const std::uint8_t* numbers = at + form.from;
  switch (form.kind) {
    case OperandKind::Displacement:
      operand.displacement = static_cast<std::int16_t>(BigEndianWordAt(numbers));
      return;
    case OperandKind::Indexed: {
      const std::uint16_t word = BigEndianWordAt(numbers);
      operand.displacement = static_cast<std::int8_t>(word & 0xFF);
      operand.index = IndexRegisterOf(static_cast<std::uint8_t>(word >> 8));
      return;
    }
    case OperandKind::AbsoluteShort:
      operand.value = BigEndianWordAt(numbers);
      operand.address = AbsoluteAddress(form.kind, operand.value);
      return;
    case OperandKind::AbsoluteLong:
      operand.value = BigEndianLongAt(numbers);
      operand.address = AbsoluteAddress(form.kind, operand.value);
      return;
    case OperandKind::PcDisplacement:
      operand.displacement = static_cast<std::int16_t>(BigEndianWordAt(numbers));
      operand.address = address + form.from + static_cast<std::uint32_t>(operand.displacement);
      return;
    case OperandKind::PcIndexed: {
      const std::uint16_t word = BigEndianWordAt(numbers);
      operand.displacement = static_cast<std::int8_t>(word & 0xFF);
      operand.address = address + form.from + static_cast<std::uint32_t>(operand.displacement);
      operand.index = IndexRegisterOf(static_cast<std::uint8_t>(word >> 8));
      return;
    }
    case OperandKind::Immediate:
      operand.value = form.number == 0 ? 0 : BigEndianLongAt(numbers) >> (32 - 8 * form.number);
      return;
    case OperandKind::Quick:
      operand.value = form.number;
      return;
    case OperandKind::RegisterList:
      operand.registers = ListedRegisters(BigEndianWordAt(numbers), form.number != 0);
      return;
    case OperandKind::BranchTarget:
      operand.displacement = form.from != 0 ? static_cast<std::int16_t>(BigEndianWordAt(numbers))
                                            : static_cast<std::int8_t>(form.number);
      operand.address = address + 2 + static_cast<std::uint32_t>(operand.displacement);
      return;
    default:
      return;
  }
}

// The listing's table of word texts, fetched once for each call.
WordTextTable& Texts() {
  static WordTextTable& texts = WordTexts();
  return texts;
}

// The text of a word whose template has a register list or several holes,
// or of a word not held: the first in the room of a line and copied from
// it, the second decoded by the handlers straight into `out`. Apart from
// the common path, whose registers they would crowd.
[[gnu::noinline]] std::int32_t WriteOtherText(char* out, std::int32_t offset, const WordText* held,
                                              const TextHole* holes, Image image) {
  if (held != nullptr) {
    char storage[kLineRoom];
    const WrittenText written = WriteWordText(storage, *held, holes, CheckedBytes{image}, offset);
    const auto length = static_cast<std::int32_t>(std::min<std::ptrdiff_t>(written.end - storage, kMaxTextLength));
    std::memcpy(out, storage, static_cast<std::size_t>(length));
    return length;
  }
  TextBuffer line(out, kMaxTextLength + 1);
  std::int32_t lineCursor = offset;
  AppendInstructionText(image, lineCursor, line);
  return static_cast<std::int32_t>(line.size());
}

// The listing's text of the instruction at `offset` written at `out` (room
// for kMaxTextLength + 1 characters), by the template of its word where it
// holds one; its length. `at` is where the instruction's bytes are read (the
// image's or a copy), `available` the image's bytes from `offset`.
[[gnu::always_inline]] inline std::int32_t WriteTemplateText(char* out, std::int32_t offset, WordTextTable& texts, Image image,
                               const std::uint8_t* at, std::size_t available) {
  const std::size_t slot = SlotAt(at);
  const WordText* held = texts.HeldAt(slot);
  if (held != nullptr && !held->general) [[likely]] {
    // A template and its one hole reach no further than the template's room.
    static_assert(kMaxTemplateText <= kMaxTextLength + 1);
    if (available >= kBytesReadBehind) [[likely]] {
      WriteCommonWordText(out, *held, BytesInside{image.data()}, offset);
    } else {
      WriteCommonWordText(out, *held, CheckedBytes{image}, offset);
    }
    return held->length;
  }
  return WriteOtherText(out, offset, held, texts.GeneralHolesAt(slot), image);
}

// The instruction's text and mnemonic.
void WriteText(Instruction& instruction, const WordForm& form, WordTextTable& texts, Image image,
               const std::uint8_t* at, std::size_t available) {
  const std::int32_t length = WriteTemplateText(instruction.textBuffer.data(), instruction.offset, texts, image, at, available);
  instruction.textLength = (form.flags & WordForm::kValid) != 0 ? length : kInvalidWordText;
  instruction.mnemonicLength = form.mnemonicLength;
}

// A word without a form, decoded by the handlers each time.
template <bool kText>
[[gnu::noinline]] void DecodeWithoutForm(Instruction& instruction, Image image, std::int32_t offset,
                                         std::uint32_t base) {
  instruction = DecodeByHandlers(image, offset, base);
  if constexpr (!kText) {
    instruction.textLength = 0;
    instruction.mnemonicLength = 0;
    instruction.textBuffer.fill('\0');
  }
}

template <bool kText>
Instruction DecodeByForm(Image image, std::int32_t offset, std::uint32_t base) {
  // Every return returns this one, so that it is the caller's own.
  Instruction instruction;
  instruction.offset = offset;
  instruction.address = base + static_cast<std::uint32_t>(offset);
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= image.size()) return instruction;

  const std::size_t available = image.size() - static_cast<std::size_t>(offset);
  std::array<std::uint8_t, kReadRoom> padded;
  const std::uint8_t* at = BytesToRead(image, offset, available, padded);
  WordFormTable& table = WordForms();
  const std::uint16_t word = BigEndianWordAt(at);
  const std::uint8_t length = table.Length(word);
  if (length == 0) [[unlikely]] {
    DecodeWithoutForm<kText>(instruction, image, offset, base);
    return instruction;
  }

  instruction.length = length;
  // The text's table, fetched once; DecodeFields never needs it.
  [[maybe_unused]] WordTextTable* texts = nullptr;
  if constexpr (kText) texts = &Texts();
#if defined(__GNUC__)
  // A walk decodes the instruction behind this one next: its form, and its
  // text's template, are fetched meanwhile.
  if (available >= std::size_t{length} + 2) {
    const std::uint8_t* next = at + length;
    __builtin_prefetch(table.Place(BigEndianWordAt(next)));
    if constexpr (kText) __builtin_prefetch(texts->EntryAt(SlotAt(next)));
  }
#endif
  const WordForm& form = table.Form(word);
  instruction.valid = (form.flags & WordForm::kValid) != 0;
  instruction.bytesInImage = static_cast<std::int32_t>(std::min<std::size_t>(available, length));
  CopyBytes(instruction, at, length);
  // Legal where it lies whole in the image: whatever lies behind the image
  // is not this instruction.
  if ((form.flags & WordForm::kLegal) != 0 && available >= length) {
    instruction.legal = true;
    instruction.operation = form.operation;
    instruction.condition = form.condition;
  }
  instruction.size = form.size;
  instruction.flow = form.flow;
  instruction.operandCount = form.operandCount;
  for (std::size_t k = 0; k < form.operandCount; ++k) {
    FillOperand(instruction.operandList[k], form.operands[k], at, instruction.address);
  }
  if (const unsigned target = (form.flags & WordForm::kTargetBits) >> WordForm::kTargetShift; target != 0) {
    instruction.target = instruction.operandList[target - 1].address;
  }
  if constexpr (kText) WriteText(instruction, form, *texts, image, at, available);
  return instruction;
}

}  // namespace

Instruction Decode(Image image, std::int32_t offset, std::uint32_t base) {
  return DecodeByForm<true>(image, offset, base);
}

Instruction DecodeFields(Image image, std::int32_t offset, std::uint32_t base) {
  return DecodeByForm<false>(image, offset, base);
}

std::string_view ListedMnemonic(Image image, std::int32_t offset) {
  const std::size_t available = image.size() - static_cast<std::size_t>(offset);
  std::array<std::uint8_t, kReadRoom> padded;
  const std::uint8_t* at = BytesToRead(image, offset, available, padded);
  const std::uint16_t word = BigEndianWordAt(at);
  WordFormTable& forms = WordForms();
  if (forms.Length(word) == 0) return {};
  const WordText* held = Texts().HeldAt(SlotAt(at));
  if (held == nullptr) return {};
  return {held->text, forms.Form(word).mnemonicLength};
}

std::int32_t ListedText(Image image, std::int32_t offset, char* out) {
  const std::size_t available = image.size() - static_cast<std::size_t>(offset);
  std::array<std::uint8_t, kReadRoom> padded;
  const std::uint8_t* at = BytesToRead(image, offset, available, padded);
  return WriteTemplateText(out, offset, Texts(), image, at, available);
}

}  // namespace varodine
