// Every 32-bit value that the source could write as a name typed: the long
// immediates and absolute operands of the code, and the longs of data that
// point into the image or at the platform's memory. An address is named (a
// label, a label plus an offset, a name of the platform's memory), so that
// it follows an edit; a number stays a number. The evidence, strongest
// first: how the instruction holds the value (a jump's target, an absolute
// operand, lea), how the instructions after it use the register it goes to
// (memory read through it, or arithmetic), the table or record of data it
// sits in, and where it points (the platform's memory map, the start of an
// instruction or of data). What none of it decides is ambiguous.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "code_map/instruction_facts.h"
#include "code_map/map_builder.h"
#include "listing/large_pages.h"
#include "platform/mega_drive.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

namespace {

// The instructions after the one that loads a register, looked at for how
// the register is used.
constexpr int kUseWindow = 8;
// The instructions before one that writes through an address register,
// looked at for the register's load (a routine sets its ports up once).
constexpr int kHeldWindow = 32;
// A long read with (an)+ goes into an address register this many
// instructions after at most; a walked table has this many longs at most.
constexpr int kWalkWindow = 3;
constexpr int kLongestWalk = 256;
// A multiple of $100 is as likely a count or a size as an address.
constexpr std::uint32_t kRoundMask = 0xFF;
// Longs of data that are apart by this much at most, and at least this many
// of them at one distance, make a record of pointers.
constexpr std::int32_t kWidestRecord = 16;
constexpr int kFewestRecords = 3;
// The marks that give a place a label.
constexpr auto kLabelMarks = static_cast<std::uint8_t>(~(kMarkTried | kMarkTableStart));
// Instructions decoded at most to see whether a record's pointer leads to
// a routine.
constexpr std::int32_t kRoutineBudget = 32;
// A pointer this far into a labelled routine may be the routine plus an
// offset (past its first instruction).
constexpr std::int32_t kNearRoutine = 4;
// A piece of data this long at most is an object (a record, a variable's
// initial value) rather than a stretch of unreached code.
constexpr std::int32_t kSmallObject = 64;
// A long that points this near itself points into its own object.
constexpr std::int32_t kNearItself = 64;
// The processor's vector table, and a Mega Drive cartridge's header after
// it: at address 0 they are the processor's and the console's, and stay
// there whatever an edit moves.
constexpr std::int32_t kVectorTableEnd = 0x100;

struct Typing {
  ValueType type = ValueType::Ambiguous;
  ValueEvidence evidence = ValueEvidence::NoStart;
  std::int32_t from = -1;
  bool decided() const { return from >= 0; }
};

// Operations that use a data register's value as a number: compared,
// masked, shifted, multiplied, a bit number or a count.
bool UsesAsNumber(Operation operation) {
  switch (operation) {
    case Operation::Cmp:
    case Operation::Cmpi:
    case Operation::And:
    case Operation::Andi:
    case Operation::Or:
    case Operation::Ori:
    case Operation::Eor:
    case Operation::Eori:
    case Operation::Mulu:
    case Operation::Muls:
    case Operation::Divu:
    case Operation::Divs:
    case Operation::Asr:
    case Operation::Asl:
    case Operation::Lsr:
    case Operation::Lsl:
    case Operation::Roxr:
    case Operation::Roxl:
    case Operation::Ror:
    case Operation::Rol:
    case Operation::Btst:
    case Operation::Bchg:
    case Operation::Bclr:
    case Operation::Bset:
    case Operation::Dbcc:
    case Operation::Ext:
    case Operation::Swap:
    case Operation::Neg:
    case Operation::Negx:
    case Operation::Not:
    case Operation::Chk:
      return true;
    default:
      return false;
  }
}

// Operations that add to a register and leave it the same kind of value
// (an address plus an index is still an address).
bool Adds(Operation operation) {
  return operation == Operation::Add || operation == Operation::Addq || operation == Operation::Adda ||
         operation == Operation::Sub || operation == Operation::Subq || operation == Operation::Suba ||
         operation == Operation::Addi || operation == Operation::Subi;
}

bool Names(const Operand& operand, int reg) { return RegisterOf(operand) == reg; }

bool IndexesWith(const Operand& operand, int reg) {
  return (operand.kind == OperandKind::Indexed || operand.kind == OperandKind::PcIndexed) && IndexOf(operand) == reg;
}

// The values by the place of their bytes (no two share one). Those of the
// code come in the order of the instructions, and those of data after them
// in the order of the regions: mostly in order already.
void SortByPlace(std::vector<TypedValue>& values) {
  const auto before = [](const TypedValue& a, const TypedValue& c) { return a.at < c.at; };
  if (!std::is_sorted(values.begin(), values.end(), before)) std::sort(values.begin(), values.end(), before);
}

class ValueTyper {
 public:
  explicit ValueTyper(MapBuilder& builder) : b_(builder), map_(*builder.map) {
    const std::uint32_t last = builder.base + static_cast<std::uint32_t>(std::max(builder.size, 1) - 1);
    topFirst_ = builder.base >> 24;
    topCount_ = ((last >> 24) - topFirst_) & 0xFF;
    fixedEnd_ = 0;
    if (builder.base == 0 && map_.vectorTable == VectorTableUse::Used) {
      fixedEnd_ = map_.platform == Platform::MegaDrive ? platform::kHeaderEnd : kVectorTableEnd;
    }
  }

  void CodeValues();
  void DataValues();

 private:
  // How the instructions after `next` use the register `reg` that holds the
  // value: memory read through it or a call (an address), arithmetic (a
  // number), or nothing that decides.
  Typing UseOf(std::int32_t next, int reg) const;
  // A walk through a table of longs with (an)+: its longs noted as
  // pointers where they go into an address register.
  void Walk(const Instruction& instruction);
  // The longs of a table of pointers from `entry` on, up to a long 0 or one
  // outside the image, noted as read by the instruction `from`.
  void NotePointers(std::int32_t entry, std::int32_t from);
  // The traced instruction that ends at `offset`, or -1.
  std::int32_t InstructionBefore(std::int32_t offset) const;
  // The address that the address register `reg` holds from a load just
  // before `around` (through `depth` registers copied at most), if any.
  std::optional<std::uint32_t> HeldAddress(std::int32_t around, int reg, int depth) const;
  // Whether the address register `reg` holds a port of the platform, loaded
  // just before `around`.
  bool PortRegister(std::int32_t around, int reg) const;
  // Whether the code just before or after `around` uses the register as a
  // pointer: copies it into an address register or compares it with one
  // (an address register is one).
  bool PointerNearby(std::int32_t around, int reg) const;
  // The type of a value inside the image from where it points, for a
  // holder of this strength.
  Typing ByPlace(std::uint32_t value, ValueEvidence strong, bool weak) const;
  Typing Outside(std::uint32_t value, const Typing& use) const;
  // The type from the register's use where it decides, else from the place
  // (a weak holder: move.l #, addi.l #; a strong one: lea, movea).
  Typing ByUse(std::uint32_t value, const Typing& use, bool weak) const;
  // Whether the operand is a port of the platform (the video chip's, the
  // I/O area's), named by its absolute address.
  bool WritesPort(const varodine::Operand& operand) const;
  void Operand(const Instruction& instruction, int k, std::int32_t at);
  void Add(std::int32_t at, std::int32_t instruction, int operand, std::uint8_t size, std::uint32_t value,
           Typing typing, bool noteReference);
  // The offset of the instruction that holds the byte `offset` of its body.
  std::int32_t InstructionHolding(std::int32_t offset) const;
  bool Fixed(std::int32_t offset) const { return offset < fixedEnd_; }
  // Whether the data long at `offset` may point at a start: inside the
  // image, outside the fixed places, not into an instruction.
  bool MayPoint(std::int32_t offset) const;
  bool TextStart(std::int32_t offset) const;
  // Whether something that other evidence knows starts at `target`: a
  // traced instruction, a place with a label, a string of the data.
  bool KnownStart(std::int32_t target) const;
  bool Labelled(std::int32_t offset) const {
    return (b_.marks[static_cast<std::size_t>(offset)] & kLabelMarks) != 0;
  }
  // Whether other evidence knows a place of data at `target`: a label, a
  // string, a piece that code reads.
  bool KnownData(std::int32_t target) const;
  // Whether the long at `at` may be a record's pointer to known data.
  bool KnownNeighbour(std::int32_t at) const;
  // Whether a routine may start at the instruction at `start`: it has a
  // label, or follows a return, a jump or a call.
  bool RoutineStart(std::int32_t start) const;
  // A known start, or unreached bytes that read as a routine.
  bool StartOrRoutine(std::int32_t target) const;
  // Whether the long at `at` may be a record's pointer: in plain data, at a
  // known start or at bytes that read as a routine.
  bool RecordStart(std::int32_t at) const;
  // The type of the long of plain data at `at`, or none decided (a number
  // that need not be listed). A record's distance comes in `from`.
  Typing DataLong(std::int32_t at);
  // The region that holds `offset` (the map's lookup, started from the one
  // found last: the typing asks about nearby places one after another).
  const Region* RegionAt(std::int32_t offset) const {
    const auto& regions = map_.regions;
    if (lastRegion_ < regions.size()) {
      for (std::size_t k = lastRegion_ > 0 ? lastRegion_ - 1 : 0; k < regions.size() && k <= lastRegion_ + 1; ++k) {
        if (offset >= regions[k].start && offset < regions[k].end) {
          lastRegion_ = k;
          return &regions[k];
        }
      }
    }
    const Region* region = map_.RegionAt(offset);
    if (region != nullptr) lastRegion_ = static_cast<std::size_t>(region - regions.data());
    return region;
  }
  // Whether the long at `offset` lies in plain data (not a table found).
  bool InData(std::int32_t offset) const {
    const Region* region = RegionAt(offset);
    return region != nullptr && region->kind == RegionKind::Data && offset + 4 <= region->end;
  }

  MapBuilder& b_;
  CodeMap& map_;
  std::int32_t fixedEnd_ = 0;
  // The places tried, and whether decoding from each gives a routine.
  mutable std::unordered_map<std::int32_t, bool> routines_;
  mutable std::size_t lastRegion_ = 0;
  // Whether the operand being typed is an absolute short or pea's: then
  // the fixed places are numbers to a strong holder too.
  bool shortOrPushed_ = true;
  // The starts of the strings and of the pieces of data that code reads.
  std::vector<std::int32_t> knownStarts_;
  mutable std::array<std::pair<std::int32_t, bool>, 64> recordStarts_;
  // The first bytes of the image's addresses: topCount_ + 1 values from
  // topFirst_ on (modulo 256, for an image that wraps past 2^32).
  std::uint32_t topFirst_ = 0;
  std::uint32_t topCount_ = 0;
  bool TopByteInside(std::uint8_t byte) const { return ((byte - topFirst_) & 0xFF) <= topCount_; }
};

std::int32_t ValueTyper::InstructionHolding(std::int32_t offset) const {
  std::int32_t start = offset;
  while (start > 0 && b_.state[static_cast<std::size_t>(start)] == kInstructionBody) --start;
  return start;
}

bool ValueTyper::TextStart(std::int32_t offset) const {
  auto text = [this](std::int32_t at) {
    const std::uint8_t byte = b_.image[static_cast<std::size_t>(at)];
    return byte >= 0x20 && byte < 0x7F;
  };
  if (offset + 2 > b_.size || !text(offset) || !text(offset + 1)) return false;
  return offset == 0 || !text(offset - 1);
}

Typing ValueTyper::UseOf(std::int32_t next, int reg) const {
  if (reg == kNoRegister) return {};
  for (int n = 0; n < kUseWindow && next >= 0 && next < b_.size; ++n) {
    if (b_.state[static_cast<std::size_t>(next)] != kInstructionStart) break;
    const Instruction instruction = DecodeFields(b_.image, next, b_.base);
    bool names = false;
    for (const varodine::Operand& operand : instruction.operands()) {
      if (AddressesThrough(operand, reg)) return {ValueType::Address, ValueEvidence::Dereferenced, next};
      if (IndexesWith(operand, reg)) return {};
      names |= Names(operand, reg);
    }
    if (names) {
      const bool source = Names(First(instruction), reg) && instruction.operandCount == 2;
      const Operation operation = instruction.operation;
      if ((operation == Operation::Move || operation == Operation::Movea) && source && instruction.size == 'l') {
        // Copied into an address register: followed there; anywhere else
        // (stored, pushed) it says nothing more here.
        const varodine::Operand& destination = Last(instruction);
        if (destination.kind != OperandKind::AddressRegister) return {};
        reg = AddressRegister(destination);
      } else if (IsCompare(operation) && instruction.operandCount == 2 &&
                 (First(instruction).kind == OperandKind::AddressRegister ||
                  Last(instruction).kind == OperandKind::AddressRegister ||
                  PointerNearby(next, RegisterOf(Names(First(instruction), reg) ? Last(instruction)
                                                                                 : First(instruction))))) {
        // Compared with a pointer: the end of what the pointer walks.
        return {ValueType::Address, ValueEvidence::PointerCompared, next};
      } else if (reg < kFirstAddressRegister && UsesAsNumber(operation)) {
        return {ValueType::Number, ValueEvidence::Arithmetic, next};
      } else if (!(Adds(operation) && Names(Last(instruction), reg))) {
        return {};
      }
    } else if (Writes(instruction, reg)) {
      return {};
    }
    // Past a conditional branch the path goes on; a jump or a return ends it.
    if (instruction.flow != Flow::None && instruction.flow != Flow::Branch) break;
    next += instruction.length;
  }
  return {};
}

std::int32_t ValueTyper::InstructionBefore(std::int32_t offset) const {
  for (std::int32_t back = 2; back <= kMaxInstructionBytes && offset - back >= 0; back += 2) {
    if (b_.state[static_cast<std::size_t>(offset - back)] == kInstructionStart) return offset - back;
  }
  return -1;
}

std::optional<std::uint32_t> ValueTyper::HeldAddress(std::int32_t around, int reg, int depth) const {
  std::int32_t at = around;
  for (int n = 0; n < kHeldWindow && (at = InstructionBefore(at)) >= 0; ++n) {
    const Instruction instruction = DecodeFields(b_.image, at, b_.base);
    if (!Writes(instruction, reg)) continue;
    // The register's last load: lea x.l,an; movea.l #x,an; or from another
    // register that holds one (lea d(am),an; movea.l am,an).
    const varodine::Operand& source = First(instruction);
    const bool lea = instruction.operation == Operation::Lea;
    const bool move = instruction.operation == Operation::Movea && instruction.size == 'l';
    if (lea && (source.kind == OperandKind::AbsoluteShort || source.kind == OperandKind::AbsoluteLong ||
                source.kind == OperandKind::PcDisplacement)) {
      return source.address;
    }
    if (move && source.kind == OperandKind::Immediate) return source.value;
    if (depth > 0 && ((lea && (source.kind == OperandKind::Indirect || source.kind == OperandKind::Displacement)) ||
                      (move && source.kind == OperandKind::AddressRegister))) {
      const auto held = HeldAddress(at, AddressRegister(source), depth - 1);
      if (!held) return std::nullopt;
      return *held + static_cast<std::uint32_t>(source.kind == OperandKind::Displacement ? source.displacement : 0);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

bool ValueTyper::PortRegister(std::int32_t around, int reg) const {
  if (map_.platform != Platform::MegaDrive) return false;
  const auto held = HeldAddress(around, reg, 2);
  if (!held) return false;
  varodine::Operand port;
  port.kind = OperandKind::AbsoluteLong;
  port.address = *held;
  return WritesPort(port);
}

bool ValueTyper::PointerNearby(std::int32_t around, int reg) const {
  if (reg == kNoRegister) return false;
  if (reg >= kFirstAddressRegister) return true;
  // The traced instructions before `around` and from it on.
  auto pointerUse = [reg](const Instruction& instruction) {
    if (instruction.operandCount != 2 || instruction.size != 'l') return false;
    const varodine::Operand& first = First(instruction);
    const varodine::Operand& last = Last(instruction);
    const Operation operation = instruction.operation;
    if ((operation == Operation::Move || operation == Operation::Movea) && Names(first, reg)) {
      return last.kind == OperandKind::AddressRegister;
    }
    return (operation == Operation::Cmpa || operation == Operation::Cmp || operation == Operation::Exg) &&
           ((Names(first, reg) && last.kind == OperandKind::AddressRegister) ||
            (Names(last, reg) && first.kind == OperandKind::AddressRegister));
  };
  std::int32_t at = around;
  for (int n = 0; n < kUseWindow && (at = InstructionBefore(at)) >= 0; ++n) {
    if (pointerUse(DecodeFields(b_.image, at, b_.base))) return true;
  }
  at = around;
  for (int n = 0; n < kUseWindow && at < b_.size && b_.state[static_cast<std::size_t>(at)] == kInstructionStart; ++n) {
    const Instruction instruction = DecodeFields(b_.image, at, b_.base);
    if (pointerUse(instruction)) return true;
    at += std::max(instruction.length, 2);
  }
  return false;
}

Typing ValueTyper::ByPlace(std::uint32_t value, ValueEvidence strong, bool weak) const {
  const std::int32_t offset = b_.OffsetOf(value);
  if (Fixed(offset) && (weak || shortOrPushed_)) return {ValueType::Number, ValueEvidence::FixedPlace, 0};
  const std::uint8_t state = b_.state[static_cast<std::size_t>(offset)];
  if (!weak) {
    if (state == kInstructionBody && strong == ValueEvidence::AddressLoaded) return {ValueType::Ambiguous, ValueEvidence::NoStart, 0};
    return {ValueType::Address, strong, 0};
  }
  // Nothing but the place decides: into an instruction is no address that
  // code takes, and a round number is one unless a label is there.
  if (state == kInstructionBody) return {ValueType::Number, ValueEvidence::NoStart, 0};
  if (state == kUnknown && (value & 1) != 0 && !TextStart(offset)) return {ValueType::Ambiguous, ValueEvidence::NoStart, 0};
  if ((value & kRoundMask) == 0) {
    return Labelled(offset) ? Typing{ValueType::Ambiguous, ValueEvidence::RoundNumber, 0}
                            : Typing{ValueType::Number, ValueEvidence::RoundNumber, 0};
  }
  return {ValueType::Address, ValueEvidence::PointsAtStart, 0};
}

Typing ValueTyper::Outside(std::uint32_t value, const Typing& use) const {
  if (use.decided() && use.type == ValueType::Number) return use;
  if (map_.platform == Platform::MegaDrive && platform::MemoryAreaAt(value) != nullptr) {
    return {ValueType::Address, ValueEvidence::PlatformMemory, use.from};
  }
  return {ValueType::Number, ValueEvidence::NoMemory, -1};
}

bool ValueTyper::WritesPort(const varodine::Operand& operand) const {
  if (map_.platform != Platform::MegaDrive) return false;
  if (operand.kind != OperandKind::AbsoluteShort && operand.kind != OperandKind::AbsoluteLong) return false;
  const platform::MemoryArea* area = platform::MemoryAreaAt(operand.address);
  return area != nullptr && (area->kind == platform::MemoryKind::Video || area->kind == platform::MemoryKind::Io);
}

void ValueTyper::Add(std::int32_t at, std::int32_t instruction, int operand, std::uint8_t size, std::uint32_t value,
                     Typing typing, bool noteReference) {
  // The user's word over the map's.
  std::int32_t hintIndex = -1;
  const std::uint32_t holder = b_.AddressOf(instruction >= 0 ? instruction : at);
  if (const Hint* hint = HintedValue(b_, holder, instruction >= 0 ? operand : 0, &hintIndex)) {
    typing = {hint->kind == HintKind::Address ? ValueType::Address : ValueType::Number, ValueEvidence::Hinted, -1};
  }
  TypedValue typed;
  typed.at = at;
  typed.instruction = instruction;
  typed.operand = static_cast<std::int8_t>(operand);
  typed.size = size;
  typed.type = typing.type;
  typed.evidence = typing.evidence;
  typed.value = value;
  typed.from = typing.from;
  if (typing.evidence == ValueEvidence::Hinted) typed.detail = hintIndex;
  const std::int32_t target = b_.OffsetOf(value);
  if (typing.type == ValueType::Address && target >= 0) {
    // Named where it points; inside an instruction, by the instruction's
    // own label plus the distance.
    const std::int32_t named =
        b_.state[static_cast<std::size_t>(target)] == kInstructionBody ? InstructionHolding(target) : target;
    typed.label = b_.AddressOf(named);
    b_.marks[static_cast<std::size_t>(named)] |= kMarkRead;
    // The tracer has noted the references of the other holders already.
    if (noteReference) b_.AddReference(instruction, value, ReferenceKind::AddressTaken);
  }
  map_.values.push_back(typed);
}

Typing ValueTyper::ByUse(std::uint32_t value, const Typing& use, bool weak) const {
  if (b_.OffsetOf(value) < 0) {
    const Typing outside = Outside(value, use);
    // A number moved to a data register or memory is taken for the
    // platform's memory only where the use says so.
    if (weak && outside.type == ValueType::Address && !use.decided()) return {ValueType::Number, ValueEvidence::NoMemory, -1};
    return outside;
  }
  if (use.decided() && !(Fixed(b_.OffsetOf(value)) && (weak || shortOrPushed_))) return use;
  return ByPlace(value, weak ? ValueEvidence::PointsAtStart : ValueEvidence::AddressLoaded, weak);
}

void ValueTyper::Operand(const Instruction& instruction, int k, std::int32_t at) {
  const varodine::Operand& operand = instruction.operandList[static_cast<std::size_t>(k)];
  const Operation operation = instruction.operation;
  const bool absolute = operand.kind == OperandKind::AbsoluteShort || operand.kind == OperandKind::AbsoluteLong;
  const bool longImmediate = operand.kind == OperandKind::Immediate && instruction.size == 'l';
  if (!absolute && !longImmediate) return;
  const auto size = static_cast<std::uint8_t>(operand.kind == OperandKind::AbsoluteShort ? 2 : 4);
  const std::uint32_t value = absolute ? operand.address : operand.value;
  const bool inside = b_.OffsetOf(value) >= 0;
  const varodine::Operand& destination = Last(instruction);
  const int destinationRegister = instruction.operandCount == 2 && k == 0 ? RegisterOf(destination) : kNoRegister;
  const std::int32_t next = instruction.offset + instruction.length;
  // A short address or a pushed one into the vector table or the header is
  // the processor's place, or a small number (pea $1.w); a long one there
  // is the image's own (lea header,a0).
  shortOrPushed_ = operand.kind == OperandKind::AbsoluteShort || operation == Operation::Pea;

  // What holds the value, strongest first.
  Typing typing;
  if (absolute && (operation == Operation::Jsr || operation == Operation::Jmp)) {
    typing = inside ? ByPlace(value, ValueEvidence::FlowTarget, false) : Outside(value, {});
  } else if (absolute && (operation == Operation::Lea || operation == Operation::Pea)) {
    typing = ByUse(value, operation == Operation::Lea ? UseOf(next, destinationRegister) : Typing{}, false);
  } else if (absolute) {
    typing = inside ? ByPlace(value, ValueEvidence::MemoryOperand, false) : Outside(value, {});
    // A long loaded from there and read through: the long there is an
    // address.
    if (inside && k == 0 && instruction.size == 'l' && destinationRegister != kNoRegister &&
        (operation == Operation::Move || operation == Operation::Movea)) {
      const Typing use = UseOf(next, destinationRegister);
      if (use.decided() && use.evidence == ValueEvidence::Dereferenced) {
        b_.loadedPointers.emplace_back(b_.OffsetOf(value), use.from);
      }
    }
  } else if (k == 0 && destination.kind == OperandKind::AddressRegister) {
    // movea, adda, suba, cmpa of an immediate.
    typing = ByUse(value, operation == Operation::Cmpa ? Typing{} : UseOf(next, destinationRegister), false);
  } else if ((operation == Operation::Cmpi || operation == Operation::Cmp) && inside &&
             PointerNearby(instruction.offset, destinationRegister)) {
    // Compared with a register that the code nearby uses as a pointer.
    typing = {ValueType::Address, ValueEvidence::PointerCompared, instruction.offset};
  } else if (operation == Operation::Andi || operation == Operation::Ori || operation == Operation::Eori ||
             operation == Operation::Cmpi || operation == Operation::And || operation == Operation::Or ||
             operation == Operation::Cmp) {
    typing = {ValueType::Number, ValueEvidence::Arithmetic, instruction.offset};
  } else if (WritesPort(destination) || (destination.kind == OperandKind::Indirect &&
                                          PortRegister(instruction.offset, AddressRegister(destination)))) {
    typing = {ValueType::Number, ValueEvidence::PortData, instruction.offset};
  } else {
    // move.l #, addi.l #, subi.l #: the register's use, then the place.
    typing = ByUse(value, destinationRegister != kNoRegister ? UseOf(next, destinationRegister) : Typing{}, true);
  }
  // The tracer notes the references of absolute operands and of long
  // immediates into address registers, but not of pea $dddd.w (mostly a
  // number) or of an immediate moved elsewhere.
  const bool noteReference = longImmediate ? destination.kind != OperandKind::AddressRegister || k != 0
                                           : operation == Operation::Pea && operand.kind == OperandKind::AbsoluteShort;
  Add(at, instruction.offset, k, size, value, typing, noteReference);
}

void ValueTyper::CodeValues() {
  auto& holders = b_.valueHolders;
  // Traced in the order of the paths; a linear range gives them in order.
  if (!std::is_sorted(holders.begin(), holders.end())) std::sort(holders.begin(), holders.end());
  holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
  ReserveOnLargePages(map_.values, map_.values.size() + holders.size());  // a value each, mostly
  for (const std::int32_t offset : holders) {
    if (b_.state[static_cast<std::size_t>(offset)] != kInstructionStart) continue;
    const Instruction instruction = DecodeFields(b_.image, offset, b_.base);
    const std::array<std::int32_t, kMaxOperands> fields = ExtensionOffsets(instruction);
    for (int k = 0; k < instruction.operandCount; ++k) Operand(instruction, k, offset + fields[static_cast<std::size_t>(k)]);
    if (First(instruction).kind == OperandKind::PostIncrement) Walk(instruction);
  }
  // A table whose long is stored into a slot that code loads and reads
  // memory through (move.l tab(pc,d0.w),ptr.w ... movea.l ptr.w,a0;
  // move.w (a0),d1): a table of pointers, indexed from 0 to 2.
  std::vector<std::uint64_t> slots = b_.dataSlots;
  std::sort(slots.begin(), slots.end());
  for (const StoredTable& stored : b_.storedTables) {
    if (!std::binary_search(slots.begin(), slots.end(), stored.slot)) continue;
    std::int32_t entry = b_.OffsetOf(stored.table);
    for (int skipped = 0; skipped < 2 && entry >= 0 && entry + 4 <= b_.size &&
                          b_.state[static_cast<std::size_t>(entry)] != kUnknown;
         ++skipped) {
      entry += 4;
    }
    NotePointers(entry, stored.from);
  }
  std::sort(b_.loadedPointers.begin(), b_.loadedPointers.end());
}

void ValueTyper::Walk(const Instruction& instruction) {
  // move.l (an)+,rn into an address register (movea.l (an)+,am, or rn moved
  // into one just after): the longs that an walks are addresses, from the
  // place an was loaded with up to a long 0.
  const varodine::Operand& destination = Last(instruction);
  if (RegisterOf(destination) == kNoRegister) return;  // a copy from memory to memory
  bool pointers = destination.kind == OperandKind::AddressRegister;
  std::int32_t at = instruction.offset + instruction.length;
  for (int n = 0; !pointers && n < kWalkWindow && at < b_.size &&
                  b_.state[static_cast<std::size_t>(at)] == kInstructionStart;
       ++n) {
    const Instruction next = DecodeFields(b_.image, at, b_.base);
    if ((next.operation == Operation::Move || next.operation == Operation::Movea) && next.size == 'l' &&
        Names(First(next), RegisterOf(destination)) && Last(next).kind == OperandKind::AddressRegister) {
      pointers = true;
    } else if (Writes(next, RegisterOf(destination))) {
      break;
    }
    at += std::max(next.length, 2);
  }
  if (!pointers) return;
  const auto table = HeldAddress(instruction.offset, AddressRegister(First(instruction)), 2);
  if (table) NotePointers(b_.OffsetOf(*table), instruction.offset);
}

void ValueTyper::NotePointers(std::int32_t entry, std::int32_t from) {
  for (int n = 0; entry >= 0 && entry + 4 <= b_.size && n < kLongestWalk; entry += 4, ++n) {
    const std::uint32_t value = b_.LongAt(entry);
    if (value == 0 || b_.OffsetOf(value) < 0 || b_.state[static_cast<std::size_t>(entry)] != kUnknown) break;
    b_.loadedPointers.emplace_back(entry, from);
  }
}

bool ValueTyper::MayPoint(std::int32_t offset) const {
  if (offset < 0 || offset + 4 > b_.size) return false;
  const std::uint32_t value = b_.LongAt(offset);
  const std::int32_t target = b_.OffsetOf(value);
  if (value == 0 || target < 0 || Fixed(target)) return false;
  if (b_.state[static_cast<std::size_t>(target)] == kInstructionBody) return false;
  return b_.state[static_cast<std::size_t>(offset)] == kUnknown && b_.state[static_cast<std::size_t>(offset) + 3] == kUnknown;
}

bool ValueTyper::KnownStart(std::int32_t target) const {
  if (b_.state[static_cast<std::size_t>(target)] == kInstructionStart) return true;
  if ((b_.marks[static_cast<std::size_t>(target)] & kLabelMarks) != 0) return true;
  return std::binary_search(knownStarts_.begin(), knownStarts_.end(), target);
}

bool ValueTyper::KnownData(std::int32_t target) const {
  return Labelled(target) || (KnownStart(target) && b_.state[static_cast<std::size_t>(target)] == kUnknown);
}

bool ValueTyper::KnownNeighbour(std::int32_t at) const {
  if (!RecordStart(at)) return false;
  const std::uint32_t value = b_.LongAt(at);
  return (value & kRoundMask) != 0 && KnownData(b_.OffsetOf(value));
}

bool ValueTyper::RoutineStart(std::int32_t start) const {
  if (Labelled(start)) return true;
  // Or the instruction after one that may not go on: a return, a jump, or a
  // call (of a routine that does not come back).
  for (std::int32_t back = 2; back <= kMaxInstructionBytes && start - back >= 0; back += 2) {
    if (b_.state[static_cast<std::size_t>(start - back)] != kInstructionStart) continue;
    const Instruction before = DecodeFields(b_.image, start - back, b_.base);
    return before.length == back &&
           (before.flow == Flow::Return || before.flow == Flow::Jump || before.flow == Flow::Call || EndsFlow(before));
  }
  return false;
}

bool ValueTyper::StartOrRoutine(std::int32_t target) const {
  if (KnownStart(target)) return true;
  if (b_.state[static_cast<std::size_t>(target)] != kUnknown || (target & 1) != 0) return false;
  // Many longs point at one place: each place decoded once.
  const auto [seen, added] = routines_.try_emplace(target, false);
  if (added) {
    std::int32_t budget = kRoutineBudget;
    seen->second = LooksLikeCode(b_, target, &budget);
  }
  return seen->second;
}

bool ValueTyper::RecordStart(std::int32_t at) const {
  // A record's longs are asked about by each of their neighbours: the
  // answers for the last few places kept.
  auto& kept = recordStarts_[static_cast<std::size_t>(at / 2) % recordStarts_.size()];
  if (kept.first != at) kept = {at, InData(at) && MayPoint(at) && StartOrRoutine(b_.OffsetOf(b_.LongAt(at)))};
  return kept.second;
}

Typing ValueTyper::DataLong(std::int32_t at) {
  const std::uint32_t value = b_.LongAt(at);
  const std::int32_t target = b_.OffsetOf(value);
  if (target < 0 || value == 0 || b_.state[static_cast<std::size_t>(at)] != kUnknown) return {};
  // A long that code loads into a register and reads memory through.
  const auto loaded = std::lower_bound(b_.loadedPointers.begin(), b_.loadedPointers.end(), std::pair{at, 0});
  if (loaded != b_.loadedPointers.end() && loaded->first == at && !Fixed(target)) {
    return {ValueType::Address, ValueEvidence::Dereferenced, loaded->second};
  }
  if (!MayPoint(at)) {
    // A little way into a routine that has a label: the routine plus an
    // offset, or a number.
    if ((value & 1) != 0 || b_.state[static_cast<std::size_t>(target)] != kInstructionBody) return {};
    const std::int32_t start = InstructionHolding(target);
    if (target - start > kNearRoutine || !RoutineStart(start)) return {};
    return {ValueType::Ambiguous, ValueEvidence::NoStart, 0};
  }
  // Longs in a row up to a table of pointers that a label cut off from
  // them: the table's own entries.
  for (std::int32_t k = at + 4, n = 0; n < kFewestRecords && InData(k - 4) && MayPoint(k - 4); k += 4, ++n) {
    const Region* next = RegionAt(k);
    if (next != nullptr && next->start == k && next->kind == RegionKind::Pointers) {
      return StartOrRoutine(target) ? Typing{ValueType::Address, ValueEvidence::TableEntry, 0}
                                    : Typing{ValueType::Ambiguous, ValueEvidence::NoStart, 0};
    }
  }
  // A record of pointers: at one distance, kFewestRecords longs in a row
  // (this one among them) that point at starts, or two that point at
  // places that other evidence knows.
  if (RecordStart(at) && (value & kRoundMask) != 0) {
    const bool known = KnownData(target);
    for (std::int32_t step = 4; step <= kWidestRecord; step += 2) {
      int run = 1;
      for (std::int32_t k = at - step; run < kFewestRecords && RecordStart(k); k -= step) ++run;
      for (std::int32_t k = at + step; run < kFewestRecords && RecordStart(k); k += step) ++run;
      if (run >= kFewestRecords) return {ValueType::Address, ValueEvidence::InRecord, step};
      if (known && (KnownNeighbour(at - step) || KnownNeighbour(at + step))) {
        return {ValueType::Address, ValueEvidence::InRecord, step};
      }
    }
  }
  // Alone: a place with a label, a string or a piece of data that code
  // reads; or, from a small object of data (not a stretch of unreached
  // code, whose operands point everywhere), a routine or a routine's first
  // words plus an offset.
  // A long that points at the data just around itself (a script's loop, a
  // list's link): no number falls there by chance.
  if (target >= at - kNearItself && target < at + kNearItself && b_.state[static_cast<std::size_t>(target)] == kUnknown &&
      (value & kRoundMask) != 0) {
    return {ValueType::Address, ValueEvidence::InObject, 0};
  }
  bool start = KnownData(target);
  const Region* holder = RegionAt(at);
  if (holder != nullptr && holder->end - holder->start <= kSmallObject && (value & kRoundMask) != 0) {
    // From a small object at a routine, or a routine's first words plus an offset: as
    // likely a number (a count of 1000 that falls on code), so asked.
    for (std::int32_t back = 0; !start && back <= kNearRoutine && target - back >= 0; back += 2) {
      start = b_.state[static_cast<std::size_t>(target - back)] == kUnknown && StartOrRoutine(target - back);
    }
  }
  if (!start) return {};
  if ((value & kRoundMask) == 0) return {ValueType::Ambiguous, ValueEvidence::RoundNumber, 0};
  return {ValueType::Ambiguous, ValueEvidence::Alone, 0};
}

void ValueTyper::DataValues() {
  recordStarts_.fill({-1, false});
  for (const Region& region : map_.regions) {
    if (region.kind == RegionKind::String || region.evidence.kind == EvidenceKind::Reference) {
      knownStarts_.push_back(region.start);
    }
  }
  // A table that code reads (the vectors, a jump table) holds addresses; a
  // run of longs found in data only where they point at a start.
  auto addTable = [this](std::int32_t at, bool read) {
    const std::uint32_t value = b_.LongAt(at);
    const std::int32_t target = b_.OffsetOf(value);
    if (target < 0) {
      if (const Typing outside = Outside(value, {}); outside.type == ValueType::Address) {
        Add(at, -1, 0, 4, value, outside, false);
      }
      return;
    }
    Typing typing = ByPlace(value, ValueEvidence::TableEntry, !read);
    if (!read && typing.type == ValueType::Address && !StartOrRoutine(target)) {
      // A run of longs found in data, at no place that anything else knows
      // or that reads as a routine: a run of numbers as likely.
      typing = {ValueType::Ambiguous, ValueEvidence::NoStart, 0};
    }
    if (typing.evidence == ValueEvidence::PointsAtStart) typing.evidence = ValueEvidence::TableEntry;
    if (typing.type != ValueType::Number) Add(at, -1, 0, 4, value, typing, false);
  };
  for (const Region& region : map_.regions) {
    if (region.kind == RegionKind::JumpTable && region.tableForm == Region::TableForm::BranchInstructions) {
      // jmp $dddd.w and jmp $dddddddd.l entries: their targets.
      for (std::int32_t at = region.start; at + region.entrySize <= region.end; at += region.entrySize) {
        const Instruction entry = DecodeFields(b_.image, at, b_.base);
        const varodine::Operand& operand = First(entry);
        if (entry.operation != Operation::Jmp || b_.OffsetOf(operand.address) < 0) continue;
        const auto size = static_cast<std::uint8_t>(operand.kind == OperandKind::AbsoluteShort ? 2 : 4);
        Add(at + 2, at, 0, size, operand.address, {ValueType::Address, ValueEvidence::FlowTarget, -1}, false);
      }
      continue;
    }
    const bool vectors = region.evidence.kind == EvidenceKind::VectorTable;
    if (region.kind == RegionKind::Pointers || vectors ||
        (region.kind == RegionKind::JumpTable && region.tableForm == Region::TableForm::LongAddresses)) {
      for (std::int32_t at = region.start; at + 4 <= region.end; at += 4) {
        if (vectors && at == 0) {
          // The stack's start: memory of the platform, or a number.
          if (const Typing outside = Outside(b_.LongAt(0), {}); outside.type == ValueType::Address) {
            Add(0, -1, 0, 4, b_.LongAt(0), outside, false);
          }
          continue;
        }
        if (vectors && b_.OffsetOf(b_.LongAt(at)) >= 0 && b_.LongAt(at) == 0) continue;
        addTable(at, region.kind != RegionKind::Pointers);
      }
      continue;
    }
    if (region.kind != RegionKind::Data || region.end <= fixedEnd_) continue;
    // Longs at even addresses of plain data.
    const std::int32_t first = std::max(region.start, fixedEnd_);
    std::int32_t at = first + static_cast<std::int32_t>((b_.base + static_cast<std::uint32_t>(first)) & 1);
    const auto size = static_cast<std::uint32_t>(b_.size);
    while (at + 4 <= region.end) {
      // Most longs of data point nowhere in the image: their first byte
      // alone says so (for an image inside one 16 MiB block of addresses,
      // the first byte of each address is one value, found fast).
      if (topCount_ == 0) {
        const auto* from = b_.image.data() + at;
        const auto* found = static_cast<const std::uint8_t*>(
            std::memchr(from, static_cast<int>(topFirst_), static_cast<std::size_t>(region.end - 3 - at)));
        if (found == nullptr) break;
        const auto skipped = static_cast<std::int32_t>(found - from);
        at += skipped + ((skipped & 1) != 0 ? 1 : 0);
        if ((skipped & 1) != 0) continue;
      }
      if (at + 4 > region.end) break;
      if (!TopByteInside(b_.image[static_cast<std::size_t>(at)]) || b_.LongAt(at) - b_.base >= size) {
        at += 2;
        continue;
      }
      const Typing typing = DataLong(at);
      if (typing.decided()) {
        Add(at, -1, 0, 4, b_.LongAt(at), typing, false);
        // A record's distance comes in `from`; the instruction that reads
        // a loaded pointer is `from` itself.
        if (typing.evidence != ValueEvidence::Dereferenced) {
          map_.values.back().detail = typing.from;
          map_.values.back().from = -1;
        }
        at += 4;
      } else {
        at += 2;
      }
    }
  }
  // Longs of data that a hint names and that nothing above took.
  SortByPlace(map_.values);
  const std::size_t typed = map_.values.size();
  for (const Hint& hint : b_.options->hints.hints) {
    if (hint.kind != HintKind::Number && hint.kind != HintKind::Address) continue;
    const std::int32_t at = b_.OffsetOf(hint.start);
    if (at < 0 || at + 4 > b_.size || b_.state[static_cast<std::size_t>(at)] == kInstructionStart ||
        b_.state[static_cast<std::size_t>(at)] == kInstructionBody) {
      continue;
    }
    const auto end = map_.values.begin() + static_cast<std::ptrdiff_t>(typed);
    const auto found = std::lower_bound(map_.values.begin(), end, at,
                                        [](const TypedValue& value, std::int32_t place) { return value.at < place; });
    if (found != end && found->at == at) continue;
    if (std::any_of(end, map_.values.end(), [at](const TypedValue& value) { return value.at == at; })) continue;
    Add(at, -1, 0, 4, b_.LongAt(at), {}, false);
  }
  SortByPlace(map_.values);
}

}  // namespace

void TypeCodeValues(MapBuilder& builder) { ValueTyper(builder).CodeValues(); }
void TypeDataValues(MapBuilder& builder) { ValueTyper(builder).DataValues(); }

}  // namespace varodine::code_map_internal
