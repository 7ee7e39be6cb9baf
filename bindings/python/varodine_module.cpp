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
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "varodine/instruction.h"
#include "varodine/varodine.h"

namespace py = pybind11;

namespace varodine {

namespace {

constexpr std::int64_t kLargestOffset = std::numeric_limits<std::int32_t>::max();

// A contiguous one-dimensional buffer of bytes exported by a Python object,
// held (and the object with it) for as long as this lives. An object without
// the buffer protocol raises TypeError, a buffer that is not contiguous
// BufferError, a buffer of wider items or of more dimensions ValueError.
class ByteBuffer {
 public:
  explicit ByteBuffer(py::handle object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_ND | PyBUF_FORMAT) != 0) throw py::error_already_set();
    if (view_.ndim != 1 || view_.itemsize != 1) {
      PyBuffer_Release(&view_);
      throw py::value_error("data must be a one-dimensional buffer of bytes");
    }
  }
  // The buffer passes to the new holder; releasing the one left is a no-op.
  ByteBuffer(ByteBuffer&& other) noexcept : view_(other.view_) { other.view_.obj = nullptr; }
  ~ByteBuffer() { PyBuffer_Release(&view_); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer& operator=(ByteBuffer&&) = delete;

  Image Bytes() const { return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)}; }
  // The offsets that the decoder counts: at most the largest 32-bit offset.
  std::int64_t Length() const { return std::min<std::int64_t>(view_.len, kLargestOffset); }

 private:
  Py_buffer view_{};
};

std::uint32_t BaseAddress(std::int64_t base) {
  if (base < 0 || base > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    throw py::value_error("base must be an address from 0 to 0xFFFFFFFF");
  }
  return static_cast<std::uint32_t>(base);
}

std::int32_t StartOffset(std::int64_t start) {
  if (start < 0) throw py::value_error("start must not be negative");
  return static_cast<std::int32_t>(std::min(start, kLargestOffset));
}

// An end of 0 or less means no end, as it does for the program.
std::int32_t EndOffset(std::int64_t end) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, kLargestOffset));
}

// The names of OperandKind and Flow, in their order.
constexpr std::array<const char*, 18> kOperandKindNames = {
    "data_register",  "address_register", "indirect",       "postincrement", "predecrement",
    "displacement",   "indexed",          "absolute_short", "absolute_long", "pc_displacement",
    "pc_indexed",     "immediate",        "quick",          "register_list", "ccr",
    "sr",             "usp",              "branch_target"};
static_assert(kOperandKindNames.size() == static_cast<std::size_t>(OperandKind::BranchTarget) + 1);

constexpr std::array<const char*, 6> kFlowNames = {"none", "jump", "branch", "call", "return", "trap"};
static_assert(kFlowNames.size() == static_cast<std::size_t>(Flow::Trap) + 1);

// The module's types and the names its attributes return, made once when it
// is loaded. Every object of the module holds the capsule that owns them, so
// they outlive the last object.
struct ModuleTypes {
  py::object instruction;
  py::object operand;
  py::object indexRegister;
  py::object disassembly;
  std::array<py::object, kOperandKindNames.size()> kindNames;
  std::array<py::object, kFlowNames.size()> flowNames;
};

// What each object of the module's own types begins with.
struct ObjectHead {
  PyObject base;
  PyObject* owner;  // the capsule of the ModuleTypes
  const ModuleTypes* types;
};

struct InstructionObject {
  ObjectHead head;
  Instruction instruction;
};

struct OperandObject {
  ObjectHead head;
  Operand operand;
};

// The instructions of a listing in turn, holding the buffer while it runs.
struct DisassemblyObject {
  ObjectHead head;
  ByteBuffer buffer;
  std::int64_t cursor;
  std::int64_t limit;  // a line that takes the cursor here or past it is the last
  std::uint32_t base;
  bool done;
};

template <typename Object>
Object& Cast(PyObject* self) {
  return *reinterpret_cast<Object*>(self);
}

// A new object of `type` with its head filled; the caller constructs the rest.
template <typename Object>
Object* NewObject(const py::object& type, PyObject* owner, const ModuleTypes& types) {
  void* memory = PyObject_Malloc(sizeof(Object));
  if (memory == nullptr) {
    PyErr_NoMemory();
    return nullptr;
  }
  PyObject* object = PyObject_Init(static_cast<PyObject*>(memory), reinterpret_cast<PyTypeObject*>(type.ptr()));
  Object& made = Cast<Object>(object);
  Py_INCREF(owner);
  made.head.owner = owner;
  made.head.types = &types;
  return &made;
}

template <typename Object>
void Deallocate(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Object& object = Cast<Object>(self);
  PyObject* owner = object.head.owner;
  object.~Object();
  type->tp_free(self);
  Py_DECREF(owner);
}

// The Instruction at `offset`, decoded in place.
PyObject* NewInstruction(const ModuleTypes& types, PyObject* owner, Image image, std::int32_t offset,
                         std::uint32_t base) {
  InstructionObject* object = NewObject<InstructionObject>(types.instruction, owner, types);
  if (object == nullptr) return nullptr;
  new (&object->instruction) Instruction(Decode(image, offset, base));
  return &object->head.base;
}

// Texts of the decoder are ASCII: copied straight into a new str.
PyObject* AsciiText(std::string_view text) {
  PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
  if (str != nullptr) std::memcpy(PyUnicode_DATA(str), text.data(), text.size());
  return str;
}

PyObject* SizeName(char size) { return PyUnicode_FromStringAndSize(&size, size == 0 ? 0 : 1); }

PyObject* NewReference(const py::object& object) { return py::object(object).release().ptr(); }

std::string Hex(std::uint32_t value) {
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "0x%X", value);
  return digits.data();
}

// A repr built as a std::string, or MemoryError.
template <typename Build>
PyObject* Repr(Build build) {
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
  return NewReference(object.head.types->flowNames[static_cast<std::size_t>(object.instruction.flow)]);
}

PyObject* InstructionTarget(PyObject* self, void*) {
  const std::optional<std::uint32_t>& target = InstructionOf(self).target;
  if (!target) Py_RETURN_NONE;
  return PyLong_FromUnsignedLong(*target);
}

PyObject* InstructionBytes(PyObject* self, void*) {
  const Instruction& instruction = InstructionOf(self);
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(instruction.bytes.data()), instruction.length);
}

PyObject* InstructionBytesInImage(PyObject* self, void*) { return PyLong_FromLong(InstructionOf(self).bytesInImage); }

PyObject* InstructionOperands(PyObject* self, void*) {
  const InstructionObject& object = Cast<InstructionObject>(self);
  const std::span<const Operand> operands = object.instruction.operands();
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(operands.size()));
  if (tuple == nullptr) return nullptr;
  for (std::size_t k = 0; k < operands.size(); ++k) {
    OperandObject* operand = NewObject<OperandObject>(object.head.types->operand, object.head.owner,
                                                      *object.head.types);
    if (operand == nullptr) {
      Py_DECREF(tuple);
      return nullptr;
    }
    new (&operand->operand) Operand(operands[k]);
    PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(k), &operand->head.base);
  }
  return tuple;
}

PyObject* InstructionRepr(PyObject* self) {
  const Instruction& instruction = InstructionOf(self);
  PyObject* text = InstructionText(self, nullptr);
  if (text == nullptr) return nullptr;
  PyObject* textRepr = PyObject_Repr(text);
  Py_DECREF(text);
  if (textRepr == nullptr) return nullptr;
  PyObject* repr = Repr([&] {
    return "Instruction(offset=" + Hex(static_cast<std::uint32_t>(instruction.offset)) +
           ", address=" + Hex(instruction.address) + ", length=" + std::to_string(instruction.length) +
           ", text=" + PyUnicode_AsUTF8(textRepr) + (instruction.valid ? "" : ", valid=False") + ")";
  });
  Py_DECREF(textRepr);
  return repr;
}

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
  return operand.kind == OperandKind::Indexed || operand.kind == OperandKind::PcIndexed;
}

PyObject* OperandKindName(PyObject* self, void*) {
  const OperandObject& object = Cast<OperandObject>(self);
  return NewReference(object.head.types->kindNames[static_cast<std::size_t>(object.operand.kind)]);
}

PyObject* OperandReg(PyObject* self, void*) { return PyLong_FromLong(OperandOf(self).reg); }
PyObject* OperandDisplacement(PyObject* self, void*) { return PyLong_FromLong(OperandOf(self).displacement); }
PyObject* OperandValue(PyObject* self, void*) { return PyLong_FromUnsignedLong(OperandOf(self).value); }
PyObject* OperandAddressField(PyObject* self, void*) { return PyLong_FromUnsignedLong(OperandOf(self).address); }
PyObject* OperandRegisters(PyObject* self, void*) { return PyLong_FromLong(OperandOf(self).registers); }

// An IndexRegister: a named tuple (address, reg, size).
PyObject* NewIndexRegister(const ModuleTypes& types, const IndexRegister& index) {
  PyObject* tuple = PyStructSequence_New(reinterpret_cast<PyTypeObject*>(types.indexRegister.ptr()));
  if (tuple == nullptr) return nullptr;
  PyObject* address = PyBool_FromLong(index.address);
  PyObject* reg = PyLong_FromLong(index.reg);
  PyObject* size = SizeName(index.size);
  PyStructSequence_SET_ITEM(tuple, 0, address);
  PyStructSequence_SET_ITEM(tuple, 1, reg);
  PyStructSequence_SET_ITEM(tuple, 2, size);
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
  std::string repr = std::string("Operand(kind='") + kOperandKindNames[static_cast<std::size_t>(operand.kind)] + "'";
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
  if (object.done) return nullptr;
  PyObject* instruction = NewInstruction(*object.head.types, object.head.owner, object.buffer.Bytes(),
                                         static_cast<std::int32_t>(object.cursor), object.base);
  if (instruction == nullptr) return nullptr;
  object.cursor += InstructionOf(instruction).length;
  object.done = object.cursor >= object.limit;
  return instruction;
}

py::object NewDisassembly(const ModuleTypes& types, PyObject* owner, const py::object& data, std::int64_t start,
                          std::int64_t end, std::int64_t base) {
  const std::int32_t startOffset = StartOffset(start);
  const std::int32_t endOffset = EndOffset(end);
  const std::uint32_t address = BaseAddress(base);
  ByteBuffer buffer(data);
  DisassemblyObject* object = NewObject<DisassemblyObject>(types.disassembly, owner, types);
  if (object == nullptr) throw py::error_already_set();
  new (&object->buffer) ByteBuffer(std::move(buffer));
  const std::int64_t length = object->buffer.Length();
  object->cursor = startOffset;
  object->limit = endOffset > 0 && endOffset < length ? endOffset : length;
  object->base = address;
  object->done = startOffset >= length;
  return py::reinterpret_steal<py::object>(&object->head.base);
}

// Making the types

// What a type of the module has beside its name, layout and dealloc.
struct TypeMembers {
  const char* doc = nullptr;
  const PyGetSetDef* attributes = nullptr;
  reprfunc repr = nullptr;
  getiterfunc iterate = nullptr;
  iternextfunc next = nullptr;
};

// The type of `Object`s, which Python code cannot instantiate: made once for
// the process and never freed, as the interpreter's own built-in types are,
// so that no object can outlive its type.
template <typename Object>
py::object MakeType(const char* name, const TypeMembers& members) {
  static PyTypeObject type = [&] {
    PyTypeObject made{};
    made.ob_base.ob_base.ob_refcnt = 1;
    made.tp_name = name;
    made.tp_basicsize = static_cast<Py_ssize_t>(sizeof(Object));
    made.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    made.tp_doc = members.doc;
    made.tp_getset = const_cast<PyGetSetDef*>(members.attributes);
    made.tp_repr = members.repr;
    made.tp_iter = members.iterate;
    made.tp_iternext = members.next;
    made.tp_dealloc = &Deallocate<Object>;
    return made;
  }();
  if (PyType_Ready(&type) < 0) throw py::error_already_set();
  return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&type));
}

py::object MakeIndexRegisterType() {
  std::array<PyStructSequence_Field, 4> fields = {{
      {"address", "True for an address register aN, False for a data register dN."},
      {"reg", "The register number, 0 to 7."},
      {"size", "'w' (a sign-extended word) or 'l'."},
      {nullptr, nullptr},
  }};
  PyStructSequence_Desc description = {"varodine.IndexRegister", "The index register of an indexed operand.",
                                       fields.data(), 3};
  PyTypeObject* type = PyStructSequence_NewType(&description);
  if (type == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(type));
}

ModuleTypes* MakeModuleTypes() {
  auto types = std::make_unique<ModuleTypes>();
  types->instruction = MakeType<InstructionObject>(
      "varodine.Instruction",
      {"One instruction, as its listing line shows it and as data.", kInstructionAttributes, &InstructionRepr});
  types->operand = MakeType<OperandObject>(
      "varodine.Operand", {"One operand of an instruction and its numbers.", kOperandAttributes, &OperandReprObject});
  types->disassembly = MakeType<DisassemblyObject>(
      "varodine.Disassembly", {"An iterator over the instructions of a listing, holding its data's buffer.", nullptr,
                               nullptr, &PyObject_SelfIter, &DisassemblyNext});
  types->indexRegister = MakeIndexRegisterType();
  for (std::size_t k = 0; k < kOperandKindNames.size(); ++k) types->kindNames[k] = py::str(kOperandKindNames[k]);
  for (std::size_t k = 0; k < kFlowNames.size(); ++k) types->flowNames[k] = py::str(kFlowNames[k]);
  return types.release();
}

// The program's listing; decoded without the interpreter lock, the buffer
// held all the while.
py::str Listing(const py::object& data, std::int64_t start, std::int64_t end) {
  const std::int32_t startOffset = StartOffset(start);
  const std::int32_t endOffset = EndOffset(end);
  const ByteBuffer buffer(data);
  std::string listing;
  {
    const py::gil_scoped_release unlocked;
    listing = ListImage(buffer.Bytes(), startOffset, endOffset);
  }
  PyObject* text = AsciiText(listing);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

void DefineModule(py::module_& module) {
  module.doc() = "varodine: raw Motorola 68000 machine code to an assembly listing.";
  module.attr("__version__") = VARODINE_VERSION;

  ModuleTypes* types = MakeModuleTypes();
  const py::capsule owner(types, [](void* made) { delete static_cast<ModuleTypes*>(made); });
  module.attr("Instruction") = types->instruction;
  module.attr("Operand") = types->operand;
  module.attr("IndexRegister") = types->indexRegister;
  module.attr("Disassembly") = types->disassembly;

  module.def(
      "decode",
      [types, owner](const py::object& data, std::int64_t offset, std::int64_t base) {
        const std::uint32_t address = BaseAddress(base);
        const ByteBuffer buffer(data);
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
  module.def("listing", &Listing, py::arg("data"), py::arg("start") = 0, py::arg("end") = 0,
             "The program's listing of `data` from `start` to `end`, as one str with '\\n' line ends.");
}

}  // namespace

}  // namespace varodine

PYBIND11_MODULE(varodine, module) { varodine::DefineModule(module); }
