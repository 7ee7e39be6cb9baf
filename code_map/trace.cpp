// The tracer: paths followed from their start, one instruction after another,
// until a return, a jump, a word the processor does not run or bytes that
// something stronger already holds.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "code_map/instruction_facts.h"
#include "decoder/word_forms.h"
#include "text/image.h"
#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

bool Executes(const Instruction& instruction) {
  return instruction.legal && instruction.length > 0 && instruction.bytesInImage == instruction.length;
}

namespace {

bool TakesAddress(const Instruction& instruction) {
  return instruction.operation == Operation::Lea || instruction.operation == Operation::Pea;
}

// Whether the instruction's immediate goes into an address register: a
// long there is an address (movea, adda, suba, cmpa #address,an).
bool IntoAddressRegister(const Instruction& instruction) {
  switch (instruction.operation) {
    case Operation::Movea:
    case Operation::Adda:
    case Operation::Suba:
    case Operation::Cmpa:
      return instruction.operandCount == 2 && First(instruction).kind == OperandKind::Immediate;
    default:
      return false;
  }
}

void AddDataUse(MapBuilder& builder, std::uint32_t address) {
  const std::int32_t target = builder.OffsetOf(address);
  if (target >= 0) builder.dataUses.push_back(target);
}

// The addresses that an instruction reads, writes or takes, as references;
// inside the image they are marked for a data label, and those it reads or
// writes are kept as data uses.
void RecordOperandReferences(MapBuilder& builder, const Instruction& instruction) {
  const bool transfer = instruction.flow == Flow::Jump || instruction.flow == Flow::Branch ||
                        instruction.flow == Flow::Call;
  const bool takes = TakesAddress(instruction);
  const ReferenceKind kind = takes ? ReferenceKind::AddressTaken : ReferenceKind::Read;
  for (const Operand& operand : instruction.operands()) {
    if (!NotedOperand(operand.kind, instruction.operation, instruction.size)) continue;
    // The values that the typing looks at afterwards, and the walks
    // through tables of longs (move.l (an)+,rn).
    if (operand.kind == OperandKind::AbsoluteShort || operand.kind == OperandKind::AbsoluteLong ||
        (operand.kind == OperandKind::Immediate && instruction.size == 'l') ||
        (operand.kind == OperandKind::PostIncrement && instruction.size == 'l' &&
         (instruction.operation == Operation::Move || instruction.operation == Operation::Movea))) {
      if (builder.valueHolders.empty() || builder.valueHolders.back() != instruction.offset) {
        builder.valueHolders.push_back(instruction.offset);
      }
    }
    std::uint32_t address = 0;
    ReferenceKind operandKind = kind;
    switch (operand.kind) {
      case OperandKind::AbsoluteShort:
        // pea $dddd.w is how compilers push a small number.
        if (instruction.operation == Operation::Pea) continue;
        [[fallthrough]];
      case OperandKind::PcDisplacement:
      case OperandKind::PcIndexed:
      case OperandKind::AbsoluteLong:
        if (transfer && operand.kind != OperandKind::PcIndexed) continue;  // the flow's own target
        address = operand.address;
        if (!takes && !transfer) AddDataUse(builder, address);
        break;
      case OperandKind::Immediate:
        // A long immediate into the image is an address where it goes into
        // an address register (movea, adda, suba, cmpa #address,an); any
        // other only in the pointer pass's eyes.
        if (instruction.size != 'l' || builder.OffsetOf(operand.value) < 0) continue;
        if (!IntoAddressRegister(instruction) && !builder.options->pointerScan) continue;
        address = operand.value;
        operandKind = ReferenceKind::AddressTaken;
        break;
      default:
        continue;
    }
    builder.AddReference(instruction.offset, address, operandKind);
    // A number that may be an address gets a label only if the pointer pass
    // finds code there.
    if (operand.kind == OperandKind::Immediate && !IntoAddressRegister(instruction)) continue;
    const std::int32_t target = builder.OffsetOf(address);
    if (target >= 0) builder.marks[static_cast<std::size_t>(target)] |= kMarkRead;
  }
}

// An address stored into a slot of memory: move.l #address,$3C(a0), or
// move.l an,$3C(a0) with an loaded just before (lea, movea.l #); or a long
// of a table stored there (move.l table(pc,d0.w),$3C(a0), or through a
// register loaded from one).
void RecordStoredAddress(MapBuilder& builder, const Instruction& instruction, std::int32_t evidence) {
  if (instruction.operation != Operation::Move || instruction.size != 'l' || instruction.operandCount != 2) return;
  const Operand& source = First(instruction);
  const Operand& destination = Last(instruction);
  if (!IsMemorySlot(destination)) return;
  std::optional<std::uint32_t> address;
  if (source.kind == OperandKind::Immediate) {
    address = source.value;
  } else if (source.kind == OperandKind::AddressRegister) {
    address = ValueOf(builder.recent, 1, AddressRegister(source));
  }
  if (address) {
    if (builder.OffsetOf(*address) >= 0) {
      builder.storedAddresses.push_back({SlotKey(destination), *address, instruction.offset});
    }
    return;
  }
  if (const auto table = LongTableRead(builder.recent, 1, source); table && builder.OffsetOf(*table) >= 0) {
    builder.storedTables.push_back({SlotKey(destination), *table, instruction.offset, evidence});
  }
}

// What the registers hold in the path, as far as it tells: an address
// loaded with lea, or a long loaded from a slot of memory, until they are
// written again. Memory read or written through an address register that
// holds such an address is data, and so is what a slot that holds such a
// long points at.
class HeldAddresses {
 public:
  void Step(MapBuilder& builder, const Instruction& instruction) {
    if (holding_ == 0 && instruction.operation != Operation::Lea && instruction.operation != Operation::Move &&
        instruction.operation != Operation::Movea) {
      return;  // nothing followed, nothing loaded
    }
    if (instruction.flow != Flow::Jump && instruction.flow != Flow::Call && (holding_ >> kFirstAddressRegister) != 0) {
      for (int an = kFirstAddressRegister; an < kRegisters; ++an) {
        Held& held = held_[static_cast<std::size_t>(an)];
        if (held.kind == Kind::None) continue;
        for (const Operand& operand : instruction.operands()) {
          if (!AddressesThrough(operand, an)) continue;
          if (held.kind == Kind::Address) {
            // Read with an index, the address is a table's base, and the
            // index need not start at 0 (table-4 for one from 1).
            if (operand.kind == OperandKind::Indexed) {
              const std::int32_t base = builder.OffsetOf(static_cast<std::uint32_t>(held.value));
              if (base >= 0) builder.indexedBases.push_back(base);
            }
            AddDataUse(builder, static_cast<std::uint32_t>(held.value));
          } else {
            builder.dataSlots.push_back(held.value);
          }
          held.kind = Kind::None;
          holding_ &= static_cast<std::uint16_t>(~(1U << an));
          break;
        }
      }
    }
    const auto [destination, loaded] = Loaded(instruction);
    const std::uint16_t written = WrittenRegisters(instruction) & holding_;
    for (int reg = 0; reg < kRegisters; ++reg) {
      if (((written >> reg) & 1) != 0) held_[static_cast<std::size_t>(reg)] = {};
    }
    holding_ &= static_cast<std::uint16_t>(~written);
    if (destination != kNoRegister) {
      held_[static_cast<std::size_t>(destination)] = loaded;
      if (loaded.kind != Kind::None) {
        holding_ |= static_cast<std::uint16_t>(1U << destination);
      } else {
        holding_ &= static_cast<std::uint16_t>(~(1U << destination));
      }
    }
  }

 private:
  static constexpr int kRegisters = 16;
  enum class Kind : std::uint8_t { None, Address, Slot };
  struct Held {
    Kind kind = Kind::None;
    std::uint64_t value = 0;  // the address, or the slot's key
  };

  // The register that the instruction loads with something followed, and what.
  std::pair<int, Held> Loaded(const Instruction& instruction) const {
    if (instruction.operandCount != 2) return {kNoRegister, {}};
    const Operand& source = First(instruction);
    const int destination = RegisterOf(Last(instruction));
    if (destination == kNoRegister) return {kNoRegister, {}};
    if (instruction.operation == Operation::Lea &&
        (source.kind == OperandKind::PcDisplacement || source.kind == OperandKind::AbsoluteShort ||
         source.kind == OperandKind::AbsoluteLong)) {
      return {destination, {Kind::Address, source.address}};
    }
    const bool longMove =
        (instruction.operation == Operation::Move || instruction.operation == Operation::Movea) && instruction.size == 'l';
    if (!longMove) return {kNoRegister, {}};
    if (IsMemorySlot(source)) return {destination, {Kind::Slot, SlotKey(source)}};
    const int from = RegisterOf(source);
    if (from != kNoRegister) return {destination, held_[static_cast<std::size_t>(from)]};
    return {kNoRegister, {}};
  }

  std::array<Held, kRegisters> held_{};
  std::uint16_t holding_ = 0;  // the registers that hold something, one bit each
};

}  // namespace

namespace {

ReferenceKind FlowReference(Flow flow) {
  switch (flow) {
    case Flow::Call: return ReferenceKind::Call;
    case Flow::Branch: return ReferenceKind::Branch;
    default: return ReferenceKind::Jump;
  }
}

// The reference of a flow target and, at an even address inside the image,
// its label mark; gives its offset, or -1 outside the image.
std::int32_t MarkFlowTarget(MapBuilder& builder, const Instruction& instruction, std::uint32_t address) {
  const ReferenceKind kind = FlowReference(instruction.flow);
  builder.AddReference(instruction.offset, address, kind);
  const std::int32_t target = builder.OffsetOf(address);
  if (target >= 0 && (target & 1) == 0) {
    builder.marks[static_cast<std::size_t>(target)] |= kind == ReferenceKind::Call ? kMarkCall : kMarkJump;
  }
  return target;
}

}  // namespace

void QueueFlowTarget(MapBuilder& builder, const Instruction& instruction, std::uint32_t address,
                     std::int32_t evidence) {
  const std::int32_t target = MarkFlowTarget(builder, instruction, address);
  if (target < 0) return;
  if ((target & 1) != 0) {
    builder.AddConflict(target, instruction.offset, ConflictKind::OddTarget);
    return;
  }
  builder.work.push_back({target, instruction.offset, evidence});
}

namespace {

// Whether the state's eight bytes after `offset` lie inside it, so that an
// instruction's body (at most nine bytes) is read or written as one long.
bool EightBytesAfter(const MapBuilder& builder, std::int32_t offset) { return offset + 9 <= builder.size; }

// Whether the bytes of the instruction after its first are all free.
bool BodyFree(const MapBuilder& builder, std::int32_t offset, std::int32_t length) {
  const auto* body = builder.state.data() + offset + 1;
  if (length >= 1 && length <= 9 && EightBytesAfter(builder, offset)) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, body, sizeof bytes);
    static_assert(kUnknown == 0);
    return (bytes & FirstBytesMask(static_cast<std::size_t>(length - 1))) == 0;
  }
  for (std::int32_t k = 0; k + 1 < length; ++k) {
    if (body[k] != kUnknown) return false;
  }
  return true;
}

// The advance of the instruction at `offset` where its word's form says that
// nothing of it is noted but its bytes (Unnoted). Otherwise 0, and it is
// decoded.
std::int32_t UnnotedLength(const MapBuilder& builder, std::int32_t offset) {
  static constinit WordFormBits unnoted(Unnoted);
  if (offset + 2 > builder.size) return 0;
  const std::uint16_t word = builder.WordAt(offset);
  return unnoted(word) ? WordForms().Length(word) : 0;
}

// Marks the instruction's bytes; gives the offset past them.
std::int32_t MarkInstruction(MapBuilder& builder, std::int32_t offset, std::int32_t length) {
  const std::int32_t end = std::min(builder.size, offset + length);
  builder.state[static_cast<std::size_t>(offset)] = kInstructionStart;
  auto* body = builder.state.data() + offset + 1;
  if (end - offset <= 9 && EightBytesAfter(builder, offset)) {
    // The body's bytes set in the long, those after it as they were.
    constexpr std::uint64_t kBodies = 0x0101010101010101u * kInstructionBody;
    const std::uint64_t mask = FirstBytesMask(static_cast<std::size_t>(end - offset - 1));
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, body, sizeof bytes);
    bytes = (bytes & ~mask) | (kBodies & mask);
    std::memcpy(body, &bytes, sizeof bytes);
    return end;
  }
  std::fill(body, builder.state.data() + end, kInstructionBody);
  return end;
}

// The path's instructions, contiguous from `start` to `end`, as one run
// (the last one made longer where it goes on from it with its evidence).
// Compacted now and then, so that paths of an instruction or two each,
// which fill the gaps between each other (a call to every other word),
// take no more room than the code they mark.
void AddCodeRun(MapBuilder& builder, std::int32_t start, std::int32_t end, std::int32_t evidence) {
  if (start >= end) return;
  auto& runs = builder.codeRuns;
  if (!runs.empty() && runs.back().end == start && runs.back().evidence == evidence) {
    runs.back().end = end;
    return;
  }
  runs.push_back({start, end, evidence});
  if (runs.size() >= builder.compactRunsAt) CompactCodeRuns(builder);
}

// Whether `offset` starts an entry of a table of branches: an instruction
// that the table's reading has decoded and followed, so a path that comes
// to it (an emulator ran it) joins the table.
bool AtBranchEntry(const MapBuilder& builder, std::int32_t offset) {
  if (builder.state[static_cast<std::size_t>(offset)] != kTableByte) return false;
  return std::any_of(builder.tables.begin(), builder.tables.end(), [offset](const JumpTable& table) {
    return table.form == Region::TableForm::BranchInstructions && offset >= table.start && offset < table.end &&
           (offset - table.start) % table.entrySize == 0;
  });
}

// Follows one path, one instruction after another, to its end; `marked`
// is moved past each instruction it marks.
void WalkPath(MapBuilder& builder, const Task& task, std::int32_t& marked) {
  std::int32_t offset = task.offset;
  std::int32_t from = task.from;
  builder.recent.Clear();
  HeldAddresses held;
  while (offset < builder.size) {
    const std::uint8_t state = builder.state[static_cast<std::size_t>(offset)];
    if (state == kInstructionStart) return;  // joins a path already followed
    if (state == kInstructionBody) {
      builder.AddConflict(offset, from, ConflictKind::IntoInstruction);
      return;
    }
    if (state != kUnknown) {
      if (!AtBranchEntry(builder, offset)) builder.AddConflict(offset, from, ConflictKind::IntoData);
      return;
    }
    Instruction& instruction = builder.recent.Next();
    instruction = DecodeFields(builder.image, offset, builder.base);
    if (!Executes(instruction)) {
      builder.AddConflict(offset, from, ConflictKind::InvalidWord);
      builder.recent.DropNewest();
      return;
    }
    if (!BodyFree(builder, offset, instruction.length)) {
      builder.AddConflict(offset, from, ConflictKind::IntoInstruction);
      builder.recent.DropNewest();
      return;
    }
    marked = MarkInstruction(builder, offset, instruction.length);
    RecordOperandReferences(builder, instruction);
    RecordStoredAddress(builder, instruction, task.evidence);
    held.Step(builder, instruction);

    switch (instruction.flow) {
      case Flow::Return:
        FollowDispatch(builder, task.evidence);
        return;
      case Flow::Jump:
        if (instruction.target) {
          QueueFlowTarget(builder, instruction, *instruction.target, task.evidence);
        } else {
          FollowDispatch(builder, task.evidence);
        }
        return;
      case Flow::Call:
        if (instruction.target) {
          // The routine first, then the return: a routine that does not
          // return is then known before the bytes after its call are read.
          builder.work.push_back({offset + instruction.length, offset, task.evidence});
          QueueFlowTarget(builder, instruction, *instruction.target, task.evidence);
          return;
        }
        FollowDispatch(builder, task.evidence);
        break;
      case Flow::Branch:
        if (instruction.target) {
          QueueFlowTarget(builder, instruction, *instruction.target, task.evidence);
        } else {
          FollowDispatch(builder, task.evidence);
        }
        break;
      case Flow::None:
      case Flow::Trap:
        if (EndsFlow(instruction)) return;
        break;
    }
    from = offset;
    offset += instruction.length;
  }
}


void FollowPath(MapBuilder& builder, const Task& task) {
  std::int32_t marked = task.offset;  // past the last instruction marked
  WalkPath(builder, task, marked);
  AddCodeRun(builder, task.offset, marked, task.evidence);
}

}  // namespace

void CompactCodeRuns(MapBuilder& builder) {
  auto& runs = builder.codeRuns;
  const auto byStart = [](const CodeRun& a, const CodeRun& b) { return a.start < b.start; };
  const auto sortedEnd = runs.begin() + static_cast<std::ptrdiff_t>(std::min(builder.sortedRuns, runs.size()));
  std::sort(sortedEnd, runs.end(), byStart);
  // Only the sorted runs past the new ones' first move.
  auto from = sortedEnd;
  if (sortedEnd != runs.end()) {
    from = std::upper_bound(runs.begin(), sortedEnd, *sortedEnd, byStart);
    std::inplace_merge(from, sortedEnd, runs.end(), byStart);
  }
  auto kept = from == runs.begin() ? from : from - 1;
  for (auto run = kept; run != runs.end(); ++run) {
    if (run != kept && kept->end == run->start && kept->evidence == run->evidence) {
      kept->end = run->end;
    } else if (run != kept) {
      *++kept = *run;
    }
  }
  if (kept != runs.end()) runs.erase(kept + 1, runs.end());
  builder.sortedRuns = runs.size();
  constexpr std::size_t kFewestAdded = 1024;
  builder.compactRunsAt = runs.size() + std::max(kFewestAdded, runs.size() / 8);
}

void TraceWork(MapBuilder& builder) {
  while (!builder.work.empty()) {
    const Task task = builder.work.back();
    builder.work.pop_back();
    FollowPath(builder, task);
  }
}

void TraceAll(MapBuilder& builder) {
  for (;;) {
    if (!builder.work.empty()) {
      const Task task = builder.work.back();
      builder.work.pop_back();
      FollowPath(builder, task);
    } else if (!builder.tableWork.empty()) {
      // The table targets in the order their tables were read.
      builder.work.insert(builder.work.end(), builder.tableWork.rbegin(), builder.tableWork.rend());
      builder.tableWork.clear();
    } else if (!builder.pendingTables.empty()) {
      // One at a time, the first in the image first: the code that each
      // one's targets lead to can end the next.
      ReadNextPendingTable(builder);
    } else if (!QueueStoredAddresses(builder)) {
      return;
    }
  }
}

void MarkLinearRange(MapBuilder& builder) {
  const MapOptions& options = *builder.options;
  const std::int32_t end = options.linearEnd <= 0 ? builder.size : options.linearEnd;
  MarkLinear(builder, options.linearStart, end, builder.AddEvidence({EvidenceKind::Linear, options.linearStart, 0}));
}

void MarkLinear(MapBuilder& builder, std::int32_t start, std::int32_t end, std::int32_t evidence) {
  std::int32_t offset = start;
  std::int32_t marked = offset;
  while (offset < end) {
    // Up to bytes that something else holds already.
    if (builder.state[static_cast<std::size_t>(offset)] != kUnknown) break;
    if (const std::int32_t length = UnnotedLength(builder, offset); length > 0) {
      if (!BodyFree(builder, offset, std::min(length, builder.size - offset))) break;
      marked = MarkInstruction(builder, offset, length);
      offset += length;
      continue;
    }
    const Instruction instruction = DecodeFields(builder.image, offset, builder.base);
    if (!BodyFree(builder, offset, std::min(instruction.length, builder.size - offset))) break;
    marked = MarkInstruction(builder, offset, instruction.length);
    if (Executes(instruction)) {
      RecordOperandReferences(builder, instruction);
      // Targets get their labels; the range itself is all that is code.
      if (instruction.target && instruction.flow != Flow::None && instruction.flow != Flow::Trap) {
        MarkFlowTarget(builder, instruction, *instruction.target);
      }
    }
    offset += instruction.length;
  }
  if (marked > start) AddCodeRun(builder, start, marked, evidence);
}

}  // namespace varodine::code_map_internal
