"""The Python module: instructions as data, the listing, and the buffers it reads.

Run with the module importable (PYTHONPATH=<build>/bindings/python, or
installed); VARODINE_PROGRAM names a built program to compare listings with.
"""

import array
import gc
import mmap
import os
import pathlib
import random
import subprocess
import weakref

import pytest

import varodine

DATA = pathlib.Path(__file__).resolve().parents[3] / "tests" / "data"

# nop; lea $0010(pc),a0; movem.l d0/d1/a0/a1,-(a7); an invalid word;
# bsr.w to offset $001E; movem.l (a7)+,a1/a0/d1/d0; rts.
WORKED = bytes.fromhex("4e71 41fa0010 48e7c0c0 a000 61000010 4cdf0303 4e75")


def listing_line(instruction):
    """The program's line for an instruction, built from its attributes."""
    comment = "" if instruction.valid else "\t; Invalid Opcode"
    return f"\t{instruction.text}{comment}\t; offset ${instruction.offset:08X}\n"


def listing_of(instructions):
    return "".join(listing_line(instruction) for instruction in instructions)


@pytest.mark.parametrize(
    "offset, base, text, mnemonic, size, flow, target, length",
    [
        (2, 0x10000, "lea.l $0014(pc),a0", "lea", "l", "none", 0x10014, 4),
        (6, 0, "movem.l d0/d1/a0/a1,-(a7)", "movem", "l", "none", None, 4),
        (10, 0, "dc.w $A000", "dc", "w", "none", None, 2),
        (12, 0x400, "bsr.w $001E", "bsr", "w", "call", 0x41E, 4),
        (20, 0, "rts", "rts", "", "return", None, 2),
    ],
)
def test_decode_reads_the_instruction_off_its_line(offset, base, text, mnemonic, size, flow, target, length):
    instruction = varodine.decode(WORKED, offset, base)
    assert (instruction.text, instruction.mnemonic, instruction.size) == (text, mnemonic, size)
    assert (instruction.flow, instruction.target, instruction.length) == (flow, target, length)
    assert (instruction.offset, instruction.address) == (offset, base + offset)
    assert instruction.bytes == WORKED[offset : offset + length]
    assert instruction.bytes_in_image == length
    assert instruction.valid == (mnemonic != "dc")


def test_operands_carry_their_numbers():
    lea = varodine.decode(WORKED, 2, base=0x10000)
    source, destination = lea.operands
    assert (source.kind, source.displacement, source.address, source.index) == ("pc_displacement", 0x10, 0x10014, None)
    assert (destination.kind, destination.reg) == ("address_register", 0)
    assert repr(lea) == "Instruction(offset=0x2, address=0x10002, length=4, text='lea.l $0014(pc),a0')"

    (branch,) = varodine.decode(WORKED, 12).operands
    assert (branch.kind, branch.displacement, branch.address) == ("branch_target", 0x10, 0x1E)

    invalid = varodine.decode(WORKED, 10)
    assert (invalid.valid, invalid.operands, invalid.target) == (False, (), None)
    assert repr(invalid).endswith("text='dc.w $A000', valid=False)")

    # $12(a0,d1.l) and $0012(pc,a3.w): a signed displacement and an index.
    indexed = varodine.decode(bytes.fromhex("41f018fe"), 0).operands[0]
    assert (indexed.kind, indexed.reg, indexed.displacement) == ("indexed", 0, -2)
    assert indexed.index == (False, 1, "l")
    assert (indexed.index.address, indexed.index.reg, indexed.index.size) == (False, 1, "l")
    pc_indexed = varodine.decode(bytes.fromhex("41fbb010"), 0, base=0x100).operands[0]
    assert (pc_indexed.kind, pc_indexed.address, pc_indexed.index) == ("pc_indexed", 0x112, (True, 3, "w"))
    assert repr(pc_indexed) == (
        "Operand(kind='pc_indexed', displacement=16, address=0x112, "
        "index=IndexRegister(address=True, reg=3, size='w'))")

    immediate, absolute = varodine.decode(bytes.fromhex("0c78 8000 fff0"), 0).operands
    assert (immediate.kind, immediate.value) == ("immediate", 0x8000)
    assert (absolute.kind, absolute.value, absolute.address) == ("absolute_short", 0xFFF0, 0xFFFFFFF0)


def test_movem_register_lists_mean_the_same_registers_in_both_layouts():
    # The predecrement mask $C0C0 is the control mask $0303 turned round.
    store, load = varodine.decode(WORKED, 6), varodine.decode(WORKED, 16)
    assert load.text == "movem.l (a7)+,a1/a0/d1/d0"
    assert [operand.kind for operand in store.operands] == ["register_list", "predecrement"]
    assert [operand.kind for operand in load.operands] == ["postincrement", "register_list"]
    assert store.operands[0].registers == load.operands[1].registers == 0x0303
    assert store.operands[1].reg == load.operands[0].reg == 7


def test_every_buffer_is_read_in_place(tmp_path):
    path = tmp_path / "worked.bin"
    path.write_bytes(WORKED)
    with open(path, "r+b") as file, mmap.mmap(file.fileno(), 0) as mapped:
        for data in (WORKED, bytearray(WORKED), memoryview(WORKED), mapped, array.array("B", WORKED)):
            assert listing_of(varodine.disassemble(data)) == varodine.listing(data) == varodine.listing(WORKED)
            assert varodine.decode(data, 2).text == "lea.l $0014(pc),a0"
        mapped[0:2] = b"\x4e\x75"
        assert varodine.decode(mapped, 0).text == "rts"

    changing = bytearray(WORKED)
    changing[0:2] = b"\x70\x05"
    assert varodine.decode(changing, 0).text == "moveq.l #$05,d0"
    iterator = varodine.disassemble(changing)
    next(iterator)
    changing[2:6] = b"\x4e\x71\x4e\x71"
    assert next(iterator).text == "nop"
    # The iterator holds the buffer: the bytearray cannot be resized under it.
    with pytest.raises(BufferError):
        changing.append(0)
    del iterator
    changing.append(0)


def test_the_iterator_keeps_its_data_alive():
    data = array.array("B", WORKED)
    watch = weakref.ref(data)
    iterator = varodine.disassemble(data)
    del data
    gc.collect()
    assert watch() is not None
    assert listing_of(iterator) == varodine.listing(WORKED)
    del iterator
    gc.collect()
    assert watch() is None


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: varodine.decode(42), TypeError),
        (lambda: varodine.decode("4e71"), TypeError),
        (lambda: varodine.listing(None), TypeError),
        (lambda: varodine.disassemble(object()), TypeError),
        (lambda: varodine.decode(memoryview(WORKED)[::2]), BufferError),
        (lambda: varodine.decode(array.array("H", [0x4E71])), ValueError),
        (lambda: varodine.decode(WORKED, -1), IndexError),
        (lambda: varodine.decode(WORKED, len(WORKED)), IndexError),
        (lambda: varodine.decode(b""), IndexError),
        (lambda: varodine.decode(WORKED, 0, base=-1), ValueError),
        (lambda: varodine.decode(WORKED, 0, base=1 << 32), ValueError),
        (lambda: varodine.disassemble(WORKED, start=-1), ValueError),
        (lambda: varodine.listing(WORKED, -2), ValueError),
        (lambda: varodine.Instruction(), TypeError),
    ],
)
def test_bad_arguments_raise(call, error):
    with pytest.raises(error):
        call()


@pytest.mark.parametrize("start, end", [(0, 0), (2, 7), (6, 1), (20, -5), (22, 0), (23, 0), (1 << 40, 0), (3, 1 << 40)])
def test_disassemble_lists_what_listing_lists(start, end):
    instructions = list(varodine.disassemble(WORKED, start, end))
    assert listing_of(instructions) == varodine.listing(WORKED, start, end)
    for before, after in zip(instructions, instructions[1:]):
        assert after.offset == before.offset + before.length


def test_the_bundled_image_lists_as_its_listing():
    image = (DATA / "all_families.bin").read_bytes()
    expected = (DATA / "all_families.asm").read_text()
    assert varodine.listing(image) == expected
    assert listing_of(varodine.disassemble(image)) == expected


@pytest.mark.skipif("VARODINE_PROGRAM" not in os.environ, reason="VARODINE_PROGRAM names no built program")
@pytest.mark.parametrize("arguments", [(), (1001, 40000)])
def test_random_bytes_list_as_the_program_lists_them(tmp_path, arguments):
    image = random.Random(68000).randbytes(64 * 1024)
    (tmp_path / "random.bin").write_bytes(image)
    subprocess.run([os.environ["VARODINE_PROGRAM"], "random.bin", "random.asm", *map(str, arguments)],
                   cwd=tmp_path, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    expected = (tmp_path / "random.asm").read_bytes().decode("ascii")
    assert varodine.listing(image, *arguments) == expected
    assert listing_of(varodine.disassemble(image, *arguments)) == expected
