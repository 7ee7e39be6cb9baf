// Dispatches through tables: the table and its form recognised from the few
// instructions before the jump (or the return that pops a pushed address),
// its length from a bound test before the dispatch (or a loop count), else
// from its entries as far as all the other evidence allows; never read past
// either. And the addresses that code stores into a slot of memory, matched
// with the calls through that slot.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "code_map/instruction_facts.h"
#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

namespace {

// A table without a bound test is read to its first implausible entry, and
// no further than this.
constexpr std::int32_t kMostUnboundEntries = 4096;
// How far past a dispatch through a walked table its loop's dbf is looked for.
constexpr int kLoopLookahead = 6;
// A table whose index starts at 1 or 2 is read from a displacement one or
// two entries before it, inside the instructions that read it.
constexpr std::int32_t kMostUnusedEntries = 2;

// The newest instruction from `back` on (older is further back) that may
// change the register, or -1 when the window has none.
int WriterOf(const RecentInstructions& recent, int back, int reg) {
  for (int k = back; k < recent.Count(); ++k) {
    if (Writes(recent.Back(k), reg)) return k;
  }
  return -1;
}

std::uint32_t SignExtendWord(std::uint32_t value) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)));
}

}  // namespace

std::optional<std::uint32_t> IndexedBase(const RecentInstructions& recent, int back, const Operand& operand) {
  if (operand.kind == OperandKind::PcIndexed) return operand.address;
  if (operand.kind != OperandKind::Indexed) return std::nullopt;
  const auto value = ValueOf(recent, back, AddressRegister(operand));
  if (!value) return std::nullopt;
  return *value + static_cast<std::uint32_t>(operand.displacement);
}

std::optional<std::uint32_t> LongTableRead(const RecentInstructions& recent, int back, const Operand& source) {
  if (const auto table = IndexedBase(recent, back, source)) return table;
  const int reg = RegisterOf(source);
  if (reg == kNoRegister) return std::nullopt;
  const int writer = WriterOf(recent, back, reg);
  if (writer < 0) return std::nullopt;
  const Instruction& load = recent.Back(writer);
  if ((load.operation != Operation::Movea && load.operation != Operation::Move) || load.size != 'l' ||
      load.operandCount != 2 || RegisterOf(Last(load)) != reg) {
    return std::nullopt;
  }
  return IndexedBase(recent, writer + 1, First(load));
}

std::optional<std::uint32_t> ValueOf(const RecentInstructions& recent, int back, int reg, int* from) {
  const int writer = WriterOf(recent, back, reg);
  if (writer < 0) return std::nullopt;
  const Instruction& instruction = recent.Back(writer);
  if (instruction.operandCount != 2) return std::nullopt;
  const Operand& source = First(instruction);
  if (from != nullptr) *from = writer;
  switch (instruction.operation) {
    case Operation::Lea:
      if (source.kind == OperandKind::PcDisplacement || source.kind == OperandKind::AbsoluteShort ||
          source.kind == OperandKind::AbsoluteLong) {
        return source.address;
      }
      return std::nullopt;
    case Operation::Move:
    case Operation::Movea:
      if (RegisterOf(Last(instruction)) != reg) return std::nullopt;
      // A long copied from another register holds what that one held.
      if (RegisterOf(source) != kNoRegister && instruction.size == 'l') {
        return ValueOf(recent, writer + 1, RegisterOf(source), from);
      }
      if (source.kind != OperandKind::Immediate) return std::nullopt;
      if (instruction.size == 'l') return source.value;
      if (instruction.size == 'w' && reg >= kFirstAddressRegister) return SignExtendWord(source.value);
      if (instruction.size == 'w') return source.value;
      return std::nullopt;
    case Operation::Moveq:
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(source.value)));
    default:
      return std::nullopt;
  }
}

namespace {

// What a dispatch reads: the table, its form and the register that selects
// its entry.
struct Dispatch {
  Region::TableForm form = Region::TableForm::None;
  std::int32_t entrySize = 2;
  std::uint32_t table = 0;
  std::uint32_t base = 0;    // word offsets: what each is added to
  int index = kNoRegister;   // the register that selects the entry
  int readBack = 0;          // the instruction that reads the entry, back in the window
  bool walked = false;       // the entries taken one after another with (An)+
};


// The size of one entry of a table of branch or jump instructions that
// starts with `word` (bra.s, bra.w, jmp $dddd.w, jmp $dddddddd.l), or 0.
std::int32_t BranchEntrySize(std::uint16_t word) {
  if (word == 0x6000) return 4;
  if ((word & 0xFF00) == 0x6000 && (word & 0x00FF) != 0x00FF) return 2;
  if (word == 0x4EF8) return 4;
  if (word == 0x4EF9) return 6;
  return 0;
}

// jmp (d,pc,xn) or jmp (d,an,xn): word offsets read into xn just before
// (move.w (table,pc,xn),xn, or through a register), else a run of branch or
// jump instructions at the jump's base.
std::optional<Dispatch> IndexedDispatch(const MapBuilder& builder, const RecentInstructions& recent,
                                        const Operand& jump) {
  const auto base = IndexedBase(recent, 1, jump);
  if (!base) return std::nullopt;
  Dispatch dispatch;
  dispatch.base = *base;
  const int index = IndexOf(jump);
  const int reader = WriterOf(recent, 1, index);
  if (reader >= 0) {
    const Instruction& read = recent.Back(reader);
    // move.w into a data register, or movea.w (sign-extending) into an address register.
    const bool wordRead = read.operation == Operation::Move || read.operation == Operation::Movea;
    if (wordRead && read.size == 'w' && read.operandCount == 2 && RegisterOf(Last(read)) == index) {
      const Operand& source = First(read);
      if (const auto table = IndexedBase(recent, reader + 1, source)) {
        dispatch.form = Region::TableForm::WordOffsets;
        dispatch.table = *table;
        dispatch.index = IndexOf(source);
        dispatch.readBack = reader;
        return dispatch;
      }
      if (source.kind == OperandKind::Indirect) {
        // The entry's address made by hand: movea.l dn,an; adda.l #table,an; move.w (an),xn.
        const int an = AddressRegister(source);
        const int adder = WriterOf(recent, reader + 1, an);
        if (adder < 0) return std::nullopt;
        const Instruction& add = recent.Back(adder);
        if (add.operation != Operation::Adda || add.size != 'l' || First(add).kind != OperandKind::Immediate) {
          return std::nullopt;
        }
        const int mover = WriterOf(recent, adder + 1, an);
        if (mover < 0) return std::nullopt;
        const Instruction& move = recent.Back(mover);
        if (move.operation != Operation::Movea || move.size != 'l' ||
            First(move).kind != OperandKind::DataRegister) {
          return std::nullopt;
        }
        dispatch.form = Region::TableForm::WordOffsets;
        dispatch.table = First(add).value;
        dispatch.index = RegisterOf(First(move));
        dispatch.readBack = mover;
        return dispatch;
      }
    }
  }
  // A run of branch or jump instructions at the jump's base (an index that
  // starts at 1 reads it from before its first entry, inside the jump).
  const std::int32_t base_offset = builder.OffsetOf(*base);
  if (base_offset < 0 || (base_offset & 1) != 0) return std::nullopt;
  const Instruction& jumpInstruction = recent.Back(0);
  std::int32_t first = base_offset;
  const std::int32_t jumpEnd = jumpInstruction.offset + jumpInstruction.length;
  if (first < jumpEnd && jumpEnd - first <= 2 * 6) first = jumpEnd;
  if (first + 2 > builder.size) return std::nullopt;
  const std::int32_t entrySize = BranchEntrySize(builder.WordAt(first));
  if (entrySize == 0) return std::nullopt;
  dispatch.form = Region::TableForm::BranchInstructions;
  dispatch.entrySize = entrySize;
  dispatch.table = *base;
  dispatch.index = index;
  dispatch.readBack = 0;
  return dispatch;
}

// A long address loaded from a table: movea.l (d,pc,xn),an or
// movea.l (d,am,xn),an, or walked with (am)+; move.l of the same to -(a7).
std::optional<Dispatch> LongAddressLoad(const RecentInstructions& recent, int loader) {
  const Instruction& load = recent.Back(loader);
  if ((load.operation != Operation::Movea && load.operation != Operation::Move) || load.size != 'l') {
    return std::nullopt;
  }
  const Operand& source = First(load);
  Dispatch dispatch;
  dispatch.readBack = loader;
  dispatch.form = Region::TableForm::LongAddresses;
  dispatch.entrySize = 4;
  if (const auto table = IndexedBase(recent, loader + 1, source)) {
    dispatch.table = *table;
    dispatch.index = IndexOf(source);
    return dispatch;
  }
  if (source.kind == OperandKind::PostIncrement) {
    const auto table = ValueOf(recent, loader + 1, AddressRegister(source));
    if (!table) return std::nullopt;
    dispatch.table = *table;
    dispatch.walked = true;
    return dispatch;
  }
  return std::nullopt;
}

// jmp (an) or jsr (an): an loaded from a table of long addresses, or made
// from a base and a word offset with adda.w.
std::optional<Dispatch> IndirectDispatch(const RecentInstructions& recent, const Operand& jump) {
  const int an = AddressRegister(jump);
  const int writer = WriterOf(recent, 1, an);
  if (writer < 0) return std::nullopt;
  const Instruction& load = recent.Back(writer);
  if (load.operandCount != 2 || RegisterOf(Last(load)) != an) return std::nullopt;
  const Operand& source = First(load);
  if (load.operation == Operation::Adda && load.size == 'w' &&
      (source.kind == OperandKind::PcIndexed ||
       (source.kind == OperandKind::Indexed && AddressRegister(source) == an))) {
    const auto base = ValueOf(recent, writer + 1, an);
    const auto table = IndexedBase(recent, writer + 1, source);
    if (!base || !table) return std::nullopt;
    Dispatch dispatch;
    dispatch.readBack = writer;
    dispatch.form = Region::TableForm::WordOffsets;
    dispatch.base = *base;
    dispatch.table = *table;
    dispatch.index = IndexOf(source);
    return dispatch;
  }
  return LongAddressLoad(recent, writer);
}

bool SameOperand(const Operand& a, const Operand& b) {
  return a.kind == b.kind && a.reg == b.reg && a.displacement == b.displacement && a.address == b.address &&
         a.value == b.value && a.index.address == b.index.address && a.index.reg == b.index.reg &&
         a.index.size == b.index.size;
}

// What the code before a dispatch says of its table's length: an exact
// count from a bound test, or a limit from a mask.
struct Bound {
  std::int32_t count = 0;
  bool exact = false;
};

// The entries that the bound test before a dispatch lets through: a compare
// of the index with a constant and the conditional branch to the default
// that follows it (cmpi #n,dx + bhi, or moveq #n,dk + cmp dx,dk + bcs: at
// most n; bcc, bls: at most n - 1; their signed forms too), or at most the
// mask of an andi. The index is a byte offset into the table where it is
// read; `scale` is what the instructions after the test multiplied it by
// (add dx,dx; lsl #k), so that a test before the scaling and one after both
// count entries of `entrySize` bytes.
std::optional<Bound> BoundCount(const RecentInstructions& recent, int readBack, int index, std::int32_t entrySize) {
  constexpr std::int64_t kMostBoundEntries = 65536;
  constexpr std::int64_t kMostScale = 64;
  int reg = index;
  std::optional<Operand> alias;  // the memory the index was loaded from
  std::optional<Condition> condition;
  std::int64_t scale = 1;
  std::optional<std::int64_t> masked;  // entries that an andi leaves
  auto isIndex = [&](const Operand& operand) {
    return (reg != kNoRegister && RegisterOf(operand) == reg) || (alias && SameOperand(operand, *alias));
  };
  auto entries = [&](std::int64_t largest) -> std::int64_t { return largest * scale / entrySize + 1; };
  auto counted = [&](std::int64_t largest) -> std::optional<Bound> {
    if (largest < 0) return std::nullopt;
    std::int64_t count = entries(largest);
    if (masked) count = std::min(count, *masked);
    if (count <= 0 || count > kMostBoundEntries) return std::nullopt;
    return Bound{static_cast<std::int32_t>(count), true};
  };
  for (int k = readBack + 1; k < recent.Count(); ++k) {
    const Instruction& instruction = recent.Back(k);
    if (instruction.operation == Operation::Bcc) {
      if (!condition) condition = instruction.condition;
      continue;
    }
    if (IsCompare(instruction.operation) && instruction.operandCount == 2) {
      if (!condition) break;
      const Operand& source = First(instruction);
      const Operand& destination = Last(instruction);
      if (isIndex(destination) && source.kind == OperandKind::Immediate) {
        // Flags of index - n.
        const std::int64_t n = source.value;
        if (condition == Condition::Hi || condition == Condition::Gt) return counted(n);
        if (condition == Condition::Cc || condition == Condition::Ge) return counted(n - 1);
        break;
      }
      if (isIndex(source) && destination.kind == OperandKind::DataRegister) {
        // Flags of n - index.
        const auto constant = ValueOf(recent, k + 1, RegisterOf(destination));
        if (!constant) break;
        const std::int64_t n = static_cast<std::int32_t>(*constant);
        if (condition == Condition::Cs || condition == Condition::Lt) return counted(n);
        if (condition == Condition::Ls || condition == Condition::Le) return counted(n - 1);
      }
      break;
    }
    if (reg == kNoRegister || !Writes(instruction, reg)) continue;
    const Operand& source = First(instruction);
    const bool sameRegisters = instruction.operandCount == 2 && RegisterOf(source) == reg;
    const bool wordOrLong = instruction.size == 'w' || instruction.size == 'l';
    if (instruction.operation == Operation::Add && sameRegisters) {
      scale *= 2;
    } else if ((instruction.operation == Operation::Lsl || instruction.operation == Operation::Asl) &&
               source.kind == OperandKind::Quick && source.value <= 6) {
      scale <<= source.value;
    } else if (instruction.operation == Operation::Ext) {
      // a bounded value stays bounded
    } else if (instruction.operation == Operation::Andi && source.kind == OperandKind::Immediate) {
      masked = std::min(masked.value_or(kMostBoundEntries), entries(source.value));
    } else if (instruction.operation == Operation::Move && instruction.operandCount == 2 && wordOrLong &&
               source.kind == OperandKind::DataRegister) {
      reg = source.reg;
    } else if (instruction.operation == Operation::Move && instruction.operandCount == 2 && wordOrLong &&
               (source.kind == OperandKind::Displacement || source.kind == OperandKind::AbsoluteShort ||
                source.kind == OperandKind::AbsoluteLong || source.kind == OperandKind::Indirect)) {
      alias = source;
      reg = kNoRegister;
    } else {
      break;
    }
    if (scale > kMostScale) break;
  }
  if (masked && *masked > 0 && *masked <= kMostBoundEntries) return Bound{static_cast<std::int32_t>(*masked), false};
  return std::nullopt;
}

// A walked table's count: the dbf dk that closes the loop around the
// dispatch, with dk loaded before the loop.
std::optional<std::int32_t> LoopCount(const MapBuilder& builder, const RecentInstructions& recent, int readBack) {
  const Instruction& dispatch = recent.Back(0);
  const std::uint32_t loopStart = recent.Back(readBack).address;
  std::int32_t offset = dispatch.offset + dispatch.length;
  for (int k = 0; k < kLoopLookahead && offset < builder.size; ++k) {
    const Instruction next = DecodeFields(builder.image, offset, builder.base);
    if (!Executes(next)) return std::nullopt;
    if (next.operation == Operation::Dbcc && next.condition == Condition::F && next.target &&
        *next.target <= loopStart) {
      const int counter = RegisterOf(First(next));
      // The counter's load lies before the loop, which starts at or before the read.
      int back = readBack + 1;
      while (back < recent.Count() && recent.Back(back).address >= *next.target) ++back;
      const auto count = ValueOf(recent, back, counter);
      if (!count || (*count & 0xFFFF) >= 0x8000) return std::nullopt;
      return static_cast<std::int32_t>((*count & 0xFFFF) + 1);
    }
    if (next.flow != Flow::None) return std::nullopt;
    offset += next.length;
  }
  return std::nullopt;
}

// The address that the table entry at `position` sends the dispatch to;
// none for a slot of a table of branches that holds no branch of its size.
std::optional<std::uint32_t> EntryTarget(const MapBuilder& builder, const PendingTable& dispatch,
                                         std::int32_t position) {
  switch (dispatch.form) {
    case Region::TableForm::WordOffsets:
      return dispatch.base + SignExtendWord(builder.WordAt(position));
    case Region::TableForm::BranchInstructions: {
      if (BranchEntrySize(builder.WordAt(position)) != dispatch.entrySize) return std::nullopt;
      const Instruction branch = DecodeFields(builder.image, position, builder.base);
      if (!Executes(branch) || branch.length != dispatch.entrySize || !branch.target) return std::nullopt;
      return *branch.target;
    }
    default:
      return builder.LongAt(position);
  }
}

bool Free(const MapBuilder& builder, std::int32_t position, std::int32_t length) {
  const auto* state = builder.state.data() + position;
  return std::all_of(state, state + length, [](std::uint8_t byte) { return byte == kUnknown; });
}

// The most instructions that the entries' targets of one table without a
// bound are decoded for, all together: a table no longer than the image's
// evidence allows, not one that takes the map's time.
constexpr std::int32_t kMostDecodedForTable = 1 << 16;

// How far from its dispatch a case of a table of word offsets may lie on the
// other side of the table than the first case.
constexpr std::int32_t kNeighbourhood = 512;

// Whether the bytes are all of instructions already traced.
bool InCode(const MapBuilder& builder, std::int32_t position, std::int32_t length) {
  const auto* state = builder.state.data() + position;
  return std::all_of(state, state + length,
                     [](std::uint8_t byte) { return byte == kInstructionStart || byte == kInstructionBody; });
}

// Whether another dispatch's table (read or waiting) starts at `position`.
bool OtherTableStarts(const MapBuilder& builder, std::int32_t position) {
  return (builder.marks[static_cast<std::size_t>(position)] & kMarkTableStart) != 0;
}

// Keeps a table for later, its start marked for the tables read before it.
void AddPendingTable(MapBuilder& builder, const PendingTable& table) {
  const std::int32_t start = builder.OffsetOf(table.table);
  if (start >= 0) builder.marks[static_cast<std::size_t>(start)] |= kMarkTableStart;
  builder.pendingTables.push_back(table);
}

// Whether an entry of a table without a bound test may send the dispatch to
// `target`: an even offset inside the image, not inside the table, where
// code was traced or where the bytes read as a routine. A word offset to
// the other side of the table than the first entry's goes to code already
// traced or near the dispatch (a routine that the cases share), or it is
// no entry.
bool PlausibleEntry(const MapBuilder& builder, const PendingTable& dispatch, std::int32_t target,
                    std::int32_t tableStart, std::int32_t tableEnd, std::optional<bool> firstAfter,
                    std::int32_t& budget) {
  if (target < 0 || (target & 1) != 0) return false;
  if (target >= tableStart && target < tableEnd) return false;
  const std::uint8_t state = builder.state[static_cast<std::size_t>(target)];
  if (state == kInstructionStart) return true;
  if (state != kUnknown) return false;
  if (dispatch.form == Region::TableForm::WordOffsets && firstAfter && (target >= tableEnd) != *firstAfter &&
      std::abs(target - dispatch.dispatch) > kNeighbourhood) {
    return false;
  }
  return LooksLikeCode(builder, target, &budget);
}

constexpr std::uint8_t kLabelled = kMarkVector | kMarkEntry | kMarkCall | kMarkJump | kMarkRead | kMarkTable;

// Whether `target` is an instruction already traced that no flow, entry or
// vector names: the middle of a routine.
bool IntoTracedCode(const MapBuilder& builder, std::int32_t target) {
  constexpr std::uint8_t kNamed = kMarkVector | kMarkEntry | kMarkCall | kMarkJump;
  return target >= 0 && builder.state[static_cast<std::size_t>(target)] == kInstructionStart &&
         (builder.marks[static_cast<std::size_t>(target)] & kNamed) == 0;
}

// Whether something other than the table names the place: a flow's target,
// a table, or what code reads or takes the address of, unless that is only
// the base of another table read with an index from 1 (lea table-4(pc),a1
// before move.l (a1,d0.w),...), which lies in the entry before it.
bool Labelled(const MapBuilder& builder, std::int32_t position) {
  const std::uint8_t marks = builder.marks[static_cast<std::size_t>(position)] & kLabelled;
  if (marks != kMarkRead) return marks != 0;
  return std::find(builder.indexedBases.begin(), builder.indexedBases.end(), position) == builder.indexedBases.end();
}

// The entries from `from` to `to` taken as the table's (which starts at
// `start`): their bytes, references, labels and evidence, their targets
// queued on `queue`.
void TakeEntries(MapBuilder& builder, const PendingTable& dispatch, std::int32_t start, std::int32_t from,
                 std::int32_t to, std::vector<Task>& queue) {
  std::fill(builder.state.begin() + from, builder.state.begin() + to, kTableByte);
  builder.marks[static_cast<std::size_t>(start)] |= kMarkTable;
  // Targets of a table that only weaker evidence reached keep that evidence.
  const EvidenceKind pathKind = builder.evidences[static_cast<std::size_t>(dispatch.pathEvidence)].kind;
  const bool weakPath = pathKind == EvidenceKind::Pointer;
  for (std::int32_t position = from; position < to; position += dispatch.entrySize) {
    const auto entry = EntryTarget(builder, dispatch, position);
    if (!entry) continue;
    const std::uint32_t address = *entry;
    builder.AddReference(position, address, ReferenceKind::Table);
    const std::int32_t target = builder.OffsetOf(address);
    if (target < 0) continue;
    if ((target & 1) != 0) {
      builder.AddConflict(target, position, ConflictKind::OddTarget);
      continue;
    }
    builder.marks[static_cast<std::size_t>(target)] |= dispatch.call ? kMarkCall : kMarkJump;
    const std::int32_t evidence =
        weakPath ? dispatch.pathEvidence
                 : builder.AddEvidence({EvidenceKind::Table, start, (position - start) / dispatch.entrySize});
    queue.push_back({target, position, evidence});
  }
}

// Reads the table: with a bound test's count, every entry that lies on free
// bytes, their targets followed once the paths of their strength are;
// without one, entry by entry as far as the other evidence allows, each
// entry's target traced before the next entry is read, so that its code,
// labels and reads can end the table.
void ReadTable(MapBuilder& builder, const PendingTable& dispatch, std::optional<Bound> bound) {
  builder.AddReference(dispatch.dispatch, dispatch.table, ReferenceKind::Read);
  std::int32_t start = builder.OffsetOf(dispatch.table);
  if (start < 0 || (start & 1) != 0) return;
  const std::int32_t entrySize = dispatch.entrySize;
  const bool exact = bound && bound->exact;
  std::int32_t most = bound ? bound->count : kMostUnboundEntries;
  if (!bound && dispatch.most > 0) most = dispatch.most;
  // An index that starts at 1 or 2: the entries before the first lie in
  // code (the instructions that read the table, or the routine's end before
  // it), and none is read there.
  for (std::int32_t unused = 0; unused < kMostUnusedEntries && start + entrySize <= builder.size; ++unused) {
    if (Free(builder, start, entrySize) || !InCode(builder, start, entrySize)) break;
    start += entrySize;
    --most;
  }
  if (exact) {
    std::int32_t count = 0;
    for (; count < most; ++count) {
      const std::int32_t position = start + count * entrySize;
      if (position > builder.size - entrySize) break;
      if (!Free(builder, position, entrySize)) {
        // Stronger evidence holds the bytes: the counted table is cut short there.
        builder.AddConflict(position, dispatch.dispatch, ConflictKind::TableCut);
        break;
      }
      if (!EntryTarget(builder, dispatch, position)) break;
    }
    if (count == 0) return;
    const std::int32_t end = start + count * entrySize;
    TakeEntries(builder, dispatch, start, start, end, builder.tableWork);
    builder.tables.push_back({start, end, dispatch.form, entrySize, dispatch.base, dispatch.dispatch});
    return;
  }
  std::int32_t lowestTarget = builder.size;
  // Entries read as far as their targets read as code, with this much
  // decoding at most for the whole table, and a case repeated taken at once.
  std::int32_t budget = kMostDecodedForTable;
  std::int32_t lastPlausible = -1;
  std::optional<bool> firstAfter;  // whether the first entry's target lies after the table
  // The entries taken so far end at `taken`. A long address into the middle
  // of code already traced is held back until an entry that leads elsewhere
  // follows: a table of long addresses does not end in such entries (a long
  // of the data after it that happens to fall on an instruction).
  std::int32_t taken = start;
  for (std::int32_t count = 0; count < most; ++count) {
    const std::int32_t position = start + count * entrySize;
    if (position > builder.size - entrySize || !Free(builder, position, entrySize)) break;
    if (count > 0 &&
        (Labelled(builder, position) || position >= lowestTarget || OtherTableStarts(builder, position))) {
      break;
    }
    const auto address = EntryTarget(builder, dispatch, position);
    if (!address) break;
    // A long of zero in a table without a bound is a null, the end of it.
    if (dispatch.form == Region::TableForm::LongAddresses && *address == 0) break;
    const std::int32_t target = builder.OffsetOf(*address);
    if (target != lastPlausible &&
        !PlausibleEntry(builder, dispatch, target, start, position + entrySize, firstAfter, budget)) {
      break;
    }
    lastPlausible = target;
    if (!firstAfter && target >= 0) firstAfter = target >= position + entrySize;
    if (target >= start) lowestTarget = std::min(lowestTarget, target);
    if (dispatch.form == Region::TableForm::LongAddresses && IntoTracedCode(builder, target)) continue;
    TakeEntries(builder, dispatch, start, taken, position + entrySize, builder.work);
    taken = position + entrySize;
    TraceWork(builder);
  }
  if (taken > start) builder.tables.push_back({start, taken, dispatch.form, entrySize, dispatch.base, dispatch.dispatch});
}

// A slot of memory that a called address is loaded from (movea.l $3C(a0),a1
// before jsr (a1)), kept for the addresses that code stores there.
void NoteSlotCall(MapBuilder& builder, const RecentInstructions& recent, int an) {
  const int writer = WriterOf(recent, 1, an);
  if (writer < 0) return;
  const Instruction& load = recent.Back(writer);
  if ((load.operation != Operation::Movea && load.operation != Operation::Move) || load.size != 'l' ||
      RegisterOf(Last(load)) != an || !IsMemorySlot(First(load))) {
    return;
  }
  builder.slotCalls.push_back({SlotKey(First(load)), recent.Back(0).offset});
}

void Dispatched(MapBuilder& builder, const Instruction& jump, const Dispatch& dispatch, std::int32_t evidence) {
  const RecentInstructions& recent = builder.recent;
  std::optional<Bound> bound;
  if (dispatch.walked) {
    if (jump.flow == Flow::Call) {
      if (const auto count = LoopCount(builder, recent, dispatch.readBack)) bound = Bound{*count, true};
    }
    if (!bound) return;  // a walk without a count has no end that the code tells
  } else if (dispatch.index != kNoRegister) {
    bound = BoundCount(recent, dispatch.readBack, dispatch.index, dispatch.entrySize);
  }
  PendingTable table{dispatch.form, dispatch.entrySize, dispatch.table, dispatch.base,
                     jump.offset,   jump.flow == Flow::Call, evidence, 0};
  if (bound && bound->exact) {
    ReadTable(builder, table, bound);
    return;
  }
  if (bound) table.most = bound->count;
  AddPendingTable(builder, table);
}

}  // namespace

void FollowDispatch(MapBuilder& builder, std::int32_t evidence) {
  const RecentInstructions& recent = builder.recent;
  const Instruction& jump = recent.Back(0);
  if (jump.flow == Flow::Return) {
    // move.l table(pc,dn),-(a7); rts: the address pushed is where it returns to.
    if (jump.operation != Operation::Rts || recent.Count() < 2) return;
    const Instruction& push = recent.Back(1);
    if (push.operandCount != 2 || Last(push).kind != OperandKind::PreDecrement ||
        AddressRegister(Last(push)) != kStackPointer) {
      return;
    }
    if (const auto dispatch = LongAddressLoad(recent, 1); dispatch && !dispatch->walked) {
      Dispatched(builder, jump, *dispatch, evidence);
    }
    return;
  }
  if (jump.operandCount < 1) return;
  const Operand& operand = First(jump);
  std::optional<Dispatch> dispatch;
  if (operand.kind == OperandKind::PcIndexed || operand.kind == OperandKind::Indexed) {
    dispatch = IndexedDispatch(builder, recent, operand);
  } else if (operand.kind == OperandKind::Indirect) {
    // jmp (an) or jsr (an) to an address loaded just before (lea, movea.l #,
    // or move.l # into a register copied there): a known target, which the
    // instruction that holds it takes the address of.
    int from = -1;
    if (const auto address = ValueOf(recent, 1, AddressRegister(operand), &from)) {
      const Instruction& holder = recent.Back(from);
      if (holder.operation != Operation::Lea) builder.AddReference(holder.offset, *address, ReferenceKind::AddressTaken);
      QueueFlowTarget(builder, jump, *address, evidence);
      return;
    }
    dispatch = IndirectDispatch(recent, operand);
    if (!dispatch) NoteSlotCall(builder, recent, AddressRegister(operand));
  }
  if (dispatch) Dispatched(builder, jump, *dispatch, evidence);
}

void ReadNextPendingTable(MapBuilder& builder) {
  auto first = std::min_element(builder.pendingTables.begin(), builder.pendingTables.end(),
                                [](const PendingTable& a, const PendingTable& b) { return a.table < b.table; });
  if (first == builder.pendingTables.end()) return;
  const PendingTable table = *first;
  builder.pendingTables.erase(first);  // reading it may find others
  ReadTable(builder, table, std::nullopt);
}

namespace {

// The first call through the slot, or none.
const SlotCall* CallThrough(const std::vector<SlotCall>& sorted, std::uint64_t slot) {
  auto call = std::lower_bound(sorted.begin(), sorted.end(), slot,
                               [](const SlotCall& slotCall, std::uint64_t key) { return slotCall.slot < key; });
  return call != sorted.end() && call->slot == slot ? &*call : nullptr;
}

// The tables whose longs are stored into a slot that code calls through:
// read as tables of long addresses, the store as their dispatch.
void QueueStoredTables(MapBuilder& builder) {
  std::vector<StoredTable> waiting;
  for (const StoredTable& stored : builder.storedTables) {
    if (CallThrough(builder.slotCalls, stored.slot) == nullptr) {
      waiting.push_back(stored);
      continue;
    }
    AddPendingTable(builder,
                    {Region::TableForm::LongAddresses, 4, stored.table, 0, stored.from, true, stored.evidence, 0});
  }
  builder.storedTables.swap(waiting);
  builder.storedTablesMatched = builder.storedTables.size();
}

}  // namespace

bool QueueStoredAddresses(MapBuilder& builder) {
  if (builder.slotCalls.empty() || (builder.storedAddresses.empty() && builder.storedTables.empty())) return false;
  // Nothing new since the last time: the waiting stores still wait.
  if (builder.slotCalls.size() == builder.slotCallsMatched &&
      builder.storedAddresses.size() == builder.storedAddressesMatched &&
      builder.storedTables.size() == builder.storedTablesMatched) {
    return false;
  }
  std::sort(builder.slotCalls.begin(), builder.slotCalls.end(),
            [](const SlotCall& a, const SlotCall& b) { return a.slot < b.slot || (a.slot == b.slot && a.from < b.from); });
  const std::size_t pending = builder.pendingTables.size();
  QueueStoredTables(builder);
  bool queued = builder.pendingTables.size() != pending;
  std::vector<StoredAddress> waiting;
  for (const StoredAddress& stored : builder.storedAddresses) {
    const SlotCall* call = CallThrough(builder.slotCalls, stored.slot);
    if (call == nullptr) {
      waiting.push_back(stored);  // a call through the slot may be found later
      continue;
    }
    const std::int32_t target = builder.OffsetOf(stored.address);
    if (target < 0 || (target & 1) != 0) continue;
    const std::uint8_t state = builder.state[static_cast<std::size_t>(target)];
    if (state == kInstructionStart) {
      builder.marks[static_cast<std::size_t>(target)] |= kMarkCall;
      continue;
    }
    if (state != kUnknown || !LooksLikeCode(builder, target)) continue;
    builder.marks[static_cast<std::size_t>(target)] |= kMarkCall;
    const std::int32_t evidence = builder.AddEvidence({EvidenceKind::Stored, stored.from, call->from});
    builder.work.push_back({target, stored.from, evidence});
    queued = true;
  }
  builder.storedAddresses.swap(waiting);
  builder.slotCallsMatched = builder.slotCalls.size();
  builder.storedAddressesMatched = builder.storedAddresses.size();
  return queued;
}

void ReadHintedTable(MapBuilder& builder, const Hint& hint, std::int32_t number) {
  // The user's table: exactly its entries, their targets followed as a
  // dispatch's would be.
  const std::int32_t start = builder.OffsetOf(hint.start);
  PendingTable table;
  table.table = hint.start;
  table.base = hint.start;
  table.dispatch = -1;
  table.pathEvidence = builder.AddEvidence({EvidenceKind::Hint, -1, number});
  switch (hint.form) {
    case HintTableForm::Words:
      table.form = Region::TableForm::WordOffsets;
      table.entrySize = 2;
      break;
    case HintTableForm::Longs:
      table.form = Region::TableForm::LongAddresses;
      table.entrySize = 4;
      break;
    case HintTableForm::Branches:
      table.form = Region::TableForm::BranchInstructions;
      table.entrySize = BranchEntrySize(builder.WordAt(start));
      break;
  }
  if (table.entrySize == 0) return;  // no branch there
  std::int32_t end = start;
  for (std::int32_t k = 0; k < hint.count && end + table.entrySize <= builder.size; ++k, end += table.entrySize) {
    bool free = true;
    for (std::int32_t b = 0; b < table.entrySize; ++b) free &= builder.state[static_cast<std::size_t>(end + b)] == kUnknown;
    if (!free) break;
  }
  if (end == start) return;
  builder.marks[static_cast<std::size_t>(start)] |= kMarkTableStart;
  TakeEntries(builder, table, start, start, end, builder.tableWork);
  builder.tables.push_back({start, end, table.form, table.entrySize, table.base, -1, number});
}

}  // namespace varodine::code_map_internal
