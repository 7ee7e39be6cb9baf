"""Types of the module varodine: raw Motorola 68000 machine code to an
assembly listing, instructions as data, a code map and an assembler source.

The data argument of every function is any object with the buffer protocol
(bytes, bytearray, memoryview, mmap, array('B')), read in place.
"""

import os
from collections.abc import Iterable, Iterator
from typing import ClassVar, Generic, Literal, TypeVar, final, overload

from _typeshed import ReadableBuffer

__version__: str

# A hints keyword: a file's text, a path to the file, or a list of those.
_HintFiles = str | os.PathLike[str] | list[str | os.PathLike[str]]

_Flow = Literal["none", "jump", "branch", "call", "return", "trap"]
_OperandKind = Literal[
    "data_register", "address_register", "indirect", "postincrement", "predecrement", "displacement", "indexed",
    "absolute_short", "absolute_long", "pc_displacement", "pc_indexed", "immediate", "quick", "register_list",
    "ccr", "sr", "usp", "branch_target",
]
_RegionKind = Literal["code", "string", "fill", "pointers", "jump_table", "data"]
_EvidenceKind = Literal[
    "entry", "vector", "table", "linear", "pointer", "vector_table", "table_read", "reference", "unreached", "stored", "hint"
]
_TableForm = Literal["none", "word_offsets", "branch_instructions", "long_addresses"]
_LabelKind = Literal["vector", "entry", "call", "jump", "table", "string", "data"]
_XrefKind = Literal["call", "branch", "jump", "table", "read", "address_taken", "vector"]
_ConflictKind = Literal["into_instruction", "invalid_word", "into_data", "odd_target", "table_cut"]
_ValueType = Literal["address", "number", "ambiguous"]
_ValueEvidence = Literal[
    "flow_target", "memory_operand", "address_loaded", "dereferenced", "pointer_compared", "points_at_start",
    "table_entry", "in_record", "in_object", "platform_memory", "arithmetic", "port_data", "fixed_place", "no_memory", "no_start",
    "round_number", "alone", "hinted",
]
_Platform = Literal["detect", "flat", "mega_drive"]
_Item = TypeVar("_Item")

@final
class IndexRegister(tuple[bool, int, str]):
    """The index register of an indexed operand: (address, reg, size)."""

    n_fields: ClassVar[int]
    n_sequence_fields: ClassVar[int]
    n_unnamed_fields: ClassVar[int]
    @property
    def address(self) -> bool: ...
    @property
    def reg(self) -> int: ...
    @property
    def size(self) -> Literal["w", "l"]: ...

@final
class Operand:
    """One operand of an instruction and its numbers."""

    @property
    def kind(self) -> _OperandKind: ...
    @property
    def reg(self) -> int: ...
    @property
    def index(self) -> IndexRegister | None: ...
    @property
    def displacement(self) -> int: ...
    @property
    def value(self) -> int: ...
    @property
    def address(self) -> int: ...
    @property
    def registers(self) -> int: ...

@final
class Instruction:
    """One instruction, as its listing line shows it and as data."""

    @property
    def offset(self) -> int: ...
    @property
    def address(self) -> int: ...
    @property
    def length(self) -> int: ...
    @property
    def valid(self) -> bool: ...
    @property
    def legal(self) -> bool: ...
    @property
    def text(self) -> str: ...
    @property
    def mnemonic(self) -> str: ...
    @property
    def size(self) -> Literal["b", "w", "l", ""]: ...
    @property
    def operands(self) -> tuple[Operand, ...]: ...
    @property
    def flow(self) -> _Flow: ...
    @property
    def target(self) -> int | None: ...
    @property
    def bytes(self) -> bytes: ...
    @property
    def bytes_in_image(self) -> int: ...

@final
class Disassembly:
    """An iterator over the instructions of a listing, holding its data's buffer."""

    def __iter__(self) -> Disassembly: ...
    def __next__(self) -> Instruction: ...

@final
class Region:
    """A run of bytes of one kind, and the evidence that put it there."""

    @property
    def start(self) -> int: ...
    @property
    def end(self) -> int: ...
    @property
    def kind(self) -> _RegionKind: ...
    @property
    def evidence(self) -> str: ...
    @property
    def evidence_kind(self) -> _EvidenceKind: ...
    @property
    def evidence_from(self) -> int | None: ...
    @property
    def evidence_detail(self) -> int: ...
    @property
    def entry_size(self) -> int: ...
    @property
    def table_base(self) -> int: ...
    @property
    def table_form(self) -> _TableForm: ...

@final
class Label:
    """A name for an address inside the data."""

    @property
    def name(self) -> str: ...
    @property
    def kind(self) -> _LabelKind: ...
    @property
    def address(self) -> int: ...
    @property
    def offset(self) -> int: ...

@final
class Xref:
    """A cross-reference: the instruction, table entry or vector at `source` (an offset) refers to `target` (an address)."""

    @property
    def source(self) -> int: ...
    @property
    def target(self) -> int: ...
    @property
    def kind(self) -> _XrefKind: ...

@final
class Conflict:
    """A path that the map did not follow, and why."""

    @property
    def offset(self) -> int: ...
    @property
    def source(self) -> int | None: ...
    @property
    def kind(self) -> _ConflictKind: ...

@final
class TypedValue:
    """A value of the code or the data that may be an address: whether it is one, a number or undecided, and why."""

    @property
    def at(self) -> int: ...
    @property
    def instruction(self) -> int | None: ...
    @property
    def operand(self) -> int: ...
    @property
    def size(self) -> Literal[2, 4]: ...
    @property
    def type(self) -> _ValueType: ...
    @property
    def value(self) -> int: ...
    @property
    def label(self) -> int: ...
    @property
    def evidence(self) -> str: ...
    @property
    def evidence_kind(self) -> _ValueEvidence: ...
    @property
    def evidence_from(self) -> int | None: ...
    @property
    def evidence_detail(self) -> int: ...

@final
class MapSequence(Generic[_Item]):
    """A read-only sequence over one list of a CodeMap; an item's object is made when it is read."""

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> _Item: ...
    @overload
    def __getitem__(self, index: slice) -> list[_Item]: ...
    def __contains__(self, value: object) -> bool: ...
    def __iter__(self) -> Iterator[_Item]: ...

@final
class CodeMap:
    """The code map of some data: which bytes are code, what the rest is, and why."""

    @property
    def regions(self) -> MapSequence[Region]: ...
    @property
    def instructions(self) -> MapSequence[int]: ...
    @property
    def labels(self) -> dict[int, Label]: ...
    @property
    def xrefs(self) -> MapSequence[Xref]: ...
    @property
    def conflicts(self) -> MapSequence[Conflict]: ...
    @property
    def values(self) -> MapSequence[TypedValue]: ...
    @property
    def platform(self) -> Literal["flat", "mega_drive"]: ...
    @property
    def vector_table(self) -> str: ...
    @property
    def base(self) -> int: ...
    @property
    def size(self) -> int: ...
    def kind_at(self, offset: int, /) -> _RegionKind: ...
    def region_at(self, offset: int, /) -> Region: ...
    def values_from(self, offset: int, /) -> int: ...

def decode(data: ReadableBuffer, offset: int = 0, base: int = 0) -> Instruction: ...
def disassemble(data: ReadableBuffer, start: int = 0, end: int = 0, base: int = 0) -> Disassembly: ...
def listing(data: ReadableBuffer, start: int = 0, end: int = 0) -> str: ...
def map_code(
    data: ReadableBuffer,
    base: int = 0,
    entries: Iterable[int] = (),
    vectors: bool = True,
    pointer_scan: bool = False,
    linear: bool | tuple[int, int] = False,
    platform: _Platform = "detect",
    hints: _HintFiles | None = None,
    symbols: _HintFiles | None = None,
    executed: _HintFiles | None = None,
) -> CodeMap: ...
def source(
    data: ReadableBuffer,
    base: int = 0,
    entries: Iterable[int] = (),
    vectors: bool = True,
    pointer_scan: bool = False,
    linear: bool | tuple[int, int] = False,
    platform: _Platform = "detect",
    input_name: str = "",
    hints: _HintFiles | None = None,
    symbols: _HintFiles | None = None,
    executed: _HintFiles | None = None,
) -> str: ...
