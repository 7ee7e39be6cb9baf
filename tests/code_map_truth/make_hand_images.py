#!/usr/bin/env python3
"""Builds the hand-written test cartridges of hand/ and writes down their
ground truth, in the same form as make_images.py does for the compiled ones.

    make_hand_images.py OUTDIR [--as AS] [--only NAME]...

Each cartridge is one source of hand/ in the assembler's MRI syntax
(m68k-linux-gnu-as -m68000 --mri), linked by hand/hand.ld into a flat image:
the vector table at its first byte, the header at $100, then code with its
tables and data. For each image NAME (hand_*), OUTDIR holds NAME.bin (its
header's checksum written), NAME.base, NAME.elf, NAME.map, NAME.truth.json
and NAME.work/ (the object), as make_images.py says. Run alone, it appends the names it built to
OUTDIR/index.txt; make_images.py builds them too, after the compiled ones.

The truth comes from the ELF alone, never from the source:

- functions are the FUNC symbols and their sizes, data the objects (and the
  sections other than .text), as for the compiled cartridges;
- jump tables are the objects named jumptable_word_* (word offsets, from
  the table's start or, when a symbol NAME_base exists, from there),
  jumptable_long_* (long code addresses), jumptable_bra_* (bra.w),
  jumptable_bras_* (bra.s, two bytes an entry) and jumptable_jmp_* (jmp
  addr.l, six bytes an entry); the last two are of the form
  branch_instructions. A table whose index starts at 1 is the object of its
  real entries only. Every entry must lead to a function's first byte;
- what each function does is objdump's decoding of the ELF: a branch, jsr
  or jmp to a function's first byte is a direct call; an operand that
  addresses a table (from its start less one entry, for indices from 1, to
  its end) makes the function a dispatch of it; an immediate or an
  address operand (lea, pea, move.l #) equal to a function's first byte
  stores that function's address;
- a function is reached by flow when a chain of direct calls, of
  dispatches through tables of any form and of stored addresses leads to it
  from a function that a vector points at (a stored address is called
  later from another path: the map should follow it as flow); it is
  reached through pointers when only data other than tables holds its
  address; the rest is never reached.
"""

import argparse
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_images  # noqa: E402
from make_images import ReadSections, ReadSymbols, Run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
HAND = make_images.HAND

# (name, source in hand/, load address).
IMAGES = [
    ("hand_objects", "objects.s", 0x00000000),
    ("hand_script", "script.s", 0x00000000),
    ("hand_objects_at_FC0000", "objects.s", 0x00FC0000),
    ("hand_shooter", "shooter.s", 0x00000000),
]

# Table prefixes: form, bytes an entry.
TABLE_PREFIXES = (("jumptable_word_", "word_offsets", 2), ("jumptable_long_", "long_addresses", 4),
                  ("jumptable_bras_", "branch_instructions", 2), ("jumptable_bra_", "branch_instructions", 4),
                  ("jumptable_jmp_", "branch_instructions", 6))
FLOW = re.compile(r"^(jsr|jmp|bsr[sw]?|bra[sw]?|b[a-z]{2}[sw]?|db[a-z]{1,2})$")
ADDRESS = re.compile(r"\b([0-9a-f]+) <")
IMMEDIATE = re.compile(r"#(-?\d+)")
# Long operations, whose immediate may be an address (move.l #Routine,...).
LONG_MNEMONIC = re.compile(r"^[a-z]+l$")
INSTRUCTION = re.compile(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t(\S+)\s*(.*)$")


class Tools:
    def __init__(self, assembler):
        self.assembler = assembler
        prefix = assembler[:-2] if assembler.endswith("as") else ""
        self.ld = prefix + "ld"
        self.readelf = prefix + "readelf"
        self.objcopy = prefix + "objcopy"
        self.objdump = prefix + "objdump"


def Build(tools, outdir, name, source, base):
    work = os.path.join(outdir, name + ".work")
    os.makedirs(work, exist_ok=True)
    obj = os.path.join(work, os.path.splitext(source)[0] + ".o")
    Run([tools.assembler, "-m68000", "--mri", "-I", HAND, "-o", obj, os.path.join(HAND, source)])
    elf = os.path.join(outdir, name + ".elf")
    # The address before the script, which reads it.
    Run([tools.ld, "--defsym=IMAGE_BASE=0x%08X" % base, "-T", os.path.join(HAND, "hand.ld"),
         "-Map=" + os.path.join(outdir, name + ".map"), "--build-id=none", "--emit-relocs", "--no-warn-rwx-segments", "-o", elf, obj])
    binary = os.path.join(outdir, name + ".bin")
    Run([tools.objcopy, "-O", "binary", elf, binary])
    make_images.WriteChecksum(binary)
    with open(os.path.join(outdir, name + ".base"), "w") as f:
        f.write("0x%08X\n" % base)
    return elf, binary


def Fail(elf, message):
    sys.stderr.write("%s: %s\n" % (elf, message))
    raise SystemExit(1)


def Truth(tools, name, source, base, elf, binary):
    with open(binary, "rb") as f:
        image = f.read()
    size = len(image)
    sections = ReadSections(tools, elf)
    # Symbols of the image: not the assembler's numbers (equ, set), which
    # are absolute.
    symbols = [s for s in ReadSymbols(tools, elf) if s["ndx"] not in ("ABS", "UND") and s["type"] != "SECTION"]

    def Offset(address):
        return (address - base) & 0xFFFFFFFF

    def Long(offset):
        return int.from_bytes(image[offset:offset + 4], "big")

    def Signed(value, bits):
        return value - (1 << bits) if value & (1 << (bits - 1)) else value

    text = next(s for s in sections if s["name"] == ".text")
    text_start, text_end = Offset(text["address"]), Offset(text["address"]) + text["size"]

    funcs = {}
    for s in symbols:
        if s["type"] == "FUNC":
            if s["size"] == 0:
                Fail(elf, "the routine %s has no size" % s["name"])
            start = Offset(s["value"])
            funcs[s["name"]] = {"name": s["name"], "start": start, "end": start + s["size"]}
    by_start = {f["start"]: f["name"] for f in funcs.values()}

    def Containing(offset):
        return next((f["name"] for f in funcs.values() if f["start"] <= offset < f["end"]), None)

    # Jump tables, and the function at each entry's target.
    named = {s["name"]: s["value"] for s in symbols}
    tables = []
    for s in symbols:
        if s["type"] != "OBJECT":
            continue
        prefix = next((p for p in TABLE_PREFIXES if s["name"].startswith(p[0])), None)
        if prefix is None:
            continue
        _, form, entry_size = prefix
        start = Offset(s["value"])
        if s["size"] == 0 or s["size"] % entry_size:
            Fail(elf, "the table %s is %d bytes, not entries of %d" % (s["name"], s["size"], entry_size))
        table_base = named.get(s["name"] + "_base", s["value"]) if form == "word_offsets" else 0
        targets = []
        for entry in range(start, start + s["size"], entry_size):
            word = int.from_bytes(image[entry:entry + 2], "big")
            if form == "word_offsets":
                target = Offset(table_base + Signed(word, 16))
            elif form == "long_addresses":
                target = Offset(Long(entry))
            elif entry_size == 2 and word >> 8 == 0x60 and word & 0xFF:
                target = entry + 2 + Signed(word & 0xFF, 8)
            elif entry_size == 4 and word == 0x6000:
                target = entry + 2 + Signed(int.from_bytes(image[entry + 2:entry + 4], "big"), 16)
            elif entry_size == 6 and word == 0x4EF9:
                target = Offset(Long(entry + 2))
            else:
                Fail(elf, "the entry at $%06X of %s is no %d-byte branch" % (entry, s["name"], entry_size))
            if target not in by_start:
                Fail(elf, "the entry at $%06X of %s leads to $%06X, no routine's start" % (entry, s["name"], target))
            targets.append(by_start[target])
        tables.append({"offset": start, "entries": s["size"] // entry_size, "entry_size": entry_size, "form": form,
                       "table_base": table_base, "label": s["name"], "targets": targets})
    tables.sort(key=lambda t: t["offset"])

    kinds = make_images.ByteKinds(size, sections, funcs, symbols, tables, text_start, text_end, Offset)

    # objdump's decoding: where each instruction starts, and what each
    # function calls, dispatches and stores.
    instructions = []
    calls = {f: set() for f in funcs}
    dispatches = {f: set() for f in funcs}
    stores = {f: set() for f in funcs}
    for line in Run([tools.objdump, "-d", "-j", ".text", elf]).splitlines():
        m = INSTRUCTION.match(line)
        if not m:
            continue
        offset = Offset(int(m.group(1), 16))
        if offset >= size or kinds[offset] != ord("c"):
            continue
        instructions.append(offset)
        caller = Containing(offset)
        mnemonic, operands = m.group(3), m.group(4)
        addresses = [Offset(int(a, 16)) for a in ADDRESS.findall(operands)]
        immediates = [Offset(int(i) & 0xFFFFFFFF) for i in IMMEDIATE.findall(operands)] if LONG_MNEMONIC.match(
            mnemonic) else []
        direct = FLOW.match(mnemonic) and ",%" not in operands and len(addresses) == 1
        for a in addresses + immediates:
            for t in tables:
                if t["offset"] - t["entry_size"] <= a < t["offset"] + t["entries"] * t["entry_size"]:
                    dispatches[caller].add(t["label"])
            if a in by_start and by_start[a] != caller:
                (calls if direct else stores)[caller].add(by_start[a])
    by_label = {t["label"]: t for t in tables}
    for t in tables:
        t["dispatched_by"] = sorted((f for f in funcs if t["label"] in dispatches[f]), key=lambda f: funcs[f]["start"])
        if not t["dispatched_by"]:
            Fail(elf, "no routine reads the table %s" % t["label"])
        t["function"] = t["dispatched_by"][0]

    runs = make_images.Runs(kinds)

    # How each function is reached.
    vectors = []
    for number in range(1, min(64, size // 4)):
        target = by_start.get(Offset(Long(4 * number)))
        if target:
            vectors.append({"vector": number, "function": target})
    reach = {}

    def Follow(work, how):
        """Each function of the work list, and what it calls, dispatches to
        and stores, reached `how` unless reached already."""
        while work:
            f, via = work.pop(0)
            if f in reach:
                continue
            reach[f] = (how, via)
            work += [(g, "called by " + f) for g in sorted(calls[f])]
            for label in sorted(dispatches[f]):
                work += [(g, "in %s, read by %s" % (label, f)) for g in by_label[label]["targets"]]
            work += [(g, "address stored by " + f) for g in sorted(stores[f])]

    Follow([(v["function"], "vector %d" % v["vector"]) for v in vectors], "flow")
    # Longs of data other than the tables that hold a function's address.
    work = []
    for s in symbols:
        start = Offset(s["value"])
        if s["type"] == "OBJECT" and start < size and s["name"] not in by_label and s["name"] != "VectorTable":
            for o in range(start, start + s["size"] - 3, 2):
                if Offset(Long(o)) in by_start:
                    work.append((by_start[Offset(Long(o))], "held in %s" % s["name"]))
    Follow(work, "pointer")
    functions = []
    for f in sorted(funcs.values(), key=lambda x: x["start"]):
        how, via = reach.get(f["name"], ("none", "never called, dispatched or stored"))
        functions.append(dict(f, reach=how, via=via, calls=sorted(calls[f["name"]])))

    fills, objects = make_images.FillsAndObjects(image, sections, symbols, Offset)
    return {
        "name": name, "options": ["hand/" + source], "base": base, "size": size, "objects": objects,
        "sections": [{"name": x["name"], "start": Offset(x["address"]), "end": Offset(x["address"]) + x["size"]}
                     for x in sections],
        "vectors": vectors, "functions": functions, "tables": tables, "bytes": runs,
        "strings": [], "fills": fills, "instructions": instructions, "pointer_tables": [],
        "hand_written": True,
    }


def BuildAll(outdir, assembler, only):
    """Builds the hand images (those of `only`, when given) into outdir and
    returns their names; None when the assembler is not installed."""
    if shutil.which(assembler) is None:
        return None
    tools = Tools(assembler)
    built = []
    for name, source, base in IMAGES:
        if only and name not in only:
            continue
        elf, binary = Build(tools, outdir, name, source, base)
        truth = Truth(tools, name, source, base, elf, binary)
        with open(os.path.join(outdir, name + ".truth.json"), "w") as f:
            json.dump(truth, f, indent=1)
        built.append(name)
    return built


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir")
    parser.add_argument("--as", dest="assembler", default="m68k-linux-gnu-as")
    parser.add_argument("--only", action="append", default=[], help="build only this image (repeatable)")
    arguments = parser.parse_args()
    os.makedirs(arguments.outdir, exist_ok=True)
    built = BuildAll(arguments.outdir, arguments.assembler, arguments.only)
    if built is None:
        print("%s not found: the images are not built" % arguments.assembler)
        return make_images.SKIPPED
    index = os.path.join(arguments.outdir, "index.txt")
    listed = open(index).read().split() if os.path.exists(index) else []
    with open(index, "w") as f:
        f.write("".join(n + "\n" for n in listed + [n for n in built if n not in listed]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
