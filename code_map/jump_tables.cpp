// Dispatches through jump tables: the table and its form recognised from the
// few instructions before the jump, its length from a bound test before the
// dispatch (or a loop count), else from its entries as far as they are
// plausible; never read past either.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

namespace {

// A table without a bound test is read to its first implausible entry, and
// no further than this.
constexpr std::int32_t kMostUnboundEntries = 4096;
// How far past a dispatch through a walked table its loop's dbf is looked for.
constexpr int kLoopLookahead = 6;

// Registers by number: d0 to d7 are 0 to 7, a0 to a7 are 8 to 15.
constexpr int kNoRegister = -1;
constexpr int kFirstAddressRegister = 8;

int RegisterOf(const Operand& operand) {
  if (operand.kind == OperandKind::DataRegister) return operand.reg;
  if (operand.kind == OperandKind::AddressRegister) return kFirstAddressRegister + operand.reg;
  return kNoRegister;
}
int IndexOf(const Operand& operand) {
  return (operand.index.address ? kFirstAddressRegister : 0) + operand.index.reg;
}
int AddressRegister(const Operand& operand) { return kFirstAddressRegister + operand.reg; }

const Operand& First(const Instruction& instruction) { return instruction.operandList[0]; }
const Operand& Last(const Instruction& instruction) {
  return instruction.operandList[static_cast<std::size_t>(std::max(instruction.operandCount - 1, 0))];
}

bool IsCompare(std::string_view mnemonic) {
  return mnemonic == "cmp" || mnemonic == "cmpi" || mnemonic == "cmpa" || mnemonic == "cmpm";
}

// Whether the instruction may change the register.
bool Writes(const Instruction& instruction, int reg) {
  if (instruction.flow == Flow::Call) return true;  // a routine may change any register
  for (const Operand& operand : instruction.operands()) {
    if ((operand.kind == OperandKind::PostIncrement || operand.kind == OperandKind::PreDecrement) &&
        AddressRegister(operand) == reg) {
      return true;
    }
  }
  if (instruction.operandCount == 0) return false;
  const std::string_view mnemonic = instruction.mnemonic();
  if (IsCompare(mnemonic) || mnemonic == "tst" || mnemonic == "btst" || mnemonic == "chk" || mnemonic == "pea" ||
      mnemonic == "jmp" || mnemonic == "jsr") {
    return false;
  }
  if (instruction.flow == Flow::Branch) return mnemonic.starts_with("db") && RegisterOf(First(instruction)) == reg;
  if (mnemonic == "exg") return RegisterOf(First(instruction)) == reg || RegisterOf(Last(instruction)) == reg;
  if (mnemonic == "movem") {
    const Operand& last = Last(instruction);
    return last.kind == OperandKind::RegisterList && ((last.registers >> reg) & 1) != 0;
  }
  if (mnemonic == "link") return RegisterOf(First(instruction)) == reg;
  return RegisterOf(Last(instruction)) == reg;
}

// The newest instruction from `back` on (older is further back) that may
// change the register, or -1 when the window has none.
int WriterOf(const RecentInstructions& recent, int back, int reg) {
  for (int k = back; k < recent.Count(); ++k) {
    if (Writes(recent.Back(k), reg)) return k;
  }
  return -1;
}

// The constant that the register holds from `back` on: an address loaded
// with lea or movea.l #, a number with moveq or move #.
std::optional<std::uint32_t> ValueOf(const RecentInstructions& recent, int back, int reg) {
  const int writer = WriterOf(recent, back, reg);
  if (writer < 0) return std::nullopt;
  const Instruction& instruction = recent.Back(writer);
  if (instruction.operandCount != 2) return std::nullopt;
  const std::string_view mnemonic = instruction.mnemonic();
  const Operand& source = First(instruction);
  if (mnemonic == "lea" && (source.kind == OperandKind::PcDisplacement || source.kind == OperandKind::AbsoluteShort ||
                            source.kind == OperandKind::AbsoluteLong)) {
    return source.address;
  }
  if ((mnemonic == "move" || mnemonic == "movea") && source.kind == OperandKind::Immediate &&
      (instruction.size == 'l' || instruction.size == 'w')) {
    if (instruction.size == 'w' && reg >= kFirstAddressRegister) {  // movea.w sign-extends
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(source.value)));
    }
    return source.value;
  }
  if (mnemonic == "moveq" && source.kind == OperandKind::Quick) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(source.value)));
  }
  return std::nullopt;
}

// What a dispatch reads: the table, its form and the register that selects
// its entry.
struct Dispatch {
  Region::TableForm form = Region::TableForm::None;
  std::uint32_t table = 0;
  std::uint32_t base = 0;    // word offsets: what each is added to
  int index = kNoRegister;   // the register that selects the entry
  int readBack = 0;          // the instruction that reads the entry, back in the window
  bool walked = false;       // the entries taken one after another with (An)+
};

// Where the address register's value comes from when it is read with an
// index: the base of a pc-relative or register-relative indexed operand.
std::optional<std::uint32_t> IndexedBase(const RecentInstructions& recent, int back, const Operand& operand) {
  if (operand.kind == OperandKind::PcIndexed) return operand.address;
  if (operand.kind != OperandKind::Indexed) return std::nullopt;
  const auto value = ValueOf(recent, back, AddressRegister(operand));
  if (!value) return std::nullopt;
  return *value + static_cast<std::uint32_t>(operand.displacement);
}

// jmp (d,pc,xn) or jmp (d,an,xn): word offsets read into xn just before
// (move.w (table,pc,xn),xn, or through a register), else bra.w instructions.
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
    const bool wordRead = read.mnemonic() == "move" || read.mnemonic() == "movea";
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
        if (add.mnemonic() != "adda" || add.size != 'l' || First(add).kind != OperandKind::Immediate) return std::nullopt;
        const int mover = WriterOf(recent, adder + 1, an);
        if (mover < 0) return std::nullopt;
        const Instruction& move = recent.Back(mover);
        if (move.mnemonic() != "movea" || move.size != 'l' || First(move).kind != OperandKind::DataRegister) {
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
  // A table of bra.w instructions at the jump's base.
  const std::int32_t start = builder.OffsetOf(*base);
  if (start < 0 || (start & 1) != 0 || start + 4 > builder.size || builder.WordAt(start) != 0x6000) {
    return std::nullopt;
  }
  dispatch.form = Region::TableForm::BranchInstructions;
  dispatch.table = *base;
  dispatch.index = index;
  dispatch.readBack = 0;
  return dispatch;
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
  Dispatch dispatch;
  dispatch.readBack = writer;
  if ((load.mnemonic() == "movea" || load.mnemonic() == "move") && load.size == 'l') {
    if (const auto table = IndexedBase(recent, writer + 1, source)) {
      dispatch.form = Region::TableForm::LongAddresses;
      dispatch.table = *table;
      dispatch.index = IndexOf(source);
      return dispatch;
    }
    if (source.kind == OperandKind::PostIncrement) {
      const auto table = ValueOf(recent, writer + 1, AddressRegister(source));
      if (!table) return std::nullopt;
      dispatch.form = Region::TableForm::LongAddresses;
      dispatch.table = *table;
      dispatch.walked = true;
      return dispatch;
    }
    return std::nullopt;
  }
  if (load.mnemonic() == "adda" && load.size == 'w' &&
      (source.kind == OperandKind::PcIndexed ||
       (source.kind == OperandKind::Indexed && AddressRegister(source) == an))) {
    const auto base = ValueOf(recent, writer + 1, an);
    const auto table = IndexedBase(recent, writer + 1, source);
    if (!base || !table) return std::nullopt;
    dispatch.form = Region::TableForm::WordOffsets;
    dispatch.base = *base;
    dispatch.table = *table;
    dispatch.index = IndexOf(source);
    return dispatch;
  }
  return std::nullopt;
}

bool SameOperand(const Operand& a, const Operand& b) {
  return a.kind == b.kind && a.reg == b.reg && a.displacement == b.displacement && a.address == b.address &&
         a.value == b.value && a.index.address == b.index.address && a.index.reg == b.index.reg &&
         a.index.size == b.index.size;
}

// The entries that the bound test before a dispatch lets through: a compare
// of the index with a constant and the conditional branch to the default
// that follows it (cmpi #n,dx + bhi, or moveq #n,dk + cmp dx,dk + bcs: at
// most n; bcc, bls: at most n - 1; their signed forms too), or the mask of
// an andi. The index is a byte offset into the table where it is read;
// `scale` is what the instructions after the test multiplied it by (add
// dx,dx; lsl #k), so that a test before the scaling and one after both
// count entries of `entrySize` bytes.
std::optional<std::int32_t> BoundCount(const RecentInstructions& recent, int readBack, int index,
                                       std::int32_t entrySize) {
  constexpr std::int64_t kMostBoundEntries = 65536;
  constexpr std::int64_t kMostScale = 64;
  int reg = index;
  std::optional<Operand> alias;  // the memory the index was loaded from
  std::string_view condition;
  std::int64_t scale = 1;
  std::optional<std::int64_t> masked;  // entries that an andi leaves
  auto isIndex = [&](const Operand& operand) {
    return (reg != kNoRegister && RegisterOf(operand) == reg) || (alias && SameOperand(operand, *alias));
  };
  auto entries = [&](std::int64_t largest) -> std::int64_t { return largest * scale / entrySize + 1; };
  auto counted = [&](std::int64_t largest) -> std::optional<std::int32_t> {
    if (largest < 0) return std::nullopt;
    std::int64_t count = entries(largest);
    if (masked) count = std::min(count, *masked);
    if (count <= 0 || count > kMostBoundEntries) return std::nullopt;
    return static_cast<std::int32_t>(count);
  };
  for (int k = readBack + 1; k < recent.Count(); ++k) {
    const Instruction& instruction = recent.Back(k);
    const std::string_view mnemonic = instruction.mnemonic();
    if (instruction.flow == Flow::Branch && !mnemonic.starts_with("db")) {
      if (condition.empty()) condition = mnemonic.substr(1);
      continue;
    }
    if (IsCompare(mnemonic) && instruction.operandCount == 2) {
      if (condition.empty()) break;
      const Operand& source = First(instruction);
      const Operand& destination = Last(instruction);
      if (isIndex(destination) && source.kind == OperandKind::Immediate) {
        // Flags of index - n.
        const std::int64_t n = source.value;
        if (condition == "hi" || condition == "gt") return counted(n);
        if (condition == "cc" || condition == "ge") return counted(n - 1);
        break;
      }
      if (isIndex(source) && destination.kind == OperandKind::DataRegister) {
        // Flags of n - index.
        const auto constant = ValueOf(recent, k + 1, RegisterOf(destination));
        if (!constant) break;
        const std::int64_t n = static_cast<std::int32_t>(*constant);
        if (condition == "cs" || condition == "lt") return counted(n);
        if (condition == "ls" || condition == "le") return counted(n - 1);
      }
      break;
    }
    if (reg == kNoRegister || !Writes(instruction, reg)) continue;
    const Operand& source = First(instruction);
    const bool sameRegisters = instruction.operandCount == 2 && RegisterOf(source) == reg;
    if (mnemonic == "add" && sameRegisters) {
      scale *= 2;
    } else if ((mnemonic == "lsl" || mnemonic == "asl") && source.kind == OperandKind::Quick && source.value <= 6) {
      scale <<= source.value;
    } else if (mnemonic == "ext") {
      // a bounded value stays bounded
    } else if (mnemonic == "andi" && source.kind == OperandKind::Immediate) {
      masked = std::min(masked.value_or(kMostBoundEntries), entries(source.value));
    } else if (mnemonic == "move" && instruction.operandCount == 2 &&
               (instruction.size == 'w' || instruction.size == 'l') && source.kind == OperandKind::DataRegister) {
      reg = source.reg;
    } else if (mnemonic == "move" && instruction.operandCount == 2 &&
               (instruction.size == 'w' || instruction.size == 'l') &&
               (source.kind == OperandKind::Displacement || source.kind == OperandKind::AbsoluteShort ||
                source.kind == OperandKind::AbsoluteLong || source.kind == OperandKind::Indirect)) {
      alias = source;
      reg = kNoRegister;
    } else {
      break;
    }
    if (scale > kMostScale) break;
  }
  if (masked && *masked > 0 && *masked <= kMostBoundEntries) return static_cast<std::int32_t>(*masked);
  return std::nullopt;
}

// A walked table's count: the dbf dk that closes the loop around the
// dispatch, with dk loaded before the loop.
std::optional<std::int32_t> LoopCount(const MapBuilder& builder, const RecentInstructions& recent, int readBack) {
  const Instruction& dispatch = recent.Back(0);
  const std::uint32_t loopStart = recent.Back(readBack).address;
  std::int32_t offset = dispatch.offset + dispatch.length;
  for (int k = 0; k < kLoopLookahead && offset < builder.size; ++k) {
    const Instruction next = Decode(builder.image, offset, builder.base);
    if (!Executes(next)) return std::nullopt;
    if (next.flow == Flow::Branch && next.mnemonic() == "dbf" && next.target && *next.target <= loopStart) {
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

// Whether a table entry's target may be where code starts.
bool PlausibleTarget(const MapBuilder& builder, std::int32_t target, std::int32_t tableStart,
                     std::int32_t tableEnd) {
  if (target < 0 || (target & 1) != 0) return false;
  if (target >= tableStart && target < tableEnd) return false;
  const std::uint8_t state = builder.state[static_cast<std::size_t>(target)];
  if (state == kInstructionStart) return true;
  if (state != kUnknown) return false;
  return Executes(Decode(builder.image, target, builder.base));
}

// The address that the table entry at `position` sends the dispatch to;
// none for a slot of a bra.w table that holds no bra.w.
std::optional<std::uint32_t> EntryTarget(const MapBuilder& builder, const PendingTable& dispatch,
                                         std::int32_t position) {
  switch (dispatch.form) {
    case Region::TableForm::WordOffsets:
      return dispatch.base + static_cast<std::uint32_t>(static_cast<std::int16_t>(builder.WordAt(position)));
    case Region::TableForm::BranchInstructions:
      if (builder.WordAt(position) != 0x6000) return std::nullopt;
      return builder.AddressOf(position) + 2 +
             static_cast<std::uint32_t>(static_cast<std::int16_t>(builder.WordAt(position + 2)));
    default:
      return builder.LongAt(position);
  }
}

void ReadTable(MapBuilder& builder, const PendingTable& dispatch, std::optional<std::int32_t> bound) {
  builder.AddReference(dispatch.dispatch, dispatch.table, ReferenceKind::Read);
  const std::int32_t start = builder.OffsetOf(dispatch.table);
  if (start < 0 || (start & 1) != 0) return;
  const std::int32_t entrySize = dispatch.form == Region::TableForm::WordOffsets ? 2 : 4;
  const std::int32_t most = bound.value_or(kMostUnboundEntries);
  constexpr std::uint8_t kLabelled = kMarkVector | kMarkEntry | kMarkCall | kMarkJump | kMarkRead | kMarkTable;
  std::int32_t lowestTarget = builder.size;
  std::int32_t count = 0;
  for (; count < most; ++count) {
    const std::int32_t position = start + count * entrySize;
    if (position > builder.size - entrySize) break;
    const auto* state = builder.state.data() + position;
    if (std::any_of(state, state + entrySize, [](std::uint8_t byte) { return byte != kUnknown; })) break;
    if (!bound && count > 0 && ((builder.marks[static_cast<std::size_t>(position)] & kLabelled) != 0 ||
                                position >= lowestTarget)) {
      break;
    }
    const auto address = EntryTarget(builder, dispatch, position);
    if (!address) break;
    const std::int32_t target = builder.OffsetOf(*address);
    if (!bound && !PlausibleTarget(builder, target, start, position + entrySize)) break;
    if (target > position) lowestTarget = std::min(lowestTarget, target);
  }
  if (count == 0) return;
  const std::int32_t end = start + count * entrySize;
  std::fill(builder.state.begin() + start, builder.state.begin() + end, kTableByte);
  builder.marks[static_cast<std::size_t>(start)] |= kMarkTable;
  builder.tables.push_back({start, end, dispatch.form, entrySize, dispatch.base, dispatch.dispatch});
  // Targets of a table that only the pointer pass reached keep its weaker evidence.
  const std::int32_t evidence =
      builder.evidences[static_cast<std::size_t>(dispatch.pathEvidence)].kind == EvidenceKind::Pointer
          ? dispatch.pathEvidence
          : builder.AddEvidence({EvidenceKind::Table, start, count});
  const bool call = dispatch.call;
  for (std::int32_t position = start; position < end; position += entrySize) {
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
    builder.marks[static_cast<std::size_t>(target)] |= call ? kMarkCall : kMarkJump;
    builder.tableWork.push_back({target, position, evidence});
  }
}

}  // namespace

void FollowDispatch(MapBuilder& builder, std::int32_t evidence) {
  const RecentInstructions& recent = builder.recent;
  const Instruction& jump = recent.Back(0);
  if (jump.operandCount < 1) return;
  const Operand& operand = First(jump);
  std::optional<Dispatch> dispatch;
  if (operand.kind == OperandKind::PcIndexed || operand.kind == OperandKind::Indexed) {
    dispatch = IndexedDispatch(builder, recent, operand);
  } else if (operand.kind == OperandKind::Indirect) {
    // jmp (an) or jsr (an) to an address loaded just before (lea, movea.l #):
    // a known target.
    if (const auto address = ValueOf(recent, 1, AddressRegister(operand))) {
      QueueFlowTarget(builder, jump, *address, evidence);
      return;
    }
    dispatch = IndirectDispatch(recent, operand);
  }
  if (!dispatch) return;
  std::optional<std::int32_t> bound;
  if (dispatch->walked) {
    if (jump.flow == Flow::Call) bound = LoopCount(builder, recent, dispatch->readBack);
    if (!bound) return;  // a walk without a count has no end that the code tells
  } else if (dispatch->index != kNoRegister) {
    const std::int32_t entrySize = dispatch->form == Region::TableForm::WordOffsets ? 2 : 4;
    bound = BoundCount(recent, dispatch->readBack, dispatch->index, entrySize);
  }
  const PendingTable table{dispatch->form, dispatch->table,        dispatch->base,
                           jump.offset,    jump.flow == Flow::Call, evidence};
  if (bound) {
    ReadTable(builder, table, bound);
  } else {
    builder.pendingTables.push_back(table);
  }
}

void ReadPendingTables(MapBuilder& builder) {
  for (const PendingTable& table : builder.pendingTables) ReadTable(builder, table, std::nullopt);
  builder.pendingTables.clear();
}

}  // namespace varodine::code_map_internal
