"""Every name of the module used as its stubs type it: checked by
mypy --strict against the stubs, and run against the module (test_stubs.py),
so that the types the stubs promise are the types the module gives."""

import mmap

import varodine

CODE = bytes.fromhex("6100000a 41fa000a 4e75 4e71 7005 4e75") + b"HELLO WORLD!" + bytes(8)
# An address read through a0, a number shifted, work RAM, a long alone in data.
VALUES = bytes.fromhex("203c0000001c 2040 3210 243c00000012 e58a 363900ff0000 4e75 0000 12345678 0000001c")


def use_the_decoder(data: bytes) -> list[object]:
    version: str = varodine.__version__
    instruction: varodine.Instruction = varodine.decode(data, 0, base=0x1000)
    target: int | None = instruction.target
    operands: tuple[varodine.Operand, ...] = instruction.operands
    operand = operands[0]
    index: varodine.IndexRegister | None = operand.index
    fields: list[object] = [version, target, index, instruction.offset, instruction.address, instruction.length,
                            instruction.valid, instruction.legal, instruction.text, instruction.mnemonic,
                            instruction.size, instruction.flow, instruction.bytes, instruction.bytes_in_image,
                            operand.kind, operand.reg, operand.displacement, operand.value, operand.address,
                            operand.registers]
    indexed = varodine.decode(bytes.fromhex("41f018fe"), 0).operands[0].index
    if indexed is not None:
        fields += [indexed.address, indexed.reg, indexed.size, varodine.IndexRegister.n_fields]
    disassembly: varodine.Disassembly = varodine.disassemble(data, start=0, end=0, base=0)
    fields += [[next_one.text for next_one in disassembly], varodine.listing(bytearray(data), 0, 0)]
    return fields


def use_the_map(data: bytes) -> list[object]:
    code_map: varodine.CodeMap = varodine.map_code(data, base=0, entries=[0], vectors=False, pointer_scan=False,
                                                   linear=False, platform="detect")
    regions: varodine.MapSequence[varodine.Region] = code_map.regions
    region: varodine.Region = regions[0]
    first_two: list[varodine.Region] = regions[0:2]
    instructions: varodine.MapSequence[int] = code_map.instructions
    labels: dict[int, varodine.Label] = code_map.labels
    label = labels[12]
    xref: varodine.Xref = code_map.xrefs[0]
    conflicts: varodine.MapSequence[varodine.Conflict] = code_map.conflicts
    fields: list[object] = [first_two, len(regions), 4 in instructions, [offset + 1 for offset in instructions],
                            region.start, region.end, region.kind, region.evidence, region.evidence_kind,
                            region.evidence_from, region.evidence_detail, region.entry_size, region.table_base,
                            region.table_form, label.name, label.kind, label.address, label.offset, xref.source,
                            xref.target, xref.kind, code_map.vector_table, code_map.base, code_map.size,
                            code_map.kind_at(0), code_map.region_at(0)]
    for conflict in conflicts:
        fields += [conflict.offset, conflict.source, conflict.kind]
    typed = varodine.map_code(VALUES, entries=[0], vectors=False, platform="mega_drive")
    values: varodine.MapSequence[varodine.TypedValue] = typed.values
    platform: str = typed.platform
    fields += [platform, typed.values_from(0), code_map.platform]
    for value in values:
        instruction: int | None = value.instruction
        fields += [value.at, instruction, value.operand, value.size, value.type, value.value, value.label,
                   value.evidence, value.evidence_kind, value.evidence_from, value.evidence_detail]
    source: str = varodine.source(memoryview(data), base=0, entries=(0,), vectors=False, pointer_scan=False,
                                  linear=(0, 0), platform="flat", input_name="code.bin")
    hinted = varodine.map_code(data, entries=[0], vectors=False, hints="label $0 start\n",
                               symbols=["0000000c T sub\n"], executed=None)
    fields += [hinted.labels[0].name, varodine.source(data, vectors=False, hints=None, symbols=None, executed="0\n")]
    return fields + [source]


def main() -> None:
    with mmap.mmap(-1, len(CODE)) as mapped:
        mapped.write(CODE)
        assert varodine.listing(mapped) == varodine.listing(CODE)
    assert len(use_the_decoder(CODE)) > 20
    assert len(use_the_map(CODE)) > 60


if __name__ == "__main__":
    main()
