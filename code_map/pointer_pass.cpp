// The optional second pass: code that no flow reaches but a pointer names
// (the address a routine takes with lea, pea or move.l #, or a long in data
// among others like it), taken where decoding from it gives a plausible
// routine and nothing says that it is data, and marked with that weaker
// evidence. Here too the test of whether bytes read as a routine and not as
// the shapes of data, which the tables without a bound use as well.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "code_map/instruction_facts.h"
#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

namespace {

// How far a plausible routine is decoded before it must have ended.
constexpr int kLongestRoutine = 256;
// Immediate arithmetic one after another, this many times, is data read as
// code (zeros, a font, a palette), not a routine.
constexpr int kMostImmediateArithmetic = 3;
// The same instruction this many times in a row is a run of one value.
constexpr int kMostRepeats = 4;
// Rounds of the pass: each may find code whose own pointers lead further.
constexpr int kMostRounds = 8;
// The widest entry of a table of structures whose pointers are taken.
constexpr std::int32_t kWidestEntry = 16;

// Whether the word before `offset` is the first word of an instruction that
// opens a routine and takes an extension word (link an,#d; movem.l
// regs,-(a7)): then `offset` is that extension, inside the instruction, and
// no routine starts there (a pointer to a routine plus an addend).
bool InsidePrologue(const MapBuilder& builder, std::int32_t offset) {
  if (offset < 2) return false;
  const std::uint16_t word = builder.WordAt(offset - 2);
  return (word & 0xFFF8) == 0x4E50 || word == 0x48E7;
}

bool Candidate(const MapBuilder& builder, std::int32_t target) {
  return target >= 0 && (target & 1) == 0 && builder.state[static_cast<std::size_t>(target)] == kUnknown &&
         (builder.marks[static_cast<std::size_t>(target)] & kMarkTried) == 0 &&
         !std::binary_search(builder.dataUses.begin(), builder.dataUses.end(), target);
}

template <typename T>
void SortUnique(std::vector<T>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

// What code reads as data is no routine: the places it reads, and what is
// stored into a slot that it reads memory through.
void GatherDataUses(MapBuilder& builder) {
  SortUnique(builder.dataSlots);
  for (const StoredAddress& stored : builder.storedAddresses) {
    if (std::binary_search(builder.dataSlots.begin(), builder.dataSlots.end(), stored.slot)) {
      const std::int32_t target = builder.OffsetOf(stored.address);
      if (target >= 0) builder.dataUses.push_back(target);
    }
  }
  SortUnique(builder.dataUses);
}

// Whether the long at `offset` lies on unreached bytes and points at an
// even address inside the image.
bool DataPointer(const MapBuilder& builder, std::int32_t offset) {
  if (offset < 0 || offset + 4 > builder.size) return false;
  const std::uint32_t value = builder.LongAt(offset);
  const std::int32_t target = builder.OffsetOf(value);
  if (value == 0 || target < 0 || (target & 1) != 0) return false;
  const auto* state = builder.state.data() + offset;
  return state[0] == kUnknown && state[1] == kUnknown && state[2] == kUnknown && state[3] == kUnknown;
}

struct Holder {
  std::int32_t target = 0;
  std::int32_t from = 0;  // the instruction or the long that holds the address
  PointerKind kind = PointerKind::Taken;
};

// Whether the data long at `offset` is one that a routine's address may be
// in: one that code refers to, or one of a table of such longs (another one
// entry before or after, entries of up to kWidestEntry bytes: a table of
// structures with a pointer in each).
bool Tabled(const MapBuilder& builder, std::int32_t offset) {
  if ((builder.marks[static_cast<std::size_t>(offset)] & kMarkRead) != 0) return true;
  for (std::int32_t stride = 4; stride <= kWidestEntry; stride += 2) {
    if (DataPointer(builder, offset + stride) || DataPointer(builder, offset - stride)) return true;
  }
  return false;
}

// The addresses that the pass may take, from the references made since
// `firstReference`: the first round reads every long of the unreached
// data, later ones only those that code found since refers to (nothing
// else can have become one: bytes only ever become known, and addresses
// tried stay tried).
void Gather(MapBuilder& builder, std::size_t firstReference, bool firstRound, std::vector<Holder>& found) {
  const auto& references = builder.map->references;
  for (std::size_t k = firstReference; k < references.size(); ++k) {
    const Reference& reference = references[k];
    const std::int32_t target = builder.OffsetOf(reference.to);
    if (reference.kind == ReferenceKind::AddressTaken) {
      if (Candidate(builder, target)) found.push_back({target, reference.from, PointerKind::Taken});
    } else if (!firstRound && reference.kind == ReferenceKind::Read && (target & 1) == 0 &&
               DataPointer(builder, target)) {
      const std::int32_t held = builder.OffsetOf(builder.LongAt(target));
      if (Candidate(builder, held)) found.push_back({held, target, PointerKind::InData});
    }
  }
  if (!firstRound) return;
  const std::uint8_t* state = builder.state.data();
  for (std::int32_t offset = 0; offset + 4 <= builder.size; offset += 2) {
    if (state[offset] != kUnknown) continue;  // code and tables hold no data long
    if (!DataPointer(builder, offset) || !Tabled(builder, offset)) continue;
    const std::int32_t target = builder.OffsetOf(builder.LongAt(offset));
    if (Candidate(builder, target)) found.push_back({target, offset, PointerKind::InData});
  }
}

// Whether every word of the instruction is its first word.
bool OneWordValue(const Instruction& instruction) {
  for (std::int32_t k = 2; k + 1 < instruction.length; k += 2) {
    if (instruction.bytes[static_cast<std::size_t>(k)] != instruction.bytes[0] ||
        instruction.bytes[static_cast<std::size_t>(k) + 1] != instruction.bytes[1]) {
      return false;
    }
  }
  return true;
}

// Whether an operand steps through memory: (an)+ or -(an).
bool Steps(const Instruction& instruction) {
  for (const Operand& operand : instruction.operands()) {
    if (operand.kind == OperandKind::PostIncrement || operand.kind == OperandKind::PreDecrement) return true;
  }
  return false;
}

}  // namespace

bool LooksLikeCode(const MapBuilder& builder, std::int32_t offset, std::int32_t* budget) {
  // Zeros are fill, not ori.b #0,d0.
  if (offset + 4 <= builder.size && builder.LongAt(offset) == 0) return false;
  int immediateRun = 0;
  int sameRun = 0;  // instructions like the one before, one after another
  Instruction previous;
  for (int count = 0; count < kLongestRoutine && offset < builder.size; ++count) {
    const std::uint8_t state = builder.state[static_cast<std::size_t>(offset)];
    if (state == kInstructionStart && count > 0) return true;  // joins code already traced
    if (state != kUnknown) return false;
    if (budget != nullptr && --*budget < 0) return false;
    const Instruction instruction = DecodeFields(builder.image, offset, builder.base);
    if (!Executes(instruction)) return false;
    for (std::int32_t k = 1; k < instruction.length; ++k) {
      if (builder.state[static_cast<std::size_t>(offset + k)] != kUnknown) return false;
    }
    immediateRun = IsImmediateArithmetic(instruction) ? immediateRun + 1 : 0;
    if (immediateRun >= kMostImmediateArithmetic) return false;
    // A run of one word value read as the same instruction over and over is
    // data, unless the instruction steps through memory (an unrolled copy)
    // or waits.
    const bool same = count > 0 && instruction.length == previous.length && instruction.bytes == previous.bytes &&
                      OneWordValue(instruction);
    sameRun = same && !Steps(instruction) && instruction.operation != Operation::Nop ? sameRun + 1 : 0;
    if (sameRun + 1 >= kMostRepeats) return false;
    previous = instruction;
    if (instruction.target && instruction.flow != Flow::None) {
      // A branch stays inside the image; a jump or call by address may leave it.
      const std::int32_t target = builder.OffsetOf(*instruction.target);
      const bool relative = First(instruction).kind == OperandKind::BranchTarget ||
                            Last(instruction).kind == OperandKind::BranchTarget;
      if ((*instruction.target & 1) != 0 || (relative && target < 0)) return false;
    }
    if (instruction.flow == Flow::Return || instruction.flow == Flow::Jump || EndsFlow(instruction)) return true;
    offset += instruction.length;
  }
  return false;
}

void FollowListedSymbols(MapBuilder& builder) {
  const auto& hints = builder.options->hints.hints;
  GatherDataUses(builder);
  for (std::size_t k = 0; k < hints.size(); ++k) {
    const Hint& hint = hints[k];
    if (hint.kind != HintKind::Entry || !FromSymbolList(builder, hint)) continue;
    const std::int32_t offset = builder.OffsetOf(hint.start);
    if (!Candidate(builder, offset) || InsidePrologue(builder, offset) || !LooksLikeCode(builder, offset)) continue;
    builder.marks[static_cast<std::size_t>(offset)] |= kMarkEntry;
    builder.work.push_back({offset, -1, builder.AddEvidence({EvidenceKind::Hint, -1, static_cast<std::int32_t>(k)})});
    TraceAll(builder);
  }
}

void PointerPass(MapBuilder& builder) {
  std::vector<Holder> found;
  found.reserve(256);
  std::size_t firstReference = 0;
  for (int round = 0; round < kMostRounds; ++round) {
    GatherDataUses(builder);
    found.clear();
    Gather(builder, firstReference, round == 0, found);
    firstReference = builder.map->references.size();
    bool queued = false;
    for (const Holder& holder : found) {
      if (!Candidate(builder, holder.target)) continue;  // taken by a pointer before it this round
      builder.marks[static_cast<std::size_t>(holder.target)] |= kMarkTried;
      if (InsidePrologue(builder, holder.target) || !LooksLikeCode(builder, holder.target)) continue;
      builder.marks[static_cast<std::size_t>(holder.target)] |= kMarkCall;
      const std::int32_t evidence = builder.AddEvidence({EvidenceKind::Pointer, holder.from, static_cast<std::int32_t>(holder.kind)});
      builder.work.push_back({holder.target, holder.from, evidence});
      TraceAll(builder);
      queued = true;
    }
    if (!queued) return;
  }
}

}  // namespace varodine::code_map_internal
