#pragma once

// The code map's working state while it is being made: one byte of state and
// one of label marks per image byte, the runs of code that the paths marked
// with their evidence, the work lists and the jump tables found. Shared by
// the tracer, the table reader and the region builder; nothing of it
// outlives MapCode, and what is done with is given back on the way.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "listing/large_pages.h"
#include "varodine/code_map.h"
#include "varodine/instruction.h"

namespace varodine::code_map_internal {

// What a byte has been found to be.
enum ByteState : std::uint8_t {
  kUnknown = 0,
  kInstructionStart,
  kInstructionBody,
  kTableByte,
  kVectorTableByte,
  kHintedData,  // data by the user's hint: no path makes it code (unknown again once the paths are followed)
};

// Why a byte may carry a label (several at once).
enum LabelMark : std::uint8_t {
  kMarkVector = 1,
  kMarkEntry = 2,
  kMarkCall = 4,
  kMarkJump = 8,
  kMarkRead = 16,
  kMarkTable = 32,
  kMarkTried = 64,        // the pointer pass has looked at it: no label of its own
  kMarkTableStart = 128,  // a dispatch's table starts here (read or waiting): no label of its own
};

// A path to follow: from `from` (an instruction, vector or table entry, or
// -1) to `offset`, with the evidence of the path that found it.
struct Task {
  std::int32_t offset = 0;
  std::int32_t from = -1;
  std::int32_t evidence = 0;
};

// The instructions that one path (or the linear range) marked: contiguous,
// from `start` to `end`, all with one evidence.
struct CodeRun {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t evidence = 0;
};

// A jump table as read: its bytes, its form and the dispatch that reads it.
struct JumpTable {
  std::int32_t start = 0;
  std::int32_t end = 0;
  Region::TableForm form = Region::TableForm::None;
  std::int32_t entrySize = 2;
  std::uint32_t base = 0;      // word offsets: the address each one is added to
  std::int32_t dispatch = 0;   // the instruction that jumps through it (-1: the user's hint)
  std::int32_t hint = -1;      // the hint's number, for a table that a hint gives
};

// A dispatch whose table has no bound test: read once the paths of its
// strength are all followed, so that their labels and code can end it.
struct PendingTable {
  Region::TableForm form = Region::TableForm::None;
  std::int32_t entrySize = 2;
  std::uint32_t table = 0;
  std::uint32_t base = 0;
  std::int32_t dispatch = 0;  // the jump or call through the table
  bool call = false;
  std::int32_t pathEvidence = 0;  // of the path that reached the dispatch
  // The most entries that a mask of the index lets through, when there is
  // one but no bound test: a limit, not a length.
  std::int32_t most = 0;
};

// A long address stored into a slot of memory (move.l #address,$3C(a0)).
struct StoredAddress {
  std::uint64_t slot = 0;     // SlotKey of the destination
  std::uint32_t address = 0;
  std::int32_t from = 0;      // the instruction that stores it
};

// A long read from a table and stored into a slot of memory
// (move.l table(pc,d0.w),$3C(a0)): the table's entries are addresses stored
// there.
struct StoredTable {
  std::uint64_t slot = 0;
  std::uint32_t table = 0;
  std::int32_t from = 0;      // the instruction that stores it
  std::int32_t evidence = 0;  // of the path that reached it
};

// A call or jump through an address loaded from a slot of memory
// (movea.l $3C(a0),a1; jsr (a1)).
struct SlotCall {
  std::uint64_t slot = 0;
  std::int32_t from = 0;      // the call or jump
};

// A run of instructions reached one after another by fall-through, the last
// few kept for the recognition of a dispatch.
class RecentInstructions {
 public:
  static constexpr int kCapacity = 16;
  void Clear() { count_ = 0; }
  // Room for the next instruction, the oldest given up when full.
  Instruction& Next() {
    next_ = (next_ + 1) % kCapacity;
    if (count_ < kCapacity) ++count_;
    return ring_[static_cast<std::size_t>(next_)];
  }
  int Count() const { return count_; }
  // back = 0: the newest.
  const Instruction& Back(int back) const {
    return ring_[static_cast<std::size_t>((next_ - back + kCapacity) % kCapacity)];
  }
  void DropNewest() {
    if (count_ == 0) return;
    --count_;
    next_ = (next_ - 1 + kCapacity) % kCapacity;
  }

 private:
  std::array<Instruction, kCapacity> ring_{};
  int count_ = 0;
  int next_ = 0;
};

// A byte for each byte of the image, all 0 when made. A large image's lie
// on large pages, which come zeroed and begin at a large page's boundary:
// no pass to clear them, and a fault for each 2 MiB touched, not each 4 KiB.
class ImageBytes {
 public:
  void Assign(std::size_t size) {
    constexpr std::size_t kOnLargePagesFrom = std::size_t{1} << 20;
    Release();
    if (size >= kOnLargePagesFrom) {
      buffer_ = LargePageBuffer(size);
      bytes_ = reinterpret_cast<std::uint8_t*>(buffer_.data());
      // Where the system gave no large pages the buffer is on the heap, not cleared.
      if (!buffer_.mapped()) std::fill_n(bytes_, size, std::uint8_t{0});
    } else {
      heap_.assign(size, 0);
      bytes_ = heap_.data();
    }
    size_ = size;
  }
  // Gives the memory back.
  void Release() {
    buffer_ = LargePageBuffer();
    std::vector<std::uint8_t>().swap(heap_);
    bytes_ = nullptr;
    size_ = 0;
  }
  std::uint8_t& operator[](std::size_t k) { return bytes_[k]; }
  std::uint8_t operator[](std::size_t k) const { return bytes_[k]; }
  std::uint8_t* data() { return bytes_; }
  const std::uint8_t* data() const { return bytes_; }
  std::uint8_t* begin() { return bytes_; }
  std::uint8_t* end() { return bytes_ + size_; }
  std::size_t size() const { return size_; }

 private:
  LargePageBuffer buffer_;
  std::vector<std::uint8_t> heap_;
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

struct MapBuilder {
  Image image;
  std::uint32_t base = 0;
  std::int32_t size = 0;
  const MapOptions* options = nullptr;
  CodeMap* map = nullptr;

  ImageBytes state;                         // ByteState per byte
  ImageBytes marks;                         // LabelMark bits per byte
  // The runs of code that the paths marked: the first sortedRuns sorted
  // by start, with adjacent runs of one evidence made one, the rest in the
  // order made; sorted again when they reach compactRunsAt (CompactCodeRuns).
  std::vector<CodeRun> codeRuns;
  std::size_t sortedRuns = 0;
  std::size_t compactRunsAt = 0;
  std::vector<Evidence> evidences;
  std::vector<Task> work;                   // paths of the current strength
  std::vector<Task> tableWork;              // table targets, followed once the stronger paths are done
  std::vector<JumpTable> tables;
  std::vector<PendingTable> pendingTables;
  std::vector<StoredAddress> storedAddresses;
  std::vector<StoredTable> storedTables;
  std::vector<SlotCall> slotCalls;
  // Their counts when they were last matched with each other.
  std::size_t storedAddressesMatched = 0;
  std::size_t storedTablesMatched = 0;
  std::size_t slotCallsMatched = 0;
  // Offsets that code reads or writes as data: read by an absolute or
  // pc-relative operand, or through a register loaded with lea. Unsorted
  // until the pointer pass sorts them.
  std::vector<std::int32_t> dataUses;
  // Slots of memory whose long code loads and reads memory through (the
  // SlotKey of each): what is stored there points at data.
  std::vector<std::uint64_t> dataSlots;
  // Offsets loaded with lea and then read only with an index: the bases of
  // tables, where code need not read.
  std::vector<std::int32_t> indexedBases;
  // The instructions traced that hold a long immediate or an absolute
  // operand, in the order traced (the typing sorts them).
  std::vector<std::int32_t> valueHolders;
  // Longs of the image that code loads into a register and reads memory
  // through: (the long's offset, the instruction that reads through it),
  // sorted once the code's values are typed.
  std::vector<std::pair<std::int32_t, std::int32_t>> loadedPointers;
  // The hints of numbers and addresses by the address they name: (address,
  // the hint's number), ascending.
  std::vector<std::pair<std::uint32_t, std::int32_t>> valueHints;
  std::vector<Reference> pointerReferences;  // of the pointer tables in data, merged at the end
  std::vector<std::pair<std::int32_t, int>> vectorTargets;  // (offset, vector number), first one named
  RecentInstructions recent;

  // The offset of `address` in the image, or -1 outside it.
  std::int32_t OffsetOf(std::uint32_t address) const {
    const std::uint32_t offset = address - base;
    return offset < static_cast<std::uint32_t>(size) ? static_cast<std::int32_t>(offset) : -1;
  }
  std::uint32_t AddressOf(std::int32_t offset) const { return base + static_cast<std::uint32_t>(offset); }
  std::int32_t AddEvidence(Evidence evidence) {
    evidences.push_back(evidence);
    return static_cast<std::int32_t>(evidences.size() - 1);
  }
  void AddConflict(std::int32_t offset, std::int32_t from, ConflictKind kind) {
    map->conflicts.push_back({offset, from, kind});
  }
  void AddReference(std::int32_t from, std::uint32_t to, ReferenceKind kind) {
    map->references.push_back({from, to, kind});
  }
  std::uint16_t WordAt(std::int32_t offset) const {
    return static_cast<std::uint16_t>((image[static_cast<std::size_t>(offset)] << 8) |
                                      image[static_cast<std::size_t>(offset) + 1]);
  }
  std::uint32_t LongAt(std::int32_t offset) const {
    return (std::uint32_t{WordAt(offset)} << 16) | WordAt(offset + 2);
  }
};

// Gives back a list's memory.
template <typename Item>
void Release(std::vector<Item>& items) {
  std::vector<Item>().swap(items);
}

// The first offset from `offset` (up to `end`) whose byte differs from
// `value`: eight bytes at a time.
std::int32_t RunEnd(const std::uint8_t* bytes, std::int32_t offset, std::int32_t end, std::uint8_t value);
// The first offset from `offset` (up to `end`) whose byte has a bit of `mask`.
std::int32_t FindMasked(const std::uint8_t* bytes, std::int32_t offset, std::int32_t end, std::uint8_t mask);

// Whether the processor runs the decoded word as this instruction, its bytes
// all inside the image.
bool Executes(const Instruction& instruction);

// The constant that the register holds from the instruction `back` in the
// window on: an address loaded with lea or movea.l #, a number with moveq
// or move #, or either copied from another register with a long move. With
// `from`, the instruction that holds the constant, back in the window.
std::optional<std::uint32_t> ValueOf(const RecentInstructions& recent, int back, int reg, int* from = nullptr);

// The table address of an indexed operand (d(pc,xn), or d(an,xn) with an
// loaded just before), read from the instruction `back` in the window on.
std::optional<std::uint32_t> IndexedBase(const RecentInstructions& recent, int back, const Operand& operand);
// The table of longs that an operand's value comes from: an indexed
// operand's table, or the one that a register was loaded from with a long
// move of an indexed operand just before.
std::optional<std::uint32_t> LongTableRead(const RecentInstructions& recent, int back, const Operand& source);

// The tracer: every path on the work lists followed to its end.
void TraceAll(MapBuilder& builder);
// The paths of the current work list alone followed to their end.
void TraceWork(MapBuilder& builder);
// The caller's linear range decoded one instruction after another.
void MarkLinearRange(MapBuilder& builder);
// The bytes from `start` to `end` decoded one instruction after another as
// code of the evidence, up to bytes that something holds already.
void MarkLinear(MapBuilder& builder, std::int32_t start, std::int32_t end, std::int32_t evidence);
// When the newest of the recent instructions jumps (or calls) through a
// register or an index, recognises the jump table it reads, reads its
// entries as far as the evidence allows and queues their targets.
// `evidence` is the path's, for a target that the instructions before the
// jump make known (jmp (an) after lea).
void FollowDispatch(MapBuilder& builder, std::int32_t evidence);
// A flow target of the instruction queued as a path of the same evidence,
// with its reference and label mark.
void QueueFlowTarget(MapBuilder& builder, const Instruction& instruction, std::uint32_t address,
                     std::int32_t evidence);
// The pointer pass, after all flow is followed (MapOptions::pointerScan).
void PointerPass(MapBuilder& builder);
// Reads the table, of those that wait for the end of their paths'
// strength, that lies first in the image, queueing its targets.
void ReadNextPendingTable(MapBuilder& builder);
// Follows the addresses that code stores into a slot of memory from which
// other code loads an address and calls it; gives whether it queued any.
bool QueueStoredAddresses(MapBuilder& builder);
// Whether decoding from `offset` gives a routine and not the shapes of data:
// instructions the processor runs, on free bytes, ending in a return or a
// jump or joining code already traced, with no run of immediate arithmetic
// (zeros, a font, a palette read as code) and no branch to an odd address or
// outside the image. With a budget, each instruction decoded takes one from
// it, and none left is a no.
bool LooksLikeCode(const MapBuilder& builder, std::int32_t offset, std::int32_t* budget = nullptr);
// The values of the code's operands typed, address or number (after the
// paths are all followed, before the references are sorted); their
// addresses get labels.
void TypeCodeValues(MapBuilder& builder);
// The longs of the data typed, once the regions are made.
void TypeDataValues(MapBuilder& builder);
// The user's hints (MapOptions::hints, checked against the image): data
// ranges marked before any path is followed, code ranges and entries
// queued, the data ranges unknown again once the paths are followed (to be
// told apart by kind), labels marked before they are made and named after.
void MarkHintedData(MapBuilder& builder);
void IndexHintedValues(MapBuilder& builder);
// The table that the hint `number` gives, read with exactly its entries.
void ReadHintedTable(MapBuilder& builder, const Hint& hint, std::int32_t number);
void QueueHintedCode(MapBuilder& builder);
// Whether the hint comes from a symbol list.
bool FromSymbolList(const MapBuilder& builder, const Hint& hint);
// The text symbols of a symbol list, once the map's own paths and tables
// are followed: nm tells a symbol's section, not whether it is a routine or
// a table, a font or a palette in it, so each is followed only where
// nothing holds or reads its bytes and they read as a routine.
void FollowListedSymbols(MapBuilder& builder);
void ClearHintedData(MapBuilder& builder);
void MarkHintedLabels(MapBuilder& builder);
void NameHintedLabels(MapBuilder& builder);
// The hint that says what the value at `address` (an instruction's, in its
// operand `operand` from 0, or a long of data) is, or null; `index` its
// number.
const Hint* HintedValue(const MapBuilder& builder, std::uint32_t address, int operand, std::int32_t* index);
// The code runs sorted by start, adjacent runs of one evidence made one;
// the next compaction set for when an eighth as many again are added.
void CompactCodeRuns(MapBuilder& builder);
// The regions, labels and instructions of the finished state, in this
// order: the instructions are listed once the per-byte marks and state
// are given back.
void BuildRegions(MapBuilder& builder);
void BuildLabels(MapBuilder& builder);
void BuildInstructions(MapBuilder& builder);

}  // namespace varodine::code_map_internal
