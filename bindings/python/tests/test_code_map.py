"""The code map and the source through the Python module.

Run with the module importable, as test_varodine.py. VARODINE_DUMP_MAP and
VARODINE_C_MAP_LINES name the C++ and the C printers of a map
(tests/code_map_truth/dump_map, tests/c/map_lines.c) to compare the module's
map with, line for line; VARODINE_MAP_IMAGES a folder of compiled test
cartridges (index.txt, NAME.bin, NAME.base) to compare them on too.
"""

import array
import mmap
import os
import pathlib
import random
import shutil
import subprocess

import pytest

import varodine

DATA = pathlib.Path(__file__).resolve().parents[3] / "tests" / "data"

# bsr.w to the moveq at $C; lea of the text at $10; rts; a nop that no path
# reaches; moveq #5,d0; rts; the text and eight zeros.
TRACED = bytes.fromhex("6100000a 41fa000a 4e75 4e71 7005 4e75") + b"HELLO WORLD!" + bytes(8)
# The stack pointer, the reset vector ($1008 at a base of $1000) and an rts.
VECTORS = bytes.fromhex("00ff0000 00001008 4e75")
# A gcc switch: the index bound-tested, doubled, a word-offset table read
# pc-relative and added to the table's address, three cases that return.
SWITCH = bytes.fromhex(
    "0c40 0002"  # 0: cmpi.w #2,d0
    "6216"  # 4: bhi.b $1C (the default)
    "d040"  # 6: add.w d0,d0
    "303b 0006"  # 8: move.w (6,pc,d0.w),d0 -> the table at $10
    "4efb 0002"  # C: jmp (2,pc,d0.w) -> $10 + offset
    "0006 0008 000a"  # 10: the table: $16, $18, $1A
    "4e75 4e75 4e75"  # 16: the cases
    "4e75"  # 1C: the default
)
# An address stored into memory and called through it, and the routine that
# only that call reaches.
STORED = bytes.fromhex(
    "21fc 0000 0014 1000"  # 0: move.l #$14,$1000.w
    "2278 1000"  # 8: movea.l $1000.w,a1
    "4e91 4e75"  # C: jsr (a1); rts
    "ffff ffff"  # 10: no path reaches it
    "7001 4e75"  # 14: moveq #1,d0; rts
)
# With the pointer pass: an address that lea takes, and longs in data.
TAKEN = bytes.fromhex("41fa 0006 4e75 ffff 7001 4e75")  # lea $8(pc),a0; rts; -; moveq #1,d0; rts
IN_DATA = bytes.fromhex("4e75 0000 00000010 00000014 00000018 ffff ffff 7001 4e75 7002 4e75 7003 4e75")
# The switch bound-tested for four entries (cmpi.w #3,d0; bhi.b $16); the
# fourth entry's place, $16, is the default case, traced from its own entry
# before the switch.
CUT = bytes.fromhex("0c40 0003 6210") + SWITCH[6:]
# Typed values: an address read through a0, a number shifted (though $12 is
# where an instruction starts), an absolute operand outside the data (work RAM
# on a Mega Drive), and a long alone in data that points at the data read.
VALUES = bytes.fromhex(
    "203c 0000 001c"  # 0: move.l #$1C,d0
    "2040"  # 6: movea.l d0,a0
    "3210"  # 8: move.w (a0),d1
    "243c 0000 0012"  # A: move.l #$12,d2
    "e58a"  # 10: lsl.l #2,d2
    "3639 00ff 0000"  # 12: move.w $00FF0000.l,d3
    "4e75 0000"  # 18: rts; a word of zeros
    "1234 5678"  # 1C: the data that a0 reads
    "0000 001c"  # 20: the long $0000001C
)


def lines_of(code_map):
    """The map in the line format of dump_map and map_lines."""
    lines = [f"map ok -1 0x{code_map.base:08X} {code_map.size} {VECTOR_TABLE_WORDS[code_map.vector_table]}"]
    for region in code_map.regions:
        evidence_from = -1 if region.evidence_from is None else region.evidence_from
        lines.append(
            f"region {region.start} {region.end} {region.kind} {region.evidence_kind} {evidence_from} "
            f"{region.evidence_detail} {region.entry_size} {region.table_form} 0x{region.table_base:08X}")
    lines += [f"instruction {offset}" for offset in code_map.instructions]
    for address, label in code_map.labels.items():
        assert address == label.address
        lines.append(f"label 0x{label.address:08X} {label.offset} {label.kind} {label.name or '-'}")
    lines += [f"xref {xref.source} 0x{xref.target:08X} {xref.kind}" for xref in code_map.xrefs]
    for conflict in code_map.conflicts:
        source = -1 if conflict.source is None else conflict.source
        lines.append(f"conflict {conflict.offset} {source} {conflict.kind}")
    return lines


VECTOR_TABLE_WORDS = {
    "vector table used": "used",
    "vector table turned off": "turned_off",
    "image shorter than the reset vector": "too_small",
    "reset address odd": "reset_odd",
    "reset address outside the image": "reset_outside",
}


def assert_regions_cover(code_map, size):
    regions = list(code_map.regions)
    assert [region.start for region in regions] == [0] + [region.end for region in regions[:-1]]
    assert all(region.start < region.end for region in regions)
    assert (regions[-1].end if regions else 0) == size


def test_a_traced_image_maps_item_by_item():
    code_map = varodine.map_code(TRACED, entries=[0], vectors=False)
    assert (code_map.size, code_map.base, code_map.vector_table) == (len(TRACED), 0, "vector table turned off")
    assert_regions_cover(code_map, len(TRACED))
    assert list(code_map.instructions) == [0, 4, 8, 12, 14]
    assert [code_map.kind_at(offset) for offset in (0, 9, 10, 12, 15)] == ["code", "code", "data", "code", "code"]
    assert code_map.kind_at(16) in ("string", "data")
    first = code_map.regions[0]
    assert (first.start, first.end, first.kind, first.evidence_kind, first.evidence) == (0, 10, "code", "entry",
                                                                                          "entry 0")
    assert (first.evidence_from, first.evidence_detail, first.entry_size, first.table_form) == (None, 0, 1, "none")
    assert code_map.region_at(13) == code_map.regions[2] and code_map.regions[2] in code_map.regions
    assert {address: (label.name, label.kind) for address, label in code_map.labels.items() if address < 16} == {
        0: ("entry_000000", "entry"),
        12: ("sub_00000C", "call"),
    }
    assert code_map.labels[16].offset == 16 and code_map.labels[16].kind in ("string", "data")
    assert [(xref.source, xref.target, xref.kind) for xref in code_map.xrefs] == [(0, 12, "call"),
                                                                                  (4, 16, "address_taken")]
    assert len(code_map.conflicts) == 0
    assert repr(code_map.labels[12]) == "Label(address=0xC, name='sub_00000C', kind='call')"


def test_the_vector_table_names_the_reset_routine():
    code_map = varodine.map_code(VECTORS, base=0x1000)
    assert code_map.vector_table == "vector table used"
    assert_regions_cover(code_map, len(VECTORS))
    assert code_map.regions[0].evidence_kind == "vector_table" and code_map.kind_at(0) != "code"
    reset = code_map.regions[-1]
    assert (reset.start, reset.end, reset.kind, reset.evidence) == (8, 10, "code", "vector 1 (reset)")
    assert {address: label.name for address, label in code_map.labels.items()} == {0x1008: "vec_reset"}
    assert [(xref.source, xref.target, xref.kind) for xref in code_map.xrefs] == [(4, 0x1008, "vector")]
    # At base 0 the reset address lies outside: no vector table, nothing code.
    outside = varodine.map_code(VECTORS)
    assert (outside.vector_table, len(outside.instructions)) == ("reset address outside the image", 0)


def test_a_bounded_switch_is_a_jump_table_of_three():
    code_map = varodine.map_code(SWITCH, entries=[0], vectors=False)
    assert_regions_cover(code_map, len(SWITCH))
    (table,) = [region for region in code_map.regions if region.kind == "jump_table"]
    assert (table.start, table.end, table.entry_size, table.table_form) == (0x10, 0x16, 2, "word_offsets")
    assert table.table_base == 0x10 and table.evidence_kind == "table_read" and table.evidence_detail == 3
    assert [code_map.kind_at(offset) for offset in (0x16, 0x18, 0x1A, 0x1C)] == ["code"] * 4
    assert code_map.labels[0x10].kind == "table"


@pytest.mark.parametrize("image, options, start, evidence", [
    (STORED, dict(entries=[0]), 0x14, ("stored", 0, 0xC, "the address stored at $00000000 and called at $0000000C")),
    (TAKEN, dict(entries=[0], pointer_scan=True), 8,
     ("pointer", 0, 0, "the address taken at $00000000 (pointer pass)")),
    (IN_DATA, dict(entries=[0], pointer_scan=True), 0x18,
     ("pointer", 0xC, 1, "the long in data at $0000000C (pointer pass)")),
    (CUT, dict(entries=[0x16, 0]), 0x1A, ("table", 0x10, 2, "entry 2 of the jump table at $00000010")),
], ids=["stored", "taken", "in_data", "table_entry"])
def test_a_routine_names_what_reached_it(image, options, start, evidence):
    region = varodine.map_code(image, vectors=False, **options).region_at(start)
    assert (region.start, region.kind) == (start, "code")
    assert (region.evidence_kind, region.evidence_from, region.evidence_detail, region.evidence) == evidence


def test_a_table_cut_short_by_code_is_a_conflict():
    code_map = varodine.map_code(CUT, entries=[0x16, 0], vectors=False)
    table = code_map.region_at(0x10)
    assert (table.start, table.end, table.kind, table.evidence_detail) == (0x10, 0x16, "jump_table", 3)
    assert [(conflict.offset, conflict.source, conflict.kind) for conflict in code_map.conflicts] == [
        (0x16, 0xC, "table_cut")]


def fields_of(value):
    return (value.at, value.instruction, value.operand, value.size, value.type, value.evidence_kind, value.value,
            value.label, value.evidence_from, value.evidence_detail)


FLAT_VALUES = [
    (2, 0, 0, 4, "address", "dereferenced", 0x1C, 0x1C, 8, 0),
    (12, 10, 0, 4, "number", "arithmetic", 0x12, 0, 16, 0),
    (20, 18, 0, 4, "number", "no_memory", 0xFF0000, 0, None, 0),
    (32, None, 0, 4, "address", "in_object", 0x1C, 0x1C, None, 0),
]


def test_the_values_are_typed_with_their_evidence():
    code_map = varodine.map_code(VALUES, entries=[0], vectors=False)
    assert code_map.platform == "flat"
    assert [fields_of(value) for value in code_map.values] == FLAT_VALUES
    first = code_map.values[0]
    assert first.evidence == "memory is read through the register it goes to"
    assert code_map.values[-1].evidence == "a long in data that points at the data around itself"
    assert repr(first) == "TypedValue(at=0x2, value=0x1C, type='address', evidence_kind='dereferenced')"
    assert first == code_map.values[0] and first in code_map.values and first != code_map.values[1]
    assert code_map.values[1:3] == [code_map.values[1], code_map.values[2]]
    assert repr(code_map.values) == "<varodine.MapSequence of 4 values>"
    # The first value at an offset or after it; any int is an offset.
    assert [code_map.values_from(offset) for offset in (-1 << 70, -4, 2, 3, 20, 32, 33, 1 << 70)] == [
        0, 0, 0, 1, 2, 3, 4, 4]
    with pytest.raises(TypeError):
        code_map.values_from("2")
    # On a Mega Drive the absolute operand reads work RAM; the rest stays.
    mega_drive = varodine.map_code(VALUES, entries=[0], vectors=False, platform="mega_drive")
    assert mega_drive.platform == "mega_drive"
    expected = list(FLAT_VALUES)
    expected[2] = (20, 18, 0, 4, "address", "platform_memory", 0xFF0000, 0, None, 0)
    assert [fields_of(value) for value in mega_drive.values] == expected
    assert mega_drive.values[2] != code_map.values[2]
    assert varodine.map_code(VALUES, entries=[0], vectors=False, platform="flat").values[:] == code_map.values[:]


# A label named by a hint, and the address loaded at $0 turned into a number.
HINTS = "# the user's word\nlabel $1C table1\nnumber $0\n"


def test_hints_name_a_label_and_type_a_value():
    plain = varodine.map_code(VALUES, entries=[0], vectors=False)
    hinted = varodine.map_code(VALUES, entries=[0], vectors=False, hints=HINTS)
    expected = list(FLAT_VALUES)
    expected[0] = (2, 0, 0, 4, "number", "hinted", 0x1C, 0, None, 1)
    assert [fields_of(value) for value in hinted.values] == expected
    assert {address: label.name for address, label in plain.labels.items()} == {0: "entry_000000",
                                                                                0x1C: "dat_00001C"}
    assert {address: label.name for address, label in hinted.labels.items()} == {0: "entry_000000", 0x1C: "table1"}
    source = varodine.source(VALUES, entries=[0], vectors=False, hints=HINTS)
    assert "\ntable1" in source and "#$0000001C" in source.replace("#$1C", "#$0000001C")
    assert source != varodine.source(VALUES, entries=[0], vectors=False)


def test_symbols_and_executed_addresses_are_hints_too():
    symbols = varodine.map_code(STORED, vectors=False, symbols="00000000 T start\n00000014 t routine\n")
    assert {address: label.name for address, label in symbols.labels.items()} == {0: "start", 0x14: "routine"}
    assert symbols.region_at(0x14).kind == "code"
    executed = varodine.map_code(STORED, vectors=False, executed="0x0\n$14\n")
    assert executed.region_at(0).kind == "code" and executed.region_at(0x14).evidence_kind == "hint"
    assert varodine.map_code(STORED, vectors=False).region_at(0).kind != "code"


def test_hints_are_read_from_paths_and_lists_in_order(tmp_path):
    first = tmp_path / "first.hints"
    first.write_text("label $1C first\n")
    second = tmp_path / "second.hints"
    second.write_text("label $1C second\n")
    from_path = varodine.map_code(VALUES, entries=[0], vectors=False, hints=first)
    assert from_path.labels[0x1C].name == "first"
    # The later file wins; a str and a path mix in one list.
    assert varodine.map_code(VALUES, entries=[0], vectors=False, hints=[first, second]).labels[0x1C].name == "second"
    assert varodine.map_code(VALUES, entries=[0], vectors=False,
                             hints=[second, "label $1C third\n"]).labels[0x1C].name == "third"
    # Hints before symbols before executed: the symbols' label wins.
    assert varodine.map_code(VALUES, entries=[0], vectors=False, hints=first,
                             symbols="0000001c d last\n").labels[0x1C].name == "last"
    bad = tmp_path / "sub" / "bad.hints"
    bad.parent.mkdir()
    bad.write_text("label $1C ok\nlabel $1C\n")
    with pytest.raises(ValueError, match=r"^bad\.hints:2: "):
        varodine.source(VALUES, hints=[first, bad])
    with pytest.raises(FileNotFoundError):
        varodine.map_code(VALUES, hints=tmp_path / "missing.hints")


@pytest.mark.parametrize(
    "options, error, text",
    [
        (dict(hints="label $1C name\ntabel $0\n"), ValueError, "hints:2: 'tabel' is no directive ("),
        (dict(symbols="zz T x\n"), ValueError, "symbols:1: "),
        (dict(executed="nothing\n"), ValueError, "executed:1: "),
        (dict(hints="label $100 far\n"), ValueError, "hints:1: $00000100 lies outside the image"),
        (dict(hints=3), TypeError, "hints must be None, a str, a path or a list of them"),
        (dict(symbols=[b"00000000 T x\n"]), TypeError, "symbols must be"),
    ],
    ids=["directive", "symbols", "executed", "outside", "type", "bytes"])
def test_bad_hints_raise_with_their_message(options, error, text):
    for call in (varodine.map_code, varodine.source):
        with pytest.raises(error) as raised:
            call(VALUES, entries=[0], vectors=False, **options)
        assert str(raised.value).startswith(text)


def test_the_platform_is_detected_from_the_header():
    cartridge = bytearray(0x200)
    cartridge[0x100:0x104] = b"SEGA"
    assert varodine.map_code(cartridge, vectors=False).platform == "mega_drive"
    assert varodine.map_code(cartridge, vectors=False, platform="detect").platform == "mega_drive"
    assert varodine.map_code(cartridge, vectors=False, platform="flat").platform == "flat"
    assert varodine.map_code(cartridge[:-2], vectors=False).platform == "flat"
    assert varodine.source(cartridge, vectors=False, platform="flat") != varodine.source(cartridge, vectors=False)


def test_sequences_index_slice_and_search_like_lists():
    code_map = varodine.map_code(DATA.joinpath("all_families.bin").read_bytes(), linear=True)
    instructions = code_map.instructions
    offsets = list(instructions)
    assert len(instructions) == len(offsets) > 50
    assert instructions[-1] == offsets[-1] and instructions[3:9:2] == offsets[3:9:2] and instructions[::-1] == offsets[::-1]
    assert all(offset in instructions for offset in offsets[:40])
    assert 1 not in instructions and -2 not in instructions and (1 << 80) not in instructions and "0" not in instructions
    with pytest.raises(IndexError):
        instructions[len(offsets)]
    with pytest.raises(IndexError):
        instructions[-len(offsets) - 1]
    with pytest.raises(TypeError):
        instructions["x"]
    assert code_map.regions[0:1] == [code_map.regions[0]] and code_map.regions[5:2] == []
    # The listing's own instructions, from the linear range.
    image = DATA.joinpath("all_families.bin").read_bytes()
    assert offsets == [instruction.offset for instruction in varodine.disassemble(image)]


@pytest.mark.parametrize("linear, first, last", [(True, 0, None), ((8, 0), 8, None), ((6, 20), 6, 20)])
def test_linear_takes_the_whole_data_or_a_range(linear, first, last):
    image = DATA.joinpath("all_families.bin").read_bytes()
    code_map = varodine.map_code(image, linear=linear, vectors=False)
    linear_regions = [region for region in code_map.regions if region.evidence_kind == "linear"]
    assert linear_regions[0].start == first
    assert code_map.instructions[0] == first
    if last is not None:
        assert max(region.end for region in linear_regions) >= last


def test_every_buffer_maps_alike_and_stays_free(tmp_path):
    path = tmp_path / "traced.bin"
    path.write_bytes(TRACED)
    expected = lines_of(varodine.map_code(TRACED, entries=[0], vectors=False))
    with open(path, "r+b") as file, mmap.mmap(file.fileno(), 0) as mapped:
        for data in (bytearray(TRACED), memoryview(TRACED), mapped, array.array("B", TRACED)):
            assert lines_of(varodine.map_code(data, entries=(0,), vectors=False)) == expected
            assert varodine.source(data, entries=[0], vectors=False) == varodine.source(TRACED, entries=[0],
                                                                                        vectors=False)
    # The map keeps no hold on the buffer: the bytearray can grow after it.
    growing = bytearray(TRACED)
    code_map = varodine.map_code(growing, entries=[0], vectors=False)
    growing.extend(b"\0\0")
    assert lines_of(code_map) == expected


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda: varodine.map_code(TRACED, entries=[0x100]), ValueError, "entry outside the image: entries[0] = 0x100"),
        (lambda: varodine.map_code(TRACED, entries=[0, 3]), ValueError, "entry at an odd address: entries[1] = 0x3"),
        (lambda: varodine.map_code(TRACED, base=0x1000, entries=[0xFFE]), ValueError, "entry outside the image"),
        (lambda: varodine.map_code(TRACED, linear=(8, 40)), ValueError, "range outside the image: 8 to 40 in 36"),
        (lambda: varodine.map_code(TRACED, linear=(40, 0)), ValueError, "range outside the image"),
        (lambda: varodine.map_code(TRACED, linear=(-1, 0)), ValueError, "linear must be"),
        (lambda: varodine.map_code(TRACED, linear=5), TypeError, "linear must be"),
        (lambda: varodine.map_code(TRACED, linear=(1, 2, 3)), TypeError, "linear must be"),
        (lambda: varodine.map_code(TRACED, entries=[-2]), ValueError, "entries must be addresses"),
        (lambda: varodine.map_code(TRACED, entries=[1 << 32]), ValueError, "entries must be addresses"),
        (lambda: varodine.map_code(TRACED, entries=["0"]), TypeError, "entries must be ints"),
        (lambda: varodine.map_code(TRACED, entries=5), TypeError, "not iterable"),
        (lambda: varodine.map_code(TRACED, base=-1), ValueError, "base must be"),
        (lambda: varodine.map_code(TRACED, platform="amiga"), ValueError,
         "platform must be 'detect', 'flat' or 'mega_drive', not 'amiga'"),
        (lambda: varodine.map_code(TRACED, platform="mega drive"), ValueError, "platform must be"),
        (lambda: varodine.map_code(TRACED, platform=1), TypeError, ""),
        (lambda: varodine.source(TRACED, platform="Flat"), ValueError, "platform must be"),
        (lambda: varodine.map_code("4e75"), TypeError, ""),
        (lambda: varodine.map_code(memoryview(TRACED)[::2]), BufferError, ""),
        (lambda: varodine.source(TRACED, entries=[0x100]), ValueError, "entry outside the image: entries[0] = 0x100"),
        (lambda: varodine.source(TRACED, linear=(2, 99)), ValueError, "range outside the image"),
        (lambda: varodine.map_code(TRACED).kind_at(len(TRACED)), IndexError, "outside the data"),
        (lambda: varodine.map_code(TRACED).kind_at(-1), IndexError, "outside the data"),
        (lambda: varodine.map_code(TRACED).region_at(len(TRACED)), IndexError, "outside the data"),
        (lambda: varodine.map_code(b"").region_at(0), IndexError, "outside the data"),
        (lambda: varodine.CodeMap(), TypeError, ""),
        (lambda: varodine.Region(), TypeError, ""),
        (lambda: varodine.TypedValue(), TypeError, ""),
    ],
)
def test_bad_arguments_raise_with_the_library_text(call, error, text):
    with pytest.raises(error) as raised:
        call()
    assert text in str(raised.value)


def test_empty_zero_and_random_data_map_without_code_beyond_the_vectors():
    empty = varodine.map_code(b"")
    assert (len(empty.regions), len(empty.instructions), empty.labels, empty.size) == (0, 0, {}, 0)
    assert empty.vector_table == "image shorter than the reset vector"
    # Zeros: the reset address 0 is the vector table itself, no routine.
    zeros = varodine.map_code(bytes(4096))
    assert_regions_cover(zeros, 4096)
    assert "code" not in [region.kind for region in zeros.regions]
    noise = random.Random(68000).randbytes(64 * 1024)
    code_map = varodine.map_code(noise, pointer_scan=True)
    assert_regions_cover(code_map, len(noise))
    assert all(0 <= offset < len(noise) and offset % 2 == 0 for offset in code_map.instructions)


def test_source_names_what_the_map_found():
    source = varodine.source(TRACED, entries=[0], vectors=False, input_name="traced.bin")
    assert "traced.bin" in source and "\r" not in source
    assert "\tbsr.w sub_00000C\n" in source and "\nsub_00000C" in source
    assert "moveq.l" in source and "'HELLO WORLD!'" in source
    assert varodine.source(TRACED, entries=[0], vectors=False, input_name="traced.bin") == source
    assert varodine.source(b"") == varodine.source(bytearray())
    # Linear: every word of the data decoded as code.
    linear = varodine.source(TRACED, linear=True, vectors=False)
    assert "nop" in linear


@pytest.mark.skipif(shutil.which("m68k-linux-gnu-as") is None, reason="no m68k-linux-gnu-as (binutils-m68k-linux-gnu)")
@pytest.mark.parametrize("image, options",
                         [(TRACED, dict(entries=[0], vectors=False)), (SWITCH, dict(entries=[0], vectors=False)),
                          (VECTORS, dict(base=0x1000)), (TRACED, dict(linear=True, vectors=False))],
                         ids=["traced", "switch", "vectors", "linear"])
def test_the_source_assembles_back_to_the_data(tmp_path, image, options):
    base = options.get("base", 0)
    (tmp_path / "image.s").write_text(varodine.source(image, **options))
    steps = [["m68k-linux-gnu-as", "-m68000", "--mri", "-o", "image.o", "image.s"],
             ["m68k-linux-gnu-ld", f"-Ttext=0x{base:X}", "-o", "image.elf", "image.o"],
             ["m68k-linux-gnu-objcopy", "-O", "binary", "-j", ".text", "image.elf", "image.bin"]]
    for step in steps:
        subprocess.run(step, cwd=tmp_path, check=True, capture_output=True)
    assert (tmp_path / "image.bin").read_bytes() == image


# The mend: data longer than the offsets reach is refused by every call, not
# cut short. A sparse file of 2 GiB + 1 bytes, mapped, allocates nothing.
LIMIT = 2_147_483_647


@pytest.fixture(scope="module")
def huge_mapping(tmp_path_factory):
    path = tmp_path_factory.mktemp("huge") / "huge.bin"
    with open(path, "wb") as file:
        file.truncate(LIMIT + 2)
    with open(path, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        yield mapped


@pytest.mark.parametrize(
    "call",
    [
        lambda data: varodine.decode(data, 0),
        lambda data: varodine.decode(data, LIMIT + 1),
        lambda data: varodine.disassemble(data, LIMIT - 2),
        lambda data: varodine.listing(data, LIMIT - 2),
        lambda data: varodine.map_code(data, vectors=False),
        lambda data: varodine.source(data, vectors=False),
    ],
)
def test_data_past_the_limit_is_refused_by_every_call(huge_mapping, call):
    with pytest.raises(ValueError, match="longer than 2,147,483,647 bytes"):
        call(huge_mapping)


def test_data_at_the_limit_is_decoded_to_its_last_offset(huge_mapping):
    at_limit = memoryview(huge_mapping)[:LIMIT]
    try:
        last = varodine.decode(at_limit, LIMIT - 1)
        assert (last.offset, last.text, last.bytes_in_image) == (LIMIT - 1, "ori.b #$00,d0", 1)
        assert [instruction.offset for instruction in varodine.disassemble(at_limit, LIMIT - 5)] == [LIMIT - 5,
                                                                                                       LIMIT - 1]
        with pytest.raises(IndexError, match=f"outside the data \\({LIMIT} bytes\\)"):
            varodine.decode(at_limit, LIMIT)
    finally:
        at_limit.release()


# The same map from the C++ interface, the C interface and this module.
def printer(variable):
    program = os.environ.get(variable)
    if not program:
        pytest.skip(f"{variable} names no built printer")
    return program


def cartridges():
    folder = os.environ.get("VARODINE_MAP_IMAGES")
    if not folder or not pathlib.Path(folder, "index.txt").is_file():
        return []
    folder = pathlib.Path(folder)
    names = pathlib.Path(folder, "index.txt").read_text().split()
    return [(folder / f"{name}.bin", int((folder / f"{name}.base").read_text(), 16)) for name in names]


CASES = [
    ("traced", ["--no-vectors", "--entry", "0"]),
    ("traced", ["--linear", "4", "0"]),
    ("switch", ["--no-vectors", "--entry", "0"]),
    ("vectors", ["--base", "0x1000"]),
    ("vectors", ["--base", "0x1000", "--pointer-scan", "--entry", "0x1008"]),
    ("all_families", []),
    ("all_families", ["--no-vectors", "--entry", "0"]),
    ("all_families", ["--linear", "0", "0", "--pointer-scan"]),
    ("random", ["--pointer-scan", "--entry", "0x40"]),
    ("stored", ["--no-vectors", "--entry", "0"]),
    ("in_data", ["--no-vectors", "--entry", "0", "--pointer-scan"]),
    ("cut", ["--no-vectors", "--entry", "0x16", "--entry", "0"]),
    ("values", ["--no-vectors", "--entry", "0"]),
]


def options_of(arguments):
    """The module's keyword arguments for the printers' options."""
    options = {"entries": []}
    words = iter(arguments)
    for word in words:
        if word == "--base":
            options["base"] = int(next(words), 0)
        elif word == "--entry":
            options["entries"].append(int(next(words), 0))
        elif word == "--no-vectors":
            options["vectors"] = False
        elif word == "--pointer-scan":
            options["pointer_scan"] = True
        elif word == "--linear":
            options["linear"] = (int(next(words), 0), int(next(words), 0))
        elif word == "--platform":
            options["platform"] = next(words)
    return options


def images_of(tmp_path):
    images = {"traced": TRACED, "switch": SWITCH, "vectors": VECTORS, "stored": STORED, "in_data": IN_DATA, "cut": CUT,
              "values": VALUES,
              "all_families": DATA.joinpath("all_families.bin").read_bytes(),
              "random": random.Random(1).randbytes(16 * 1024)}
    paths = {}
    for name, image in images.items():
        paths[name] = tmp_path / f"{name}.bin"
        paths[name].write_bytes(image)
    return paths


def test_the_map_is_the_same_from_cpp_c_and_python(tmp_path):
    programs = [printer("VARODINE_DUMP_MAP"), printer("VARODINE_C_MAP_LINES")]
    paths = images_of(tmp_path)
    runs = [(paths[name], arguments) for name, arguments in CASES]
    runs += [(path, ["--base", f"0x{base:X}"]) for path, base in cartridges()]
    runs += [(path, ["--base", f"0x{base:X}", "--pointer-scan"]) for path, base in cartridges()]
    for path, arguments in runs:
        expected = lines_of(varodine.map_code(path.read_bytes(), **options_of(arguments)))
        assert len(expected) > 2
        for program in programs:
            printed = subprocess.run([program, str(path), *arguments], check=True, capture_output=True, text=True)
            assert printed.stdout.splitlines() == expected, (program, path.name, arguments)


def value_lines_of(code_map):
    """The platform and the typed values in the line format of map_lines --values."""
    lines = [f"platform {code_map.platform}"]
    for value in code_map.values:
        instruction = -1 if value.instruction is None else value.instruction
        evidence_from = -1 if value.evidence_from is None else value.evidence_from
        lines.append(
            f"value {value.at} {instruction} {value.operand} {value.size} {value.type} {value.evidence_kind} "
            f"0x{value.value:08X} 0x{value.label:08X} {evidence_from} {value.evidence_detail} {value.evidence}")
    return lines


# The typed values from the C interface and this module (the C++ printer
# gives no values); the fuzzer compares the C interface's with the C++ one's.
VALUE_CASES = CASES + [
    ("values", ["--no-vectors", "--entry", "0", "--platform", "mega_drive"]),
    ("values", ["--no-vectors", "--entry", "0", "--platform", "flat"]),
    ("all_families", ["--linear", "0", "0", "--platform", "mega_drive"]),
    ("random", ["--pointer-scan", "--entry", "0x40", "--platform", "mega_drive"]),
]


def test_the_values_are_the_same_from_c_and_python(tmp_path):
    program = printer("VARODINE_C_MAP_LINES")
    paths = images_of(tmp_path)
    runs = [(paths[name], arguments) for name, arguments in VALUE_CASES]
    runs += [(path, ["--base", f"0x{base:X}"]) for path, base in cartridges()]
    runs += [(path, ["--base", f"0x{base:X}", "--platform", "flat"]) for path, base in cartridges()]
    typed = 0
    for path, arguments in runs:
        code_map = varodine.map_code(path.read_bytes(), **options_of(arguments))
        expected = lines_of(code_map) + value_lines_of(code_map)
        typed += len(code_map.values)
        printed = subprocess.run([program, str(path), *arguments, "--values"], check=True, capture_output=True,
                                 text=True)
        assert printed.stdout.splitlines() == expected, (path.name, arguments)
    assert typed > 20
