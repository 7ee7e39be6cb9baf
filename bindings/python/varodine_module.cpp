// The Python module varodine: the decoder's public calls over any object
// with the buffer protocol, read in place.
//
// pybind11 makes the module and its functions. The objects that a listing
// makes by the hundred thousand (Instruction, Operand and the iterator) are
// types of the interpreter's own making, without pybind11's per-object
// bookkeeping: an Instruction keeps the decoder's varodine::Instruction as it
// is and makes each attribute only when it is read, so that a loop reading a
// few attributes of each instruction builds only those objects.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "varodine/code_map.h"
#include "varodine/hints.h"
#include "varodine/instruction.h"
#include "varodine/source.h"
#include "varodine/varodine.h"

namespace py = pybind11;

namespace varodine {

namespace {

// Kept as 64 bits, so that Python's ints and buffer lengths are compared with it before they are
// narrowed to the decoder's 32-bit offsets.
constexpr std::int64_t kLargestOffset = std::numeric_limits<std::int32_t>::max();

// A contiguous one-dimensional buffer of bytes exported by a Python object,
// held (and the object with it) for as long as this lives. An object without
// the buffer protocol raises TypeError, a buffer that is not contiguous
// BufferError, a buffer of wider items or of more dimensions ValueError, and
// so does one longer than the offsets reach (as the program refuses such a
// file).
class ByteBuffer {
 public:
  explicit ByteBuffer(py::handle object) {
    // PyBUF_ND without a request for strides makes the exporter refuse memory that is not
    // contiguous, so Bytes may treat it as one plain run. A failed request leaves nothing to
    // release, and the exporter's own exception is passed on.
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_ND | PyBUF_FORMAT) != 0) throw py::error_already_set();
    if (view_.ndim != 1 || view_.itemsize != 1) {
      // The destructor does not run for an object whose constructor throws, so the buffer is given
      // back by hand here and in the length check below.
      PyBuffer_Release(&view_);
      throw py::value_error("data must be a one-dimensional buffer of bytes");
    }
    if (view_.len > kLargestOffset) {
      // The length is taken out of the view before the release, after which the view is not to be
      // read.
      const std::string length = std::to_string(view_.len);
      PyBuffer_Release(&view_);
      throw py::value_error("data of " + length + " bytes is longer than 2,147,483,647 bytes, the most it may have");
    }
  }
  // The buffer passes to the new holder; releasing the one left is a no-op.
  ByteBuffer(ByteBuffer&& other) noexcept : view_(other.view_) { other.view_.obj = nullptr; }
  // Releasing touches Python reference counts, so a ByteBuffer must be destroyed with the
  // interpreter lock held. After a move the view's obj is null and the release does nothing.
  ~ByteBuffer() { PyBuffer_Release(&view_); }
  // A copy would release the same export twice, so a holder can only be moved, and only into a new
  // one.
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer& operator=(ByteBuffer&&) = delete;

  // The Image points into the exporter's memory and copies nothing. It is good only while this
  // holder keeps the buffer.
  Image Bytes() const { return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)}; }
  // At most the largest 32-bit offset, as the constructor made sure.
  std::int64_t Length() const { return view_.len; }

 private:
  Py_buffer view_{};
};

std::uint32_t BaseAddress(std::int64_t base) {
  // An address that does not fit 32 bits is refused instead of wrapped: -1 would otherwise become
  // 0xFFFFFFFF and 0x100000000 would become 0.
  if (base < 0 || base > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    throw py::value_error("base must be an address from 0 to 0xFFFFFFFF");
  }
  return static_cast<std::uint32_t>(base);
}

std::int32_t StartOffset(std::int64_t start) {
  if (start < 0) throw py::value_error("start must not be negative");
  // A start past the largest offset is lowered, not refused: 3,000,000,000 becomes 2,147,483,647.
  // No buffer that ByteBuffer accepts is longer than that, so such a start still lies at or past
  // the end of the data.
  return static_cast<std::int32_t>(std::min(start, kLargestOffset));
}

// An end of 0 or less means no end, as it does for the program.
std::int32_t EndOffset(std::int64_t end) {
  // For example -5 gives 0, which means no end, and 5,000,000,000 gives 2,147,483,647, which is at
  // or past the end of any accepted buffer.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, kLargestOffset));
}

// The names of OperandKind and Flow, in their order.
constexpr std::array<const char*, 18> kOperandKindNames = {
    "data_register",  "address_register", "indirect",       "postincrement", "predecrement",
    "displacement",   "indexed",          "absolute_short", "absolute_long", "pc_displacement",
    "pc_indexed",     "immediate",        "quick",          "register_list", "ccr",
    "sr",             "usp",              "branch_target"};
// An enumerator's number is its index here, so a kind added at the end needs its name in the same
// place. The check compares the count alone; the order has to be kept by hand, in this table and
// in those below.
static_assert(kOperandKindNames.size() == static_cast<std::size_t>(OperandKind::BranchTarget) + 1);

constexpr std::array<const char*, 6> kFlowNames = {"none", "jump", "branch", "call", "return", "trap"};
// The size must be one more than the last enumerator, as the first is numbered 0: Trap is 5 and
// there are six names.
static_assert(kFlowNames.size() == static_cast<std::size_t>(Flow::Trap) + 1);

// The names of the code map's enumerations, in their order; the region kinds
// are RegionKindName's with "_" for spaces.
constexpr std::size_t kRegionKinds = static_cast<std::size_t>(RegionKind::Data) + 1;
constexpr std::array<const char*, 11> kEvidenceKindNames = {
    "entry",     "vector",    "table",  "linear", "pointer", "vector_table", "table_read",
    "reference", "unreached", "stored", "hint"};
// These names are looked up with the evidence's number and returned as evidence_kind, so a new
// kind of evidence needs a name at the same position before this builds again.
static_assert(kEvidenceKindNames.size() == static_cast<std::size_t>(EvidenceKind::Hint) + 1);
constexpr std::array<const char*, 4> kTableFormNames = {"none", "word_offsets", "branch_instructions",
                                                        "long_addresses"};
static_assert(kTableFormNames.size() == static_cast<std::size_t>(Region::TableForm::LongAddresses) + 1);
constexpr std::array<const char*, 7> kLabelKindNames = {"vector", "entry", "call", "jump", "table", "string", "data"};
static_assert(kLabelKindNames.size() == static_cast<std::size_t>(LabelKind::Data) + 1);
constexpr std::array<const char*, 7> kReferenceKindNames = {"call", "branch", "jump",  "table",
                                                            "read", "address_taken", "vector"};
static_assert(kReferenceKindNames.size() == static_cast<std::size_t>(ReferenceKind::Vector) + 1);
constexpr std::array<const char*, 5> kConflictKindNames = {"into_instruction", "invalid_word", "into_data",
                                                           "odd_target", "table_cut"};
static_assert(kConflictKindNames.size() == static_cast<std::size_t>(ConflictKind::TableCut) + 1);
constexpr std::array<const char*, 3> kValueTypeNames = {"address", "number", "ambiguous"};
static_assert(kValueTypeNames.size() == static_cast<std::size_t>(ValueType::Ambiguous) + 1);
constexpr std::array<const char*, 18> kValueEvidenceNames = {
    "flow_target", "memory_operand", "address_loaded", "dereferenced", "pointer_compared", "points_at_start",
    "table_entry", "in_record",      "in_object",      "platform_memory", "arithmetic",   "port_data",
    "fixed_place", "no_memory",      "no_start",       "round_number",    "alone",        "hinted"};
// TypedValueEvidenceKind and TypedValueRepr both index this table by the evidence's number. A
// change of order in the enumeration has to be repeated here.
static_assert(kValueEvidenceNames.size() == static_cast<std::size_t>(ValueEvidence::Hinted) + 1);
// PlatformName's with "_" for spaces, as the region kinds.
constexpr std::size_t kPlatforms = static_cast<std::size_t>(Platform::MegaDrive) + 1;

// A name of the library with "_" for its spaces: "jump_table", "mega_drive".
std::string Underscored(std::string_view name) {
  // The library's name is a view of text that is not ours to change, so the spaces are replaced in
  // a copy.
  std::string made(name);
  std::replace(made.begin(), made.end(), ' ', '_');
  return made;
}

// The module's types and the names its attributes return, made once when it
// is loaded. Every object of the module holds the capsule that owns them, so
// they outlive the last object.
struct ModuleTypes {
  // The type objects that NewObject takes its layouts from. Getters reach them through the pointer
  // in ObjectHead, so no global variable is needed.
  py::object instruction;
  py::object operand;
  py::object indexRegister;
  py::object disassembly;
  py::object codeMap;
  py::object mapSequence;
  py::object region;
  py::object label;
  py::object xref;
  py::object conflict;
  py::object typedValue;
  // From here on one ready str per enumerator, indexed by its number. A getter hands out a new
  // reference to it instead of building a str for each read.
  std::array<py::object, kOperandKindNames.size()> kindNames;
  std::array<py::object, kFlowNames.size()> flowNames;
  std::array<py::object, kRegionKinds> regionKindNames;
  std::array<py::object, kEvidenceKindNames.size()> evidenceKindNames;
  std::array<py::object, kTableFormNames.size()> tableFormNames;
  std::array<py::object, kLabelKindNames.size()> labelKindNames;
  std::array<py::object, kReferenceKindNames.size()> referenceKindNames;
  std::array<py::object, kConflictKindNames.size()> conflictKindNames;
  std::array<py::object, kValueTypeNames.size()> valueTypeNames;
  std::array<py::object, kValueEvidenceNames.size()> valueEvidenceNames;
  std::array<py::object, kPlatforms> platformNames;
};

// What each object of the module's own types begins with.
struct ObjectHead {
  // Must stay the first member, as ObjectHead must stay the first of each object structure: Cast
  // and the interpreter treat a pointer to the one as a pointer to the other.
  PyObject base;
  PyObject* owner;  // the capsule of the ModuleTypes
  // Points into what owner keeps alive, so it is valid as long as this object holds its reference
  // to the capsule.
  const ModuleTypes* types;
};

struct InstructionObject {
  ObjectHead head;
  // A full copy of the decoded instruction. It does not refer to the data, so an Instruction can
  // outlive the buffer it came from.
  Instruction instruction;
};

struct OperandObject {
  ObjectHead head;
  Operand operand;
};

// The instructions of a listing in turn, holding the buffer while it runs.
struct DisassemblyObject {
  ObjectHead head;
  // Held until the iterator itself is freed, even when the last line has been given out. A
  // bytearray, for one, refuses to be resized until then.
  ByteBuffer buffer;
  // Wider than an offset, so that adding the last instruction's length cannot overflow:
  // 2,147,483,646 + 2 no longer fits 32 bits.
  std::int64_t cursor;
  std::int64_t limit;  // a line that takes the cursor here or past it is the last
  std::uint32_t base;
  // Kept apart from the comparison of cursor and limit, because a start at or past a given end
  // still yields one instruction before the iterator stops.
  bool done;
};

// The code map and its items. A CodeMap keeps MapCode's varodine::CodeMap as
// it is; its lists are sequences over it that make an item's object only
// when it is read, and `labels` is a dict made the first time it is read.
struct CodeMapObject {
  ObjectHead head;
  CodeMap map;
  PyObject* labels;  // the dict, or nullptr until it is first read

  // The dict may never have been made, hence the form that accepts null.
  ~CodeMapObject() { Py_XDECREF(labels); }
};

// Tells a MapSequence which vector of the map it shows. The order is that of kListNames in
// MapSequenceRepr, which is indexed by it.
enum class MapList : std::uint8_t { Regions, Instructions, References, Conflicts, Values };

struct MapSequenceObject {
  ObjectHead head;
  // The reference keeps the map's vectors in place, so that a sequence stays usable after the
  // caller has dropped the CodeMap, as in `map_code(data).regions`.
  PyObject* map;  // the CodeMap, held
  MapList list;

  ~MapSequenceObject() { Py_DECREF(map); }
};

struct RegionObject {
  ObjectHead head;
  // A copy, like the item in each of the structures below. An item therefore needs no reference to
  // its map and may outlive it.
  Region region;
  std::uint32_t base;  // for the evidence's text
};

struct LabelObject {
  ObjectHead head;
  Label label;
  // Worked out from the map when the Label is made, since the Label keeps no link to the map that
  // could name it later.
  LabelText name;  // the map's name of it
};

struct XrefObject {
  ObjectHead head;
  Reference reference;
};

struct ConflictObject {
  ObjectHead head;
  Conflict conflict;
};

struct TypedValueObject {
  ObjectHead head;
  TypedValue value;
};

template <typename Object>
Object& Cast(PyObject* self) {
  // Nothing is checked here. The caller must know the type of self, which holds for the getters
  // and slots because the interpreter calls them with objects of their own type.
  return *reinterpret_cast<Object*>(self);
}

// A new object of `type` with its head filled; the caller constructs the rest.
template <typename Object>
Object* NewObject(const py::object& type, PyObject* owner, const ModuleTypes& types) {
  // Raw memory of the interpreter's allocator, matching the tp_free that Deallocate calls.
  // Everything after the head is still unconstructed, so a caller must construct it before the
  // object can be released: the deallocator runs the destructors of all members.
  void* memory = PyObject_Malloc(sizeof(Object));
  if (memory == nullptr) {
    PyErr_NoMemory();
    return nullptr;
  }
  PyObject* object = PyObject_Init(static_cast<PyObject*>(memory), reinterpret_cast<PyTypeObject*>(type.ptr()));
  Object& made = Cast<Object>(object);
  // Each object counts as one user of the ModuleTypes. The reference is given back in Deallocate.
  Py_INCREF(owner);
  made.head.owner = owner;
  made.head.types = &types;
  return &made;
}

template <typename Object>
void Deallocate(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Object& object = Cast<Object>(self);
  // Read out first, because the object's memory is gone when the owner is released at the end.
  PyObject* owner = object.head.owner;
  // Runs the members' destructors, which give back what the object holds: a buffer, the labels
  // dict or the map of a sequence.
  object.~Object();
  type->tp_free(self);
  // Last on purpose. This may be the final reference to the capsule, and then the ModuleTypes go
  // with it, so nothing of the object may still need them.
  Py_DECREF(owner);
}

// The Instruction at `offset`, decoded in place.
PyObject* NewInstruction(const ModuleTypes& types, PyObject* owner, Image image, std::int32_t offset,
                         std::uint32_t base) {
  InstructionObject* object = NewObject<InstructionObject>(types.instruction, owner, types);
  if (object == nullptr) return nullptr;
  // The decoder's result is built straight into the object's memory. The caller must have made
  // sure that the offset lies inside the image.
  new (&object->instruction) Instruction(Decode(image, offset, base));
  return &object->head.base;
}

// Texts of the decoder are ASCII: copied straight into a new str.
PyObject* AsciiText(std::string_view text) {
  // The 127 is the highest character the str will hold. It makes Python choose its one-byte ASCII
  // form, whose bytes can be filled by memcpy. A text with bytes above 127 must not come here;
  // SourceObject decodes UTF-8 for that reason.
  PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
  if (str != nullptr) std::memcpy(PyUnicode_DATA(str), text.data(), text.size());
  return str;
}

// The decoder marks an instruction without a size by the character 0, which becomes the empty str;
// 'w' becomes "w".
PyObject* SizeName(char size) { return PyUnicode_FromStringAndSize(&size, size == 0 ? 0 : 1); }

// Copying the py::object adds a reference, and release gives it to the caller without taking it
// back, as a getter has to return a reference of its own.
PyObject* NewReference(const py::object& object) { return py::object(object).release().ptr(); }

std::string Hex(std::uint32_t value) {
  // The longest result, "0xFFFFFFFF", takes ten characters and a NUL, so sixteen are enough.
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "0x%X", value);
  return digits.data();
}

// A repr built as a std::string, or MemoryError.
template <typename Build>
PyObject* Repr(Build build) {
  // The interpreter calls these functions directly, without pybind11's translation of exceptions.
  // An exception must therefore be turned into a Python error here and not leave through the
  // interpreter's C frames.
  try {
    const std::string repr = build();
    return PyUnicode_FromStringAndSize(repr.data(), static_cast<Py_ssize_t>(repr.size()));
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  }
}

// Instruction

const Instruction& InstructionOf(PyObject* self) { return Cast<InstructionObject>(self).instruction; }

PyObject* InstructionOffset(PyObject* self, void*) { return PyLong_FromLong(InstructionOf(self).offset); }
PyObject* InstructionAddress(PyObject* self, void*) { return PyLong_FromUnsignedLong(InstructionOf(self).address); }
PyObject* InstructionLength(PyObject* self, void*) { return PyLong_FromLong(InstructionOf(self).length); }
PyObject* InstructionValid(PyObject* self, void*) { return PyBool_FromLong(InstructionOf(self).valid); }
PyObject* InstructionLegal(PyObject* self, void*) { return PyBool_FromLong(InstructionOf(self).legal); }
PyObject* InstructionText(PyObject* self, void*) { return AsciiText(InstructionOf(self).text()); }
PyObject* InstructionMnemonic(PyObject* self, void*) { return AsciiText(InstructionOf(self).mnemonic()); }
PyObject* InstructionSize(PyObject* self, void*) { return SizeName(InstructionOf(self).size); }

PyObject* InstructionFlow(PyObject* self, void*) {
  const InstructionObject& object = Cast<InstructionObject>(self);
  // The flow's number is the index of its ready-made str, in the order that kFlowNames gives.
  return NewReference(object.head.types->flowNames[static_cast<std::size_t>(object.instruction.flow)]);
}

PyObject* InstructionTarget(PyObject* self, void*) {
  const std::optional<std::uint32_t>& target = InstructionOf(self).target;
  // None keeps "no target" apart from a target at address 0.
  if (!target) Py_RETURN_NONE;
  return PyLong_FromUnsignedLong(*target);
}

PyObject* InstructionBytes(PyObject* self, void*) {
  const Instruction& instruction = InstructionOf(self);
  // Exactly length bytes are taken, not the whole array, so at the end of the data the result may
  // have more bytes than bytes_in_image counts.
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(instruction.bytes.data()), instruction.length);
}

PyObject* InstructionBytesInImage(PyObject* self, void*) { return PyLong_FromLong(InstructionOf(self).bytesInImage); }

PyObject* InstructionOperands(PyObject* self, void*) {
  const InstructionObject& object = Cast<InstructionObject>(self);
  const std::span<const Operand> operands = object.instruction.operands();
  // A new tuple is built at each read, and its Operands are copies. A loop that needs several
  // operands does better to keep the tuple than to read the attribute again.
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(operands.size()));
  if (tuple == nullptr) return nullptr;
  for (std::size_t k = 0; k < operands.size(); ++k) {
    OperandObject* operand = NewObject<OperandObject>(object.head.types->operand, object.head.owner,
                                                      *object.head.types);
    if (operand == nullptr) {
      // Releasing the tuple also frees the operands already put in; the slots not yet filled are
      // null, which a tuple accepts.
      Py_DECREF(tuple);
      return nullptr;
    }
    new (&operand->operand) Operand(operands[k]);
    // The tuple takes over the reference, so the operand is not released here.
    PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(k), &operand->head.base);
  }
  return tuple;
}

PyObject* InstructionRepr(PyObject* self) {
  const Instruction& instruction = InstructionOf(self);
  PyObject* text = InstructionText(self, nullptr);
  if (text == nullptr) return nullptr;
  // Python's own repr puts the quotes around the text and escapes what needs it, so the result
  // reads as a Python literal.
  PyObject* textRepr = PyObject_Repr(text);
  Py_DECREF(text);
  if (textRepr == nullptr) return nullptr;
  PyObject* repr = Repr([&] {
    // An ordinary instruction shows four fields; `valid=False` is added just for a word that is no
    // instruction. The length is decimal and the offsets are hexadecimal.
    return "Instruction(offset=" + Hex(static_cast<std::uint32_t>(instruction.offset)) +
           ", address=" + Hex(instruction.address) + ", length=" + std::to_string(instruction.length) +
           ", text=" + PyUnicode_AsUTF8(textRepr) + (instruction.valid ? "" : ", valid=False") + ")";
  });
  Py_DECREF(textRepr);
  return repr;
}

// The null after each getter is the missing setter, which makes the attribute read-only. The row
// of nulls ends the table for the interpreter and must stay last; the attribute tables below
// follow the same form.
const PyGetSetDef kInstructionAttributes[] = {
    {"offset", InstructionOffset, nullptr, "The offset in the data.", nullptr},
    {"address", InstructionAddress, nullptr, "base + offset.", nullptr},
    {"length", InstructionLength, nullptr, "The listing's advance, 2 to 10.", nullptr},
    {"valid", InstructionValid, nullptr, "False for a word that is no instruction ('dc.w $XXXX').", nullptr},
    {"legal", InstructionLegal, nullptr,
     "True when the 68000 executes the word as this instruction; False for a word it traps on (illegal, "
     "lines A and F, invalid words) and for one listed by its bit fields although no 68000 instruction "
     "has that form ('jsr d0' of 4E00, a mode or size the instruction does not allow).", nullptr},
    {"text", InstructionText, nullptr, "The listing line's text without its tab and comment.", nullptr},
    {"mnemonic", InstructionMnemonic, nullptr, "The mnemonic without its size suffix.", nullptr},
    {"size", InstructionSize, nullptr, "'b', 'w', 'l' as the text shows it, or ''.", nullptr},
    {"operands", InstructionOperands, nullptr,
     "The operands in the text's order, a tuple of Operand (a register list is one operand).", nullptr},
    {"flow", InstructionFlow, nullptr, "'none', 'jump', 'branch', 'call', 'return' or 'trap'.", nullptr},
    {"target", InstructionTarget, nullptr,
     "Where a jump, branch or call goes, or the address of a pc-relative operand; else None.", nullptr},
    {"bytes", InstructionBytes, nullptr, "The instruction's bytes (those past the end of the data as zero).",
     nullptr},
    {"bytes_in_image", InstructionBytesInImage, nullptr, "How many of the bytes lie inside the data.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// Operand

const Operand& OperandOf(PyObject* self) { return Cast<OperandObject>(self).operand; }

bool HasIndex(const Operand& operand) {
  // Decides for both the index attribute and the repr whether the operand's index field means
  // anything.
  return operand.kind == OperandKind::Indexed || operand.kind == OperandKind::PcIndexed;
}

PyObject* OperandKindName(PyObject* self, void*) {
  const OperandObject& object = Cast<OperandObject>(self);
  return NewReference(object.head.types->kindNames[static_cast<std::size_t>(object.operand.kind)]);
}

// These getters return the decoder's field whatever the operand's kind is. A field that the kind
// does not use is still returned as a number, so the caller has to look at kind first; index alone
// answers None.
PyObject* OperandReg(PyObject* self, void*) { return PyLong_FromLong(OperandOf(self).reg); }
PyObject* OperandDisplacement(PyObject* self, void*) { return PyLong_FromLong(OperandOf(self).displacement); }
PyObject* OperandValue(PyObject* self, void*) { return PyLong_FromUnsignedLong(OperandOf(self).value); }
PyObject* OperandAddressField(PyObject* self, void*) { return PyLong_FromUnsignedLong(OperandOf(self).address); }
PyObject* OperandRegisters(PyObject* self, void*) { return PyLong_FromLong(OperandOf(self).registers); }

// An IndexRegister: a named tuple (address, reg, size).
PyObject* NewIndexRegister(const ModuleTypes& types, const IndexRegister& index) {
  PyObject* tuple = PyStructSequence_New(reinterpret_cast<PyTypeObject*>(types.indexRegister.ptr()));
  if (tuple == nullptr) return nullptr;
  // The positions 0, 1 and 2 must match the order of the fields in MakeIndexRegisterType.
  PyObject* address = PyBool_FromLong(index.address);
  PyObject* reg = PyLong_FromLong(index.reg);
  PyObject* size = SizeName(index.size);
  PyStructSequence_SET_ITEM(tuple, 0, address);
  PyStructSequence_SET_ITEM(tuple, 1, reg);
  PyStructSequence_SET_ITEM(tuple, 2, size);
  // The items are put in before the check, so that one release of the tuple frees whichever of
  // them was made. True and False cannot fail, hence only two are tested.
  if (reg == nullptr || size == nullptr) Py_CLEAR(tuple);
  return tuple;
}

PyObject* OperandIndex(PyObject* self, void*) {
  const OperandObject& object = Cast<OperandObject>(self);
  if (!HasIndex(object.operand)) Py_RETURN_NONE;
  return NewIndexRegister(*object.head.types, object.operand.index);
}

// The kind and the numbers that the kind has.
std::string OperandRepr(const Operand& operand) {
  // For example a displacement of -4 from register 5 gives "Operand(kind='displacement', reg=5,
  // displacement=-4)". The register number alone does not say whether it is a data or an address
  // register; the kind does.
  std::string repr = std::string("Operand(kind='") + kOperandKindNames[static_cast<std::size_t>(operand.kind)] + "'";
  // All eighteen kinds are listed and there is no default, so that a compiler which warns about
  // missing cases points here when a kind is added.
  switch (operand.kind) {
    case OperandKind::DataRegister:
    case OperandKind::AddressRegister:
    case OperandKind::Indirect:
    case OperandKind::PostIncrement:
    case OperandKind::PreDecrement:
      repr += ", reg=" + std::to_string(operand.reg);
      break;
    case OperandKind::Displacement:
    case OperandKind::Indexed:
      repr += ", reg=" + std::to_string(operand.reg) + ", displacement=" + std::to_string(operand.displacement);
      break;
    case OperandKind::AbsoluteShort:
    case OperandKind::AbsoluteLong:
      repr += ", value=" + Hex(operand.value) + ", address=" + Hex(operand.address);
      break;
    case OperandKind::PcDisplacement:
    case OperandKind::PcIndexed:
    case OperandKind::BranchTarget:
      repr += ", displacement=" + std::to_string(operand.displacement) + ", address=" + Hex(operand.address);
      break;
    case OperandKind::Immediate:
    case OperandKind::Quick:
      repr += ", value=" + Hex(operand.value);
      break;
    case OperandKind::RegisterList:
      repr += ", registers=" + Hex(operand.registers);
      break;
    case OperandKind::Ccr:
    case OperandKind::Sr:
    case OperandKind::Usp:
      break;
  }
  // Added after the kind's own numbers, for both indexed kinds: an index of d1 as a word gives ",
  // index=IndexRegister(address=False, reg=1, size='w')".
  if (HasIndex(operand)) {
    const IndexRegister& index = operand.index;
    repr += std::string(", index=IndexRegister(address=") + (index.address ? "True" : "False") +
            ", reg=" + std::to_string(index.reg) + ", size='" + index.size + "')";
  }
  return repr + ")";
}

PyObject* OperandReprObject(PyObject* self) {
  return Repr([self] { return OperandRepr(OperandOf(self)); });
}

const PyGetSetDef kOperandAttributes[] = {
    {"kind", OperandKindName, nullptr,
     "The addressing mode or register: 'data_register', 'indexed', 'branch_target', ...", nullptr},
    {"reg", OperandReg, nullptr, "The register of a register or address-register mode, 0 to 7.", nullptr},
    {"index", OperandIndex, nullptr, "The IndexRegister of an indexed operand, else None.", nullptr},
    {"displacement", OperandDisplacement, nullptr, "Signed, as the processor adds it.", nullptr},
    {"value", OperandValue, nullptr, "Immediate, quick and absolute operands: the number as shown.", nullptr},
    {"address", OperandAddressField, nullptr, "Absolute, pc-relative and branch operands: the full address.",
     nullptr},
    {"registers", OperandRegisters, nullptr, "A register list: bit 0 = d0 ... bit 7 = d7, bit 8 = a0 ... bit 15 = a7.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// Disassembly

// The listing's next line; once a line has reached the limit, none.
PyObject* DisassemblyNext(PyObject* self) {
  DisassemblyObject& object = Cast<DisassemblyObject>(self);
  // Null without an exception set is how an iterator tells the interpreter that it has ended. Once
  // done is set, each further call ends the same way.
  if (object.done) return nullptr;
  PyObject* instruction = NewInstruction(*object.head.types, object.head.owner, object.buffer.Bytes(),
                                         static_cast<std::int32_t>(object.cursor), object.base);
  // Here the null comes with MemoryError. The cursor has not moved, so the same instruction would
  // be tried again by another call.
  if (instruction == nullptr) return nullptr;
  // Each step goes by the decoded length, so where a line begins depends on the lines before it.
  // With limit 10 and lengths of 4, the cursor goes 4, 8, 12, and the third instruction is the
  // last although it reaches past the limit.
  object.cursor += InstructionOf(instruction).length;
  object.done = object.cursor >= object.limit;
  return instruction;
}

py::object NewDisassembly(const ModuleTypes& types, PyObject* owner, const py::object& data, std::int64_t start,
                          std::int64_t end, std::int64_t base) {
  // The numbers are checked before the buffer is taken, so that a bad argument fails without
  // touching the data.
  const std::int32_t startOffset = StartOffset(start);
  const std::int32_t endOffset = EndOffset(end);
  const std::uint32_t address = BaseAddress(base);
  ByteBuffer buffer(data);
  DisassemblyObject* object = NewObject<DisassemblyObject>(types.disassembly, owner, types);
  if (object == nullptr) throw py::error_already_set();
  // The buffer waits in a local variable until the object exists. If NewObject fails, the local
  // releases it; from here on the object does. Nothing after this line can fail, so a half-filled
  // object is never released.
  new (&object->buffer) ByteBuffer(std::move(buffer));
  const std::int64_t length = object->buffer.Length();
  object->cursor = startOffset;
  // An end of 0, or one at or past the data's length, means the whole data. An end before the
  // start is kept: start 20 with end 10 yields the one instruction at 20, whose end is already
  // past the limit.
  object->limit = endOffset > 0 && endOffset < length ? endOffset : length;
  object->base = address;
  // A start at or past the end of the data, empty data included, gives an iterator that yields
  // nothing rather than an error.
  object->done = startOffset >= length;
  return py::reinterpret_steal<py::object>(&object->head.base);
}

// The code map's items

PyObject* Int(std::int64_t value) { return PyLong_FromLongLong(value); }
PyObject* OffsetOrNone(std::int32_t offset) {
  // The map marks a missing offset by a negative number; Python sees None, not -1, which could be
  // mistaken for an index from the end.
  if (offset < 0) Py_RETURN_NONE;
  return Int(offset);
}

template <std::size_t count>
PyObject* NameOf(const std::array<py::object, count>& names, std::uint8_t value) {
  // A number past the table gets the last name instead of reading outside the array: with the
  // seven label kinds, 9 would give entry 6, "data".
  return NewReference(names[std::min<std::size_t>(value, count - 1)]);
}

// Equality of two items of one type by their fields: `fields` gives a tuple.
template <typename Object, typename Fields>
PyObject* CompareItems(PyObject* self, PyObject* other, int operation, Fields fields) {
  // There is no order between items, so `<` and its like get NotImplemented, as does a comparison
  // with another type. Python then tries the other operand, and for == falls back to identity.
  if ((operation != Py_EQ && operation != Py_NE) || Py_TYPE(other) != Py_TYPE(self)) Py_RETURN_NOTIMPLEMENTED;
  const bool same = fields(Cast<Object>(self)) == fields(Cast<Object>(other));
  // Works for both operators: when the fields differ, same is false, which gives False for == and
  // True for != because false equals false.
  return PyBool_FromLong(same == (operation == Py_EQ));
}

// Region

const Region& RegionOf(PyObject* self) { return Cast<RegionObject>(self).region; }
// Works for an object of each of the module's own types, as they all begin with an ObjectHead.
const ModuleTypes& TypesOf(PyObject* self) { return *reinterpret_cast<ObjectHead*>(self)->types; }

PyObject* RegionStart(PyObject* self, void*) { return Int(RegionOf(self).start); }
PyObject* RegionEnd(PyObject* self, void*) { return Int(RegionOf(self).end); }
PyObject* RegionKindAttribute(PyObject* self, void*) {
  return NameOf(TypesOf(self).regionKindNames, static_cast<std::uint8_t>(RegionOf(self).kind));
}
PyObject* RegionEvidence(PyObject* self, void*) {
  const RegionObject& object = Cast<RegionObject>(self);
  // The interpreter calls a getter directly, so a failed allocation of the text has to become
  // MemoryError here, as Repr does for the reprs.
  try {
    return AsciiText(EvidenceText(object.region.evidence, object.base));
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  }
}
PyObject* RegionEvidenceKind(PyObject* self, void*) {
  return NameOf(TypesOf(self).evidenceKindNames, static_cast<std::uint8_t>(RegionOf(self).evidence.kind));
}
// Evidence that names no offset has a negative one, which reads as None. The detail beside it is
// returned as a number in each case, and its meaning depends on the kind of evidence.
PyObject* RegionEvidenceFrom(PyObject* self, void*) { return OffsetOrNone(RegionOf(self).evidence.from); }
PyObject* RegionEvidenceDetail(PyObject* self, void*) { return Int(RegionOf(self).evidence.detail); }
PyObject* RegionEntrySize(PyObject* self, void*) { return Int(RegionOf(self).entrySize); }
PyObject* RegionTableBase(PyObject* self, void*) { return PyLong_FromUnsignedLong(RegionOf(self).tableBase); }
PyObject* RegionTableForm(PyObject* self, void*) {
  return NameOf(TypesOf(self).tableFormNames, static_cast<std::uint8_t>(RegionOf(self).tableForm));
}

PyObject* RegionRepr(PyObject* self) {
  const RegionObject& object = Cast<RegionObject>(self);
  // The kind is written with underscores, as the kind attribute returns it, and the evidence as
  // the sentence that the evidence attribute returns.
  return Repr([&] {
    const Region& region = object.region;
    return "Region(start=" + Hex(static_cast<std::uint32_t>(region.start)) +
           ", end=" + Hex(static_cast<std::uint32_t>(region.end)) + ", kind='" +
           Underscored(RegionKindName(region.kind)) + "', evidence='" +
           EvidenceText(region.evidence, object.base) + "')";
  });
}

PyObject* RegionCompare(PyObject* self, PyObject* other, int operation) {
  return CompareItems<RegionObject>(self, other, operation, [](const RegionObject& object) {
    const Region& r = object.region;
    // The base takes part, as the evidence's text is made with it: equal regions of two maps with
    // different bases compare as different.
    return std::tuple(r.start, r.end, r.kind, r.evidence.kind, r.evidence.from, r.evidence.detail, r.entrySize,
                      r.tableBase, r.tableForm, object.base);
  });
}

const PyGetSetDef kRegionAttributes[] = {
    {"start", RegionStart, nullptr, "The offset of its first byte.", nullptr},
    {"end", RegionEnd, nullptr, "The offset past its last byte.", nullptr},
    {"kind", RegionKindAttribute, nullptr, "'code', 'string', 'fill', 'pointers', 'jump_table' or 'data'.", nullptr},
    {"evidence", RegionEvidence, nullptr, "What put it there, as a line of text: 'vector 1 (reset)', ...", nullptr},
    {"evidence_kind", RegionEvidenceKind, nullptr,
     "'entry', 'vector', 'table', 'linear', 'pointer', 'vector_table', 'table_read', 'reference', 'unreached' "
     "or 'stored'.",
     nullptr},
    {"evidence_from", RegionEvidenceFrom, nullptr,
     "The offset that the evidence names (the table, the pointer, the reading or the storing instruction), or None.",
     nullptr},
    {"evidence_detail", RegionEvidenceDetail, nullptr,
     "The entry or vector number ('table': the entry's, from 0), the count of a table's entries ('table_read'), "
     "how the pointer pass found the address ('pointer': 0 taken by an instruction, 1 a long in data), or the "
     "offset of the instruction that calls the address ('stored').",
     nullptr},
    {"entry_size", RegionEntrySize, nullptr, "Tables: the bytes of an entry (2, 4 or 6); other regions 1.", nullptr},
    {"table_base", RegionTableBase, nullptr, "A jump table of word offsets: the address they are added to.", nullptr},
    {"table_form", RegionTableForm, nullptr,
     "'none', 'word_offsets', 'branch_instructions' or 'long_addresses'.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// Label

const Label& LabelOf(PyObject* self) { return Cast<LabelObject>(self).label; }

// The name was stored with the item, so this needs no map.
PyObject* LabelName(PyObject* self, void*) { return AsciiText(Cast<LabelObject>(self).name.view()); }
PyObject* LabelKindAttribute(PyObject* self, void*) {
  return NameOf(TypesOf(self).labelKindNames, static_cast<std::uint8_t>(LabelOf(self).kind));
}
PyObject* LabelAddress(PyObject* self, void*) { return PyLong_FromUnsignedLong(LabelOf(self).address); }
PyObject* LabelOffset(PyObject* self, void*) { return Int(LabelOf(self).offset); }

PyObject* LabelRepr(PyObject* self) {
  return Repr([self] {
    const Label& label = LabelOf(self);
    return "Label(address=" + Hex(label.address) + ", name='" + std::string(Cast<LabelObject>(self).name.view()) +
           "', kind='" +
           kLabelKindNames[static_cast<std::size_t>(label.kind)] + "')";
  });
}

PyObject* LabelCompare(PyObject* self, PyObject* other, int operation) {
  return CompareItems<LabelObject>(self, other, operation, [](const LabelObject& object) {
    // The names are compared by their characters, so labels from two maps are equal when all four
    // fields agree.
    return std::tuple(object.label.address, object.label.offset, object.label.kind, object.name.view());
  });
}

const PyGetSetDef kLabelAttributes[] = {
    {"name", LabelName, nullptr, "'sub_000412', 'loc_0003F0', 'tbl_', 'str_', 'dat_', 'entry_', 'vec_reset', ...",
     nullptr},
    {"kind", LabelKindAttribute, nullptr, "'vector', 'entry', 'call', 'jump', 'table', 'string' or 'data'.", nullptr},
    {"address", LabelAddress, nullptr, "The address it names (base + offset).", nullptr},
    {"offset", LabelOffset, nullptr, "Its offset in the data.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// Xref

const Reference& ReferenceOf(PyObject* self) { return Cast<XrefObject>(self).reference; }

PyObject* XrefSource(PyObject* self, void*) { return Int(ReferenceOf(self).from); }
// Returned as an unsigned address, while the source is an offset in the data. For a base other
// than 0 the two cannot be compared directly: with base 0x1000, source 0x20 stands at address
// 0x1020.
PyObject* XrefTarget(PyObject* self, void*) { return PyLong_FromUnsignedLong(ReferenceOf(self).to); }
PyObject* XrefKind(PyObject* self, void*) {
  return NameOf(TypesOf(self).referenceKindNames, static_cast<std::uint8_t>(ReferenceOf(self).kind));
}

PyObject* XrefRepr(PyObject* self) {
  return Repr([self] {
    const Reference& reference = ReferenceOf(self);
    return "Xref(source=" + Hex(static_cast<std::uint32_t>(reference.from)) + ", target=" + Hex(reference.to) +
           ", kind='" + kReferenceKindNames[static_cast<std::size_t>(reference.kind)] + "')";
  });
}

PyObject* XrefCompare(PyObject* self, PyObject* other, int operation) {
  return CompareItems<XrefObject>(self, other, operation, [](const XrefObject& object) {
    // Two Xrefs with the same source and target but different kinds stay different.
    return std::tuple(object.reference.from, object.reference.to, object.reference.kind);
  });
}

const PyGetSetDef kXrefAttributes[] = {
    {"source", XrefSource, nullptr, "The offset of the instruction, table entry or vector that refers.", nullptr},
    {"target", XrefTarget, nullptr, "The address it refers to (perhaps outside the data).", nullptr},
    {"kind", XrefKind, nullptr,
     "'call', 'branch', 'jump', 'table', 'read', 'address_taken' or 'vector'.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// Conflict

const Conflict& ConflictOf(PyObject* self) { return Cast<ConflictObject>(self).conflict; }

PyObject* ConflictOffset(PyObject* self, void*) { return Int(ConflictOf(self).offset); }
PyObject* ConflictSource(PyObject* self, void*) { return OffsetOrNone(ConflictOf(self).from); }
PyObject* ConflictKindAttribute(PyObject* self, void*) {
  return NameOf(TypesOf(self).conflictKindNames, static_cast<std::uint8_t>(ConflictOf(self).kind));
}

PyObject* ConflictRepr(PyObject* self) {
  return Repr([self] {
    const Conflict& conflict = ConflictOf(self);
    // A conflict without a source has a negative from. It is tested before the cast, which would
    // show -1 as 0xFFFFFFFF.
    const std::string source = conflict.from < 0 ? "None" : Hex(static_cast<std::uint32_t>(conflict.from));
    return "Conflict(offset=" + Hex(static_cast<std::uint32_t>(conflict.offset)) + ", source=" + source +
           ", kind='" + kConflictKindNames[static_cast<std::size_t>(conflict.kind)] + "')";
  });
}

PyObject* ConflictCompare(PyObject* self, PyObject* other, int operation) {
  return CompareItems<ConflictObject>(self, other, operation, [](const ConflictObject& object) {
    return std::tuple(object.conflict.offset, object.conflict.from, object.conflict.kind);
  });
}

const PyGetSetDef kConflictAttributes[] = {
    {"offset", ConflictOffset, nullptr, "Where the path went.", nullptr},
    {"source", ConflictSource, nullptr, "The offset whose flow led there, or None.", nullptr},
    {"kind", ConflictKindAttribute, nullptr,
     "'into_instruction', 'invalid_word', 'into_data', 'odd_target' or 'table_cut'.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// TypedValue

const TypedValue& TypedValueOf(PyObject* self) { return Cast<TypedValueObject>(self).value; }

PyObject* TypedValueAt(PyObject* self, void*) { return Int(TypedValueOf(self).at); }
PyObject* TypedValueInstruction(PyObject* self, void*) { return OffsetOrNone(TypedValueOf(self).instruction); }
PyObject* TypedValueOperand(PyObject* self, void*) { return Int(TypedValueOf(self).operand); }
PyObject* TypedValueSize(PyObject* self, void*) { return Int(TypedValueOf(self).size); }
PyObject* TypedValueType(PyObject* self, void*) {
  return NameOf(TypesOf(self).valueTypeNames, static_cast<std::uint8_t>(TypedValueOf(self).type));
}
// The sentence for people, from the library; the getter below returns the short name of the same
// evidence for programs to compare.
PyObject* TypedValueEvidence(PyObject* self, void*) {
  return AsciiText(ValueEvidenceText(TypedValueOf(self).evidence));
}
PyObject* TypedValueEvidenceKind(PyObject* self, void*) {
  return NameOf(TypesOf(self).valueEvidenceNames, static_cast<std::uint8_t>(TypedValueOf(self).evidence));
}
// Both the instruction and the evidence's offset may be missing, so both go through OffsetOrNone;
// the value's own place always is an offset.
PyObject* TypedValueEvidenceFrom(PyObject* self, void*) { return OffsetOrNone(TypedValueOf(self).from); }
PyObject* TypedValueEvidenceDetail(PyObject* self, void*) { return Int(TypedValueOf(self).detail); }
PyObject* TypedValueValue(PyObject* self, void*) { return PyLong_FromUnsignedLong(TypedValueOf(self).value); }
PyObject* TypedValueLabel(PyObject* self, void*) { return PyLong_FromUnsignedLong(TypedValueOf(self).label); }

PyObject* TypedValueRepr(PyObject* self) {
  return Repr([self] {
    const TypedValue& value = TypedValueOf(self);
    return "TypedValue(at=" + Hex(static_cast<std::uint32_t>(value.at)) + ", value=" + Hex(value.value) +
           ", type='" + kValueTypeNames[static_cast<std::size_t>(value.type)] + "', evidence_kind='" +
           kValueEvidenceNames[static_cast<std::size_t>(value.evidence)] + "')";
  });
}

PyObject* TypedValueCompare(PyObject* self, PyObject* other, int operation) {
  return CompareItems<TypedValueObject>(self, other, operation, [](const TypedValueObject& object) {
    const TypedValue& v = object.value;
    // All ten fields take part, the evidence as well, so a value found again for another reason
    // counts as a changed one.
    return std::tuple(v.at, v.instruction, v.operand, v.size, v.type, v.evidence, v.value, v.label, v.from,
                      v.detail);
  });
}

const PyGetSetDef kTypedValueAttributes[] = {
    {"at", TypedValueAt, nullptr, "The offset of the value's first byte in the data.", nullptr},
    {"instruction", TypedValueInstruction, nullptr,
     "The offset of the instruction that holds it, or None for a long in data.", nullptr},
    {"operand", TypedValueOperand, nullptr, "The operand that holds it (0: the first); 0 in data.", nullptr},
    {"size", TypedValueSize, nullptr, "Its bytes: 4, or 2 for an absolute short.", nullptr},
    {"type", TypedValueType, nullptr,
     "'address' (written as a label or a name of the platform's memory), 'number' (written as it is) or "
     "'ambiguous' (undecided: written as a number, and listed).",
     nullptr},
    {"value", TypedValueValue, nullptr, "The value as the processor uses it (an absolute short sign-extended).",
     nullptr},
    {"label", TypedValueLabel, nullptr,
     "An address inside the data: the address of the label that names it (value - label is the offset from "
     "it); else 0.",
     nullptr},
    {"evidence", TypedValueEvidence, nullptr,
     "Why the value has its type, as a line of text: 'the target of an absolute jump or call', ...", nullptr},
    {"evidence_kind", TypedValueEvidenceKind, nullptr,
     "'flow_target', 'memory_operand', 'address_loaded', 'dereferenced', 'pointer_compared', 'points_at_start', "
     "'table_entry', 'in_record', 'in_object', 'platform_memory' (addresses); 'arithmetic', 'port_data', 'fixed_place', "
     "'no_memory' (numbers); 'no_start', 'round_number' or 'alone' (ambiguous).",
     nullptr},
    {"evidence_from", TypedValueEvidenceFrom, nullptr,
     "The offset of the instruction that the evidence names (the one that reads through the register, "
     "compares or computes with it), or None.",
     nullptr},
    {"evidence_detail", TypedValueEvidenceDetail, nullptr,
     "'in_record': the distance in bytes between the longs of the record; else 0.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// A new item object holding a copy of `item`.
template <typename Object, typename Item>
PyObject* NewItem(const py::object& type, const ObjectHead& head, const Item& item, Item Object::*field) {
  // `field` says which member of the new object takes the copy, so one function serves all the
  // item types. It fills nothing but the head and that member: NewRegion and CodeMapLabels have to
  // complete theirs.
  Object* object = NewObject<Object>(type, head.owner, *head.types);
  if (object == nullptr) return nullptr;
  new (&(object->*field)) Item(item);
  return &object->head.base;
}

PyObject* NewRegion(const CodeMapObject& map, const Region& region) {
  PyObject* made = NewItem(map.head.types->region, map.head, region, &RegionObject::region);
  // The region itself does not know the map's base. It is added here, before anyone can ask the
  // object for its evidence text.
  if (made != nullptr) Cast<RegionObject>(made).base = map.map.base;
  return made;
}

// MapSequence

const CodeMapObject& MapOf(const MapSequenceObject& sequence) { return Cast<CodeMapObject>(sequence.map); }

Py_ssize_t MapSequenceLength(PyObject* self) {
  const MapSequenceObject& sequence = Cast<MapSequenceObject>(self);
  const CodeMap& map = MapOf(sequence).map;
  // The switch has no default, so a list added to MapList shows up here and in MapSequenceItem as
  // an unhandled case on compilers that warn about it.
  switch (sequence.list) {
    case MapList::Regions: return static_cast<Py_ssize_t>(map.regions.size());
    case MapList::Instructions: return static_cast<Py_ssize_t>(map.instructions.size());
    case MapList::References: return static_cast<Py_ssize_t>(map.references.size());
    case MapList::Conflicts: return static_cast<Py_ssize_t>(map.conflicts.size());
    case MapList::Values: return static_cast<Py_ssize_t>(map.values.size());
  }
  return 0;
}

PyObject* MapSequenceItem(PyObject* self, Py_ssize_t index) {
  const MapSequenceObject& sequence = Cast<MapSequenceObject>(self);
  // An index counted from the end has been converted before it arrives here. The IndexError is
  // also what ends a loop over the sequence, because the iterator of MapSequenceIterate reads
  // items until it gets one.
  if (index < 0 || index >= MapSequenceLength(self)) {
    PyErr_SetString(PyExc_IndexError, "index out of range");
    return nullptr;
  }
  const CodeMapObject& map = MapOf(sequence);
  const ModuleTypes& types = *map.head.types;
  const auto at = static_cast<std::size_t>(index);
  // Each read makes a new object, so `regions[0] is regions[0]` is false while == is true.
  // Instructions give plain ints, the offsets.
  switch (sequence.list) {
    case MapList::Regions: return NewRegion(map, map.map.regions[at]);
    case MapList::Instructions: return Int(map.map.instructions[at]);
    case MapList::References: return NewItem(types.xref, map.head, map.map.references[at], &XrefObject::reference);
    case MapList::Conflicts: return NewItem(types.conflict, map.head, map.map.conflicts[at], &ConflictObject::conflict);
    case MapList::Values: return NewItem(types.typedValue, map.head, map.map.values[at], &TypedValueObject::value);
  }
  return nullptr;
}

// An index from the end for a negative one, a list for a slice.
PyObject* MapSequenceSubscript(PyObject* self, PyObject* key) {
  if (PySlice_Check(key)) {
    Py_ssize_t start = 0;
    Py_ssize_t stop = 0;
    Py_ssize_t step = 0;
    if (PySlice_Unpack(key, &start, &stop, &step) < 0) return nullptr;
    // Cuts the bounds to the length and returns the number of items. For five items, `[::-2]`
    // gives start 4, step -2 and a count of 3, so the loop reads 4, 2 and 0.
    const Py_ssize_t count = PySlice_AdjustIndices(MapSequenceLength(self), &start, &stop, step);
    PyObject* list = PyList_New(count);
    if (list == nullptr) return nullptr;
    // Counting by k and not by comparing the index with stop serves both directions of a slice.
    for (Py_ssize_t k = 0, index = start; k < count; ++k, index += step) {
      PyObject* item = MapSequenceItem(self, index);
      if (item == nullptr) {
        Py_DECREF(list);
        return nullptr;
      }
      // The list takes over the item's reference. Its slots not yet filled are null, so the
      // release on failure above is valid at each point.
      PyList_SET_ITEM(list, k, item);
    }
    return list;
  }
  // Accepts whatever Python accepts as an index. An int too large for the platform's size type
  // becomes an IndexError.
  Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
  if (index == -1 && PyErr_Occurred()) return nullptr;
  // With three items -1 becomes 2 and reads the last one, while -5 becomes -2 and is refused by
  // MapSequenceItem.
  if (index < 0) index += MapSequenceLength(self);
  return MapSequenceItem(self, index);
}

// The instruction starts by binary search; the other lists by equality.
int MapSequenceContains(PyObject* self, PyObject* value) {
  const MapSequenceObject& sequence = Cast<MapSequenceObject>(self);
  if (sequence.list == MapList::Instructions) {
    // Something that is not an int cannot be an offset, so the answer is False and not a
    // TypeError, as for a list.
    if (!PyLong_Check(value)) return 0;
    int overflow = 0;
    const long long offset = PyLong_AsLongLongAndOverflow(value, &overflow);
    // Numbers outside 32 bits are answered before the cast, which would fold them onto another
    // offset: 2^32 + 16 would be looked up as 16.
    if (overflow != 0 || offset < std::numeric_limits<std::int32_t>::min() || offset > kLargestOffset) return 0;
    return MapOf(sequence).map.IsInstructionStart(static_cast<std::int32_t>(offset)) ? 1 : 0;
  }
  const Py_ssize_t count = MapSequenceLength(self);
  for (Py_ssize_t k = 0; k < count; ++k) {
    PyObject* item = MapSequenceItem(self, k);
    if (item == nullptr) return -1;
    const int same = PyObject_RichCompareBool(item, value, Py_EQ);
    Py_DECREF(item);
    // The comparison gives 1 for equal and -1 for an error with its exception set. Both end the
    // search, and both are what the interpreter expects from this function.
    if (same != 0) return same;
  }
  return 0;
}

// The interpreter's general sequence iterator, which holds the sequence and asks for the items 0,
// 1, 2 and on.
PyObject* MapSequenceIterate(PyObject* self) { return PySeqIter_New(self); }

PyObject* MapSequenceRepr(PyObject* self) {
  // In the order of MapList, and with the names of the CodeMap attributes: the list References is
  // called xrefs in Python.
  static constexpr std::array<const char*, 5> kListNames = {"regions", "instructions", "xrefs", "conflicts", "values"};
  return Repr([self] {
    return std::string("<varodine.MapSequence of ") + std::to_string(MapSequenceLength(self)) + " " +
           kListNames[static_cast<std::size_t>(Cast<MapSequenceObject>(self).list)] + ">";
  });
}

// The places are fixed by the interpreter's structure: length, item and contains are filled, and
// the nulls leave out joining, repeating and assigning, which makes the sequence read-only.
PySequenceMethods kMapSequenceMethods = {
    MapSequenceLength, nullptr, nullptr, MapSequenceItem, nullptr, nullptr, nullptr, MapSequenceContains,
    nullptr,           nullptr};
// Square brackets go through this table first, which is why negative indexes and slices are
// handled in MapSequenceSubscript. The null at the end is item assignment.
PyMappingMethods kMapSequenceMapping = {MapSequenceLength, MapSequenceSubscript, nullptr};

// CodeMap

CodeMapObject& CodeMapOf(PyObject* self) { return Cast<CodeMapObject>(self); }

PyObject* NewMapSequence(PyObject* self, MapList list) {
  const CodeMapObject& map = CodeMapOf(self);
  MapSequenceObject* sequence = NewObject<MapSequenceObject>(map.head.types->mapSequence, map.head.owner,
                                                             *map.head.types);
  if (sequence == nullptr) return nullptr;
  // The sequence owns a reference to its map, which its destructor gives back.
  Py_INCREF(self);
  sequence->map = self;
  sequence->list = list;
  return &sequence->head.base;
}

// Each read of a list attribute makes a new, small MapSequence over the same vector; no items are
// copied until they are read.
PyObject* CodeMapRegions(PyObject* self, void*) { return NewMapSequence(self, MapList::Regions); }
PyObject* CodeMapInstructions(PyObject* self, void*) { return NewMapSequence(self, MapList::Instructions); }
PyObject* CodeMapXrefs(PyObject* self, void*) { return NewMapSequence(self, MapList::References); }
PyObject* CodeMapConflicts(PyObject* self, void*) { return NewMapSequence(self, MapList::Conflicts); }
PyObject* CodeMapValues(PyObject* self, void*) { return NewMapSequence(self, MapList::Values); }
PyObject* CodeMapBase(PyObject* self, void*) { return PyLong_FromUnsignedLong(CodeMapOf(self).map.base); }
PyObject* CodeMapSize(PyObject* self, void*) { return Int(CodeMapOf(self).map.imageSize); }
PyObject* CodeMapVectorTable(PyObject* self, void*) {
  return AsciiText(VectorTableUseText(CodeMapOf(self).map.vectorTable));
}
PyObject* CodeMapPlatform(PyObject* self, void*) {
  const CodeMapObject& map = CodeMapOf(self);
  return NameOf(map.head.types->platformNames, static_cast<std::uint8_t>(map.map.platform));
}

// The dict from address to Label, made on the first read and kept.
PyObject* CodeMapLabels(PyObject* self, void*) {
  CodeMapObject& map = CodeMapOf(self);
  if (map.labels == nullptr) {
    // The dict is filled in a local variable and stored in the map once it is complete. A failure
    // on the way leaves labels null, so that a later read starts afresh instead of finding part of
    // the labels.
    PyObject* labels = PyDict_New();
    if (labels == nullptr) return nullptr;
    for (const Label& label : map.map.labels) {
      PyObject* address = PyLong_FromUnsignedLong(label.address);
      // The Labels hold the capsule and not the map, so the map, its dict and the Labels form no
      // reference cycle. The types do not take part in garbage collection, and such a cycle would
      // never be freed.
      PyObject* item = address == nullptr ? nullptr : NewItem(map.head.types->label, map.head, label, &LabelObject::label);
      // NewItem has filled the label alone. The name is constructed at once, before the item can
      // be released, since Deallocate destroys both.
      if (item != nullptr) new (&Cast<LabelObject>(item).name) LabelText(map.map.LabelName(label));
      // One path for the three possible failures: each of them ends with stored at -1 and its
      // exception set. The dict takes its own references, so those made here are given back in
      // either case.
      const int stored = item == nullptr ? -1 : PyDict_SetItem(labels, address, item);
      Py_XDECREF(address);
      Py_XDECREF(item);
      if (stored < 0) {
        Py_DECREF(labels);
        return nullptr;
      }
    }
    map.labels = labels;
  }
  // The getter must return a new reference; the map keeps its own. Each read gives the same dict.
  Py_INCREF(map.labels);
  return map.labels;
}

// The offset argument of kind_at and region_at, or -1 with IndexError set.
std::int64_t OffsetArgument(PyObject* self, PyObject* argument) {
  const long long offset = PyLong_AsLongLong(argument);
  // -1 is both the sign of a failed conversion and a number a caller may pass. Without an
  // exception set it is the latter, and the range check below refuses it.
  if (offset == -1 && PyErr_Occurred()) return -1;
  const std::int32_t size = CodeMapOf(self).map.imageSize;
  if (offset < 0 || offset >= size) {
    PyErr_Format(PyExc_IndexError, "offset %lld is outside the data (%d bytes)", offset, static_cast<int>(size));
    return -1;
  }
  return offset;
}

PyObject* CodeMapKindAt(PyObject* self, PyObject* argument) {
  const std::int64_t offset = OffsetArgument(self, argument);
  // A negative result means that the exception is already set, so it just has to be passed on. A
  // valid offset lies within the map's size and fits 32 bits.
  if (offset < 0) return nullptr;
  const CodeMapObject& map = CodeMapOf(self);
  return NameOf(map.head.types->regionKindNames,
                static_cast<std::uint8_t>(map.map.KindAt(static_cast<std::int32_t>(offset))));
}

PyObject* CodeMapRegionAt(PyObject* self, PyObject* argument) {
  const std::int64_t offset = OffsetArgument(self, argument);
  if (offset < 0) return nullptr;
  const CodeMapObject& map = CodeMapOf(self);
  const Region* region = map.map.RegionAt(static_cast<std::int32_t>(offset));
  // Guards the dereference below, for a map that finds no region for an offset inside the data.
  if (region == nullptr) {
    PyErr_SetString(PyExc_IndexError, "no region holds the offset");
    return nullptr;
  }
  return NewRegion(map, *region);
}

// The index of the first value at `offset` or after; any int is an offset.
PyObject* CodeMapValuesFrom(PyObject* self, PyObject* argument) {
  constexpr long long kLowest = std::numeric_limits<std::int32_t>::min();
  int overflow = 0;
  long long offset = PyLong_AsLongLongAndOverflow(argument, &overflow);
  // An int too large for 64 bits also gives -1, but sets overflow and no exception, so it goes on
  // to the next line. What stops here is an argument that is not an int.
  if (offset == -1 && PyErr_Occurred()) return nullptr;
  // Offsets beyond 32 bits are moved to the nearest limit, so 10^30 asks for the end of the values
  // and -10^30 for the first one. No position is an error in this search.
  if (overflow != 0) offset = overflow > 0 ? kLargestOffset : kLowest;
  const CodeMap& map = CodeMapOf(self).map;
  // The distance from the beginning turns the iterator into an index. When no value follows the
  // offset, the result is the count of values, which can still serve as the end of a slice.
  return Int(map.ValuesFrom(static_cast<std::int32_t>(std::clamp<long long>(offset, kLowest, kLargestOffset))) -
             map.values.begin());
}

PyObject* CodeMapRepr(PyObject* self) {
  return Repr([self] {
    const CodeMap& map = CodeMapOf(self).map;
    return "CodeMap(size=" + std::to_string(map.imageSize) + ", base=" + Hex(map.base) +
           ", regions=" + std::to_string(map.regions.size()) +
           ", instructions=" + std::to_string(map.instructions.size()) +
           ", labels=" + std::to_string(map.labels.size()) + ")";
  });
}

const PyGetSetDef kCodeMapAttributes[] = {
    {"regions", CodeMapRegions, nullptr,
     "The Regions in data order, covering the data without gaps (a sequence; each item made when read).", nullptr},
    {"instructions", CodeMapInstructions, nullptr,
     "The offsets of the instructions called code, ascending (a sequence; `in` searches it).", nullptr},
    {"labels", CodeMapLabels, nullptr, "A dict from address to Label, in ascending address order.", nullptr},
    {"xrefs", CodeMapXrefs, nullptr, "The Xrefs, ascending by target, then by source (a sequence).", nullptr},
    {"conflicts", CodeMapConflicts, nullptr, "The Conflicts: paths not followed, ascending by offset.", nullptr},
    {"values", CodeMapValues, nullptr,
     "The TypedValues: the long immediates and absolute operands of the code and the longs in data that point "
     "into the data or at the platform's memory, ascending by `at` (a sequence).",
     nullptr},
    {"platform", CodeMapPlatform, nullptr, "The platform taken: 'flat' or 'mega_drive'.", nullptr},
    {"vector_table", CodeMapVectorTable, nullptr,
     "Whether the data's start was taken as a vector table, and if not, why.", nullptr},
    {"base", CodeMapBase, nullptr, "The address of the data's first byte.", nullptr},
    {"size", CodeMapSize, nullptr, "The length of the data.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// METH_O hands the single positional argument straight to the function, without a tuple around it.
// The row of nulls ends the table.
const PyMethodDef kCodeMapMethods[] = {
    {"kind_at", CodeMapKindAt, METH_O,
     "kind_at(offset) -> str: the kind of the region that holds `offset`; IndexError outside the data."},
    {"region_at", CodeMapRegionAt, METH_O,
     "region_at(offset) -> Region: the region that holds `offset`; IndexError outside the data."},
    {"values_from", CodeMapValuesFrom, METH_O,
     "values_from(offset) -> int: the index in `values` of the first value whose bytes start at `offset` or "
     "after, or the count of values when none does."},
    {nullptr, nullptr, 0, nullptr}};

// The platform of its name: "detect", "flat" or "mega_drive".
Platform PlatformOf(const std::string& name) {
  // Compares with the library's own names, so the accepted words follow the enumeration. The
  // message below names them as text and must be changed with it.
  for (std::size_t k = 0; k < kPlatforms; ++k) {
    const auto platform = static_cast<Platform>(k);
    if (Underscored(PlatformName(platform)) == name) return platform;
  }
  throw py::value_error("platform must be 'detect', 'flat' or 'mega_drive', not '" + name + "'");
}

// The map's options of the module's arguments. `linear` is a bool (the whole
// data) or a (start, end) pair of offsets (an end of 0: the data's end).
MapOptions MapOptionsOf(std::int64_t base, const py::object& entries, bool vectors, bool pointerScan,
                        const py::object& linear, Platform platform) {
  MapOptions options;
  options.base = BaseAddress(base);
  // Any iterable of ints will do. Each number is checked in 64 bits before it is narrowed, and
  // overflow covers ints that do not even fit those.
  for (const py::handle entry : py::iter(entries)) {
    if (!PyLong_Check(entry.ptr())) throw py::type_error("entries must be ints");
    int overflow = 0;
    const long long address = PyLong_AsLongLongAndOverflow(entry.ptr(), &overflow);
    if (overflow != 0 || address < 0 || address > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
      throw py::value_error("entries must be addresses from 0 to 0xFFFFFFFF");
    }
    options.entries.push_back(static_cast<std::uint32_t>(address));
  }
  options.vectors = vectors;
  options.pointerScan = pointerScan;
  options.platform = platform;
  // True and False are recognised by their type before a pair is tried; 0 or 1 as a plain int is
  // therefore refused with the TypeError below.
  if (PyBool_Check(linear.ptr())) {
    options.linear = linear.ptr() == Py_True;
  } else {
    std::pair<std::int64_t, std::int64_t> range;
    try {
      range = py::cast<std::pair<std::int64_t, std::int64_t>>(linear);
    } catch (const py::cast_error&) {
      throw py::type_error("linear must be True, False or a (start, end) pair of offsets");
    }
    // Checked here so that the casts to 32 bits below lose nothing. Whether the range fits the
    // data is left to the map, which answers with a status: the data has not been opened yet.
    if (range.first < 0 || range.first > kLargestOffset || range.second < 0 || range.second > kLargestOffset) {
      throw py::value_error("linear must be True, False or a (start, end) pair of offsets from 0 to 2147483647");
    }
    // A pair always switches the linear pass on, even (0, 0), which means the whole data because
    // an end of 0 stands for the data's end.
    options.linear = true;
    options.linearStart = static_cast<std::int32_t>(range.first);
    options.linearEnd = static_cast<std::int32_t>(range.second);
  }
  return options;
}

// Reads the files of one hints keyword into `hints`: None (none), a str (a
// file's text, named `keyword` in messages), an os.PathLike (the file at that
// path, named by its name without folders) or a list of those, in order.
// ValueError with the message of a hints error; OSError as Python raises it
// for a file that cannot be read.
void ReadHintsArgument(const py::object& argument, const char* keyword, HintSource source, Hints& hints) {
  if (argument.is_none()) return;
  const py::object pathLike = py::module_::import("os").attr("PathLike");
  const auto readOne = [&](const py::handle item) {
    std::string text;
    std::string name;
    // A str is always the text itself and never a path, so a file has to be given as a
    // pathlib.Path or another os.PathLike. In messages the text goes by the keyword, having no
    // file name.
    if (PyUnicode_Check(item.ptr())) {
      text = py::cast<std::string>(item);
      name = keyword;
    } else {
      const int isPath = PyObject_IsInstance(item.ptr(), pathLike.ptr());
      if (isPath < 0) throw py::error_already_set();
      if (isPath == 0) throw py::type_error(std::string(keyword) + " must be None, a str, a path or a list of them");
      const py::object path = py::module_::import("pathlib").attr("Path")(item);
      name = py::cast<std::string>(path.attr("name"));
      // The file is read as bytes and passed on undecoded, so Python raises no decoding error;
      // what the bytes mean is up to ReadHints. An OSError of the reading passes through
      // unchanged.
      text = py::cast<std::string>(py::bytes(path.attr("read_bytes")()));
    }
    // Adds to the same Hints at each call, so the order of the files is the order in which they
    // are taken up. The first file with an error ends the reading.
    const HintsError error = ReadHints(text, name, source, hints);
    if (!error.ok()) throw py::value_error(error.message);
  };
  // Lists are unpacked one level deep: a tuple, or a list within the list, reaches readOne and
  // gets its TypeError.
  if (PyList_Check(argument.ptr())) {
    for (const py::handle item : argument) readOne(item);
  } else {
    readOne(argument);
  }
}

// The hints of the keywords hints=, symbols= and executed=, read in that order.
Hints HintsOf(const py::object& hintFiles, const py::object& symbols, const py::object& executed) {
  Hints hints;
  // All three keywords fill one Hints; the source passed with each tells ReadHints which form of
  // file it has before it.
  ReadHintsArgument(hintFiles, "hints", HintSource::Hints, hints);
  ReadHintsArgument(symbols, "symbols", HintSource::Symbols, hints);
  ReadHintsArgument(executed, "executed", HintSource::Executed, hints);
  return hints;
}

// ValueError with the library's text for options that the map refuses; for
// hints that do not fit, the hints error's message.
void ThrowIfRefused(MapStatus status, std::int32_t failedEntry, const MapOptions& options, std::int64_t size,
                    const HintsError& hintsError) {
  if (status == MapStatus::Ok) return;
  // The hints error already names the place in its message, so it replaces the general text. With
  // an empty message the status text below is used.
  if (status == MapStatus::HintsRefused && !hintsError.message.empty()) throw py::value_error(hintsError.message);
  std::string text(MapStatusText(status));
  // The index is checked against the list before it is used, since a map that failed for another
  // reason need not name an entry.
  if ((status == MapStatus::EntryOutsideImage || status == MapStatus::EntryOdd) && failedEntry >= 0 &&
      static_cast<std::size_t>(failedEntry) < options.entries.size()) {
    // For entries [0x200, 0x9000] on 0x8000 bytes at base 0 this adds ": entries[1] = 0x9000, the
    // data is 0x0 to 0x8000 (end excluded)". An odd entry gets the first part alone, as the data's
    // bounds do not matter to it.
    text += ": entries[" + std::to_string(failedEntry) + "] = " +
            Hex(options.entries[static_cast<std::size_t>(failedEntry)]);
    if (status == MapStatus::EntryOutsideImage) {
      text += ", the data is " + Hex(options.base) + " to " + Hex(options.base + static_cast<std::uint32_t>(size)) +
              " (end excluded)";
    }
  } else if (status == MapStatus::RangeOutsideImage) {
    // For example ": 256 to 5000 in 4096 bytes", in decimal, as the pair was most likely given.
    text += ": " + std::to_string(options.linearStart) + " to " + std::to_string(options.linearEnd) + " in " +
            std::to_string(size) + " bytes";
  }
  throw py::value_error(text);
}

py::object MapCodeObject(const ModuleTypes& types, PyObject* owner, const py::object& data, std::int64_t base,
                         const py::object& entries, bool vectors, bool pointerScan, const py::object& linear,
                         const std::string& platform, const py::object& hints, const py::object& symbols,
                         const py::object& executed) {
  // All Python objects among the arguments are turned into C++ values here, while the interpreter
  // lock is held. The mapping below must not touch any of them.
  MapOptions options = MapOptionsOf(base, entries, vectors, pointerScan, linear, PlatformOf(platform));
  options.hints = HintsOf(hints, symbols, executed);
  CodeMap map;
  {
    // The order of these two lines matters: they are destroyed in reverse, so the lock is taken
    // back before the buffer is released, which needs it. This also holds when MapCode throws.
    const ByteBuffer buffer(data);
    const py::gil_scoped_release unlocked;
    map = MapCode(buffer.Bytes(), options);
  }
  // Checked before an object is made, so Python never sees a CodeMap of a refused map.
  ThrowIfRefused(map.status, map.failedEntry, options, map.imageSize, map.hintsError);
  CodeMapObject* object = NewObject<CodeMapObject>(types.codeMap, owner, types);
  if (object == nullptr) throw py::error_already_set();
  // The result is moved, not copied, into the object. The buffer has been released by now, so a
  // CodeMap does not keep the data alive.
  new (&object->map) CodeMap(std::move(map));
  // The memory is not cleared by NewObject, so the null that CodeMapLabels and the destructor test
  // for has to be written here.
  object->labels = nullptr;
  return py::reinterpret_steal<py::object>(&object->head.base);
}

py::str SourceObject(const py::object& data, std::int64_t base, const py::object& entries, bool vectors,
                     bool pointerScan, const py::object& linear, const std::string& platform,
                     const std::string& inputName, const py::object& hints, const py::object& symbols,
                     const py::object& executed) {
  SourceOptions options;
  options.map = MapOptionsOf(base, entries, vectors, pointerScan, linear, PlatformOf(platform));
  options.map.hints = HintsOf(hints, symbols, executed);
  options.inputName = inputName;
  SourceResult result;
  std::string source;
  std::int64_t size = 0;
  {
    const ByteBuffer buffer(data);
    // Read while the lock is held and kept outside the block, because the message for a refused
    // map needs it after the buffer is gone.
    size = buffer.Length();
    const py::gil_scoped_release unlocked;
    source = SourceText(buffer.Bytes(), options, &result);
  }
  // The library reports a refusal through the result, not by an exception. The same function as
  // for map_code makes the error, so both calls give the same messages.
  if (result.status == SourceStatus::MapRefused) {
    ThrowIfRefused(result.mapStatus, result.failedEntry, options.map, size, result.hintsError);
  }
  // The input name, for one, may hold characters beyond ASCII, so AsciiText will not do. Bytes
  // that are not UTF-8 raise UnicodeDecodeError.
  PyObject* text = PyUnicode_DecodeUTF8(source.data(), static_cast<Py_ssize_t>(source.size()), "strict");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// Making the types

// What a type of the module has beside its name, layout and dealloc.
struct TypeMembers {
  // MakeModuleTypes fills these by position, with nullptr for what a type does not have. A new
  // member therefore belongs at the end, or the lists there shift.
  const char* doc = nullptr;
  const PyGetSetDef* attributes = nullptr;
  reprfunc repr = nullptr;
  getiterfunc iterate = nullptr;
  iternextfunc next = nullptr;
  const PyMethodDef* methods = nullptr;
  PySequenceMethods* sequence = nullptr;
  PyMappingMethods* mapping = nullptr;
  richcmpfunc compare = nullptr;
};

// The type of `Object`s, which Python code cannot instantiate: made once for
// the process and never freed, as the interpreter's own built-in types are,
// so that no object can outlive its type.
template <typename Object>
py::object MakeType(const char* name, const TypeMembers& members) {
  // There is one static type for each Object, filled by the first call; a later call with another
  // name or other members gets the first one. It must stay at its address, as each object points
  // to its type.
  static PyTypeObject type = [&] {
    PyTypeObject made{};
    made.ob_base.ob_base.ob_refcnt = 1;
    made.tp_name = name;
    made.tp_basicsize = static_cast<Py_ssize_t>(sizeof(Object));
    // Objects come from NewObject alone. One made by Python code would have neither an owner nor
    // constructed members, and the deallocator relies on both. Without the flag for base types,
    // Python classes cannot derive from it either.
    made.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    made.tp_doc = members.doc;
    made.tp_getset = const_cast<PyGetSetDef*>(members.attributes);
    made.tp_repr = members.repr;
    made.tp_iter = members.iterate;
    made.tp_iternext = members.next;
    made.tp_methods = const_cast<PyMethodDef*>(members.methods);
    made.tp_as_sequence = members.sequence;
    made.tp_as_mapping = members.mapping;
    // A type that compares but sets no hash is made unhashable by the interpreter. So Region,
    // Label, Xref, Conflict and TypedValue cannot be dict keys or set members, while the types
    // without a comparison are hashed by identity.
    made.tp_richcompare = members.compare;
    made.tp_dealloc = &Deallocate<Object>;
    return made;
  }();
  // Fills the slots left empty from the base type, tp_free among them, which Deallocate calls. For
  // a type that is already prepared the call does nothing, so loading the module again is no
  // problem.
  if (PyType_Ready(&type) < 0) throw py::error_already_set();
  // Borrowed, since the static type keeps its own first reference and must never fall to zero.
  return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&type));
}

py::object MakeIndexRegisterType() {
  // The order sets the positions in the tuple, which NewIndexRegister fills by number. The entry
  // of nulls ends the list, so three fields need four places.
  std::array<PyStructSequence_Field, 4> fields = {{
      {"address", "True for an address register aN, False for a data register dN."},
      {"reg", "The register number, 0 to 7."},
      {"size", "'w' (a sign-extended word) or 'l'."},
      {nullptr, nullptr},
  }};
  PyStructSequence_Desc description = {"varodine.IndexRegister", "The index register of an indexed operand.",
                                       fields.data(), 3};
  // Unlike the types of MakeType this one is created on the heap at each call, and the new
  // reference is handed to the ModuleTypes.
  PyTypeObject* type = PyStructSequence_NewType(&description);
  if (type == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(type));
}

ModuleTypes* MakeModuleTypes() {
  // Held by the unique_ptr until it is complete: if one of the steps below throws, what has been
  // made so far is released.
  auto types = std::make_unique<ModuleTypes>();
  types->instruction = MakeType<InstructionObject>(
      "varodine.Instruction",
      {"One instruction, as its listing line shows it and as data.", kInstructionAttributes, &InstructionRepr});
  types->operand = MakeType<OperandObject>(
      "varodine.Operand", {"One operand of an instruction and its numbers.", kOperandAttributes, &OperandReprObject});
  // The nulls leave out attributes and repr. PyObject_SelfIter makes the iterator its own
  // iterable, so a for loop can run over it directly, and a second loop goes on where the first
  // stopped.
  types->disassembly = MakeType<DisassemblyObject>(
      "varodine.Disassembly", {"An iterator over the instructions of a listing, holding its data's buffer.", nullptr,
                               nullptr, &PyObject_SelfIter, &DisassemblyNext});
  types->indexRegister = MakeIndexRegisterType();
  types->codeMap = MakeType<CodeMapObject>(
      "varodine.CodeMap", {"The code map of some data: which bytes are code, what the rest is, and why.",
                           kCodeMapAttributes, &CodeMapRepr, nullptr, nullptr, kCodeMapMethods});
  types->mapSequence = MakeType<MapSequenceObject>(
      "varodine.MapSequence",
      {"A read-only sequence over one list of a CodeMap; an item's object is made when it is read.", nullptr,
       &MapSequenceRepr, &MapSequenceIterate, nullptr, nullptr, &kMapSequenceMethods, &kMapSequenceMapping});
  types->region = MakeType<RegionObject>(
      "varodine.Region", {"A run of bytes of one kind, and the evidence that put it there.", kRegionAttributes,
                          &RegionRepr, nullptr, nullptr, nullptr, nullptr, nullptr, &RegionCompare});
  types->label = MakeType<LabelObject>("varodine.Label", {"A name for an address inside the data.", kLabelAttributes,
                                                          &LabelRepr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          &LabelCompare});
  types->xref = MakeType<XrefObject>(
      "varodine.Xref", {"A cross-reference: the instruction, table entry or vector at `source` refers to `target`.",
                        kXrefAttributes, &XrefRepr, nullptr, nullptr, nullptr, nullptr, nullptr, &XrefCompare});
  types->conflict = MakeType<ConflictObject>(
      "varodine.Conflict", {"A path that the map did not follow, and why.", kConflictAttributes, &ConflictRepr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, &ConflictCompare});
  types->typedValue = MakeType<TypedValueObject>(
      "varodine.TypedValue",
      {"A value of the code or the data that may be an address: whether it is one, a number or undecided, and why.",
       kTypedValueAttributes, &TypedValueRepr, nullptr, nullptr, nullptr, nullptr, nullptr, &TypedValueCompare});
  for (std::size_t k = 0; k < kOperandKindNames.size(); ++k) types->kindNames[k] = py::str(kOperandKindNames[k]);
  for (std::size_t k = 0; k < kFlowNames.size(); ++k) types->flowNames[k] = py::str(kFlowNames[k]);
  for (std::size_t k = 0; k < kRegionKinds; ++k) {
    // Made from the library's names, with no table here that could differ from them; the platforms
    // below are treated alike.
    types->regionKindNames[k] = py::str(Underscored(RegionKindName(static_cast<RegionKind>(k))));
  }
  for (std::size_t k = 0; k < kPlatforms; ++k) {
    types->platformNames[k] = py::str(Underscored(PlatformName(static_cast<Platform>(k))));
  }
  // Both arrays have the same size, because the ones in ModuleTypes are declared with the size of
  // the tables.
  auto makeNames = [](auto& names, const auto& texts) {
    for (std::size_t k = 0; k < texts.size(); ++k) names[k] = py::str(texts[k]);
  };
  makeNames(types->evidenceKindNames, kEvidenceKindNames);
  makeNames(types->tableFormNames, kTableFormNames);
  makeNames(types->labelKindNames, kLabelKindNames);
  makeNames(types->referenceKindNames, kReferenceKindNames);
  makeNames(types->conflictKindNames, kConflictKindNames);
  makeNames(types->valueTypeNames, kValueTypeNames);
  makeNames(types->valueEvidenceNames, kValueEvidenceNames);
  // From here on the caller owns the structure; DefineModule hands it to the capsule.
  return types.release();
}

// The program's listing; decoded without the interpreter lock, the buffer
// held all the while.
py::str Listing(const py::object& data, std::int64_t start, std::int64_t end) {
  const std::int32_t startOffset = StartOffset(start);
  const std::int32_t endOffset = EndOffset(end);
  // Declared outside the block of the released lock, so it is released after the lock has been
  // taken back.
  const ByteBuffer buffer(data);
  std::string listing;
  {
    const py::gil_scoped_release unlocked;
    listing = ListImage(buffer.Bytes(), startOffset, endOffset);
  }
  // The one copy of the finished listing, into a str of the same length. It needs the lock, and so
  // comes after the block.
  PyObject* text = AsciiText(listing);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

void DefineModule(py::module_& module) {
  module.doc() = "varodine: raw Motorola 68000 machine code to an assembly listing.";
  module.attr("__version__") = VARODINE_VERSION;

  ModuleTypes* types = MakeModuleTypes();
  // The capsule's destructor deletes the ModuleTypes when its last reference goes. The functions
  // below and each object hold such references, so this may happen long after the module itself is
  // gone.
  const py::capsule owner(types, [](void* made) { delete static_cast<ModuleTypes*>(made); });
  // The types are put into the module for isinstance checks and documentation. Calling one from
  // Python raises TypeError.
  module.attr("Instruction") = types->instruction;
  module.attr("Operand") = types->operand;
  module.attr("IndexRegister") = types->indexRegister;
  module.attr("Disassembly") = types->disassembly;
  module.attr("CodeMap") = types->codeMap;
  module.attr("MapSequence") = types->mapSequence;
  module.attr("Region") = types->region;
  module.attr("Label") = types->label;
  module.attr("Xref") = types->xref;
  module.attr("Conflict") = types->conflict;
  module.attr("TypedValue") = types->typedValue;

  module.def(
      "decode",
      [types, owner](const py::object& data, std::int64_t offset, std::int64_t base) {
        const std::uint32_t address = BaseAddress(base);
        const ByteBuffer buffer(data);
        // Compared in 64 bits, before the cast to an offset. In empty data even the default offset
        // 0 is outside: "offset 0 is outside the data (0 bytes)".
        if (offset < 0 || offset >= buffer.Length()) {
          throw py::index_error("offset " + std::to_string(offset) + " is outside the data (" +
                                std::to_string(buffer.Length()) + " bytes)");
        }
        PyObject* instruction =
            NewInstruction(*types, owner.ptr(), buffer.Bytes(), static_cast<std::int32_t>(offset), address);
        if (instruction == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::object>(instruction);
      },
      py::arg("data"), py::arg("offset") = 0, py::arg("base") = 0,
      "The Instruction at `offset` of `data` (any object with the buffer protocol, read in place), with\n"
      "pc-relative and branch addresses counted from `base`. IndexError for an offset outside the data.");
  module.def(
      "disassemble",
      [types, owner](const py::object& data, std::int64_t start, std::int64_t end, std::int64_t base) {
        return NewDisassembly(*types, owner.ptr(), data, start, end, base);
      },
      py::arg("data"), py::arg("start") = 0, py::arg("end") = 0, py::arg("base") = 0,
      "An iterator over the Instructions that the program lists from `start` to `end` (0 or less: no end):\n"
      "the instruction that reaches or passes `end` is the last. ValueError for a negative start.");
  // A plain function without a capture: it returns a str, so it needs none of the module's types.
  module.def("listing", &Listing, py::arg("data"), py::arg("start") = 0, py::arg("end") = 0,
             "The program's listing of `data` from `start` to `end`, as one str with '\\n' line ends.");
  module.def(
      "map_code",
      [types, owner](const py::object& data, std::int64_t base, const py::object& entries, bool vectors,
                     bool pointer_scan, const py::object& linear, const std::string& platform,
                     const py::object& hints, const py::object& symbols, const py::object& executed) {
        return MapCodeObject(*types, owner.ptr(), data, base, entries, vectors, pointer_scan, linear, platform,
                             hints, symbols, executed);
      },
      py::arg("data"), py::arg("base") = 0, py::arg("entries") = py::tuple(), py::arg("vectors") = true,
      py::arg("pointer_scan") = false, py::arg("linear") = false, py::arg("platform") = "detect",
      py::arg("hints") = py::none(), py::arg("symbols") = py::none(), py::arg("executed") = py::none(),
      "The CodeMap of `data` loaded at `base`: traced from the addresses in `entries` and, with `vectors`,\n"
      "from the exception vector table at its start; `pointer_scan` also takes code reached only through\n"
      "pointers (weaker evidence); `linear` takes the whole data (True) or a (start, end) pair of offsets\n"
      "as code, one instruction after another; `platform` ('detect', 'flat' or 'mega_drive') says what\n"
      "memory lies outside the data ('detect': a Mega Drive cartridge when 'SEGA' stands at 0x100).\n"
      "`hints`, `symbols` (nm's lines) and `executed` (code addresses run) are the user's word over the\n"
      "map's: each None, a str (a file's text), a path (the file) or a list of those, read in that order.\n"
      "ValueError for an entry outside the data or odd, a range outside it, a base outside 0 to\n"
      "0xFFFFFFFF, another platform or hints that cannot be read or do not fit (the message names the\n"
      "file and line); OSError for a file that cannot be read; mapped without the interpreter lock.");
  // Returns a str and so takes no owner either. Its keywords and defaults repeat those of
  // map_code, with input_name added, and have to be kept alike by hand.
  module.def("source", &SourceObject, py::arg("data"), py::arg("base") = 0, py::arg("entries") = py::tuple(),
             py::arg("vectors") = true, py::arg("pointer_scan") = false, py::arg("linear") = false,
             py::arg("platform") = "detect", py::arg("input_name") = "", py::arg("hints") = py::none(),
             py::arg("symbols") = py::none(), py::arg("executed") = py::none(),
             "The assembler source of `data` from its code map (the arguments as for map_code), a str with\n"
             "'\\n' line ends that GNU as in MRI mode assembles back to the same bytes; `input_name` is named\n"
             "in its header comment. ValueError and OSError as map_code; written without the interpreter lock.");
}

}  // namespace

}  // namespace varodine

// The name must be that of the extension's file, since Python looks for the start function
// PyInit_varodine in it. An exception thrown by DefineModule makes the import fail with an error.
PYBIND11_MODULE(varodine, module) { varodine::DefineModule(module); }
