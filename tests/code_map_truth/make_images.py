#!/usr/bin/env python3
"""Builds the test cartridges of cart/ and writes down their ground truth.

    make_images.py OUTDIR [--gcc GCC] [--only NAME]...
    make_images.py --names

The cartridge (cart/crt0.S, the C files of cart/, linked by cart/cart.ld) is
compiled with m68k-linux-gnu-gcc -m68000 at -O0, -O1, -O2 and -Os, loaded at
0, at -O2 once more with -fno-function-cse, at -O2 and -Os once more at
$00FC0000, and at -O2 at $7FFFF000 (the image's addresses cross the sign
bit). Nothing else is linked in (the
long arithmetic that gcc calls is cart/arith.c: Debian's libgcc for m68k is
68020 code). For each image NAME, OUTDIR
holds:

    NAME.bin         the flat image (objcopy -O binary), vector table first
    NAME.base        its load address, one line in hexadecimal ("0x00000000")
    NAME.elf         the linked program, with every local label kept (-Wa,-L)
    NAME.map         the linker's map
    NAME.truth.json  what each byte is, the functions and how they are reached,
                     the jump tables and their exact lengths
    NAME.work/       the compiler's assembler output and the objects

and OUTDIR/index.txt names the images, one a line, in the order built: the
compiled ones, then the hand-written ones of hand/ (make_hand_images.py,
with the assembler beside the compiler); --names prints those names
without building anything (for a build system that names a test after
each). Each image's header checksum is written into it after objcopy: the
cartridges check it at start. Other
tests (the source writer's round trip) take the images from there: every
NAME.bin listed in index.txt at the address in NAME.base.

The truth comes from the ELF and the compiler's own output, never from the
image: functions are the FUNC symbols and their sizes; data is every byte of
the sections other than .text and the objects inside .text; a jump table is a
label of the compiler's output followed by `.word .Lcase-.Ltable` lines (its
exact length is their count), or one of crt0's jumptable_bra_* (bra.w
instructions), jumptable_long_* (long code addresses) and jumptable_word_*
(word offsets from the table's start) objects. A function
is reached by flow when a chain of direct calls and jumps (jsr, bsr, jra,
jmp, bra to a function's name) leads to it from a function that a vector of
the table points at; it is reached through pointers when its address is taken
in code (lea, pea, move.l #) or held in data, by a function reached either way
or in any data section; the rest is never reached. The exit code is 77 when
the compiler is not installed. Where each instruction of the code starts is
objdump's decoding of the ELF (a black box here), which starts afresh at every
symbol and local label.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
CART = os.path.join(HERE, "cart")
# The hand-written cartridges' sources; crt0.S takes the screen's font from
# there.
HAND = os.path.join(HERE, "hand")
C_FILES = ["main.c", "video.c", "interp.c", "handlers.c", "world.c", "tables.c", "arith.c"]
ASM_FILES = ["crt0.S"]

# (name, compiler options, load address). gcc at -O1 and above calls a
# function that it calls several times through a register (lea put_char,a3;
# jsr (a3)); with -fno-function-cse every call names its target.
IMAGES = [
    ("cart_O0", ["-O0"], 0x00000000),
    ("cart_O1", ["-O1"], 0x00000000),
    ("cart_O2", ["-O2"], 0x00000000),
    ("cart_Os", ["-Os"], 0x00000000),
    ("cart_O2_direct_calls", ["-O2", "-fno-function-cse"], 0x00000000),
    ("cart_O2_at_FC0000", ["-O2"], 0x00FC0000),
    ("cart_Os_at_FC0000", ["-Os"], 0x00FC0000),
    ("cart_O2_at_7FFFF000", ["-O2"], 0x7FFFF000),
]

# Strings in plain .rodata, not in sections that the linker may merge, so that
# their local labels (.LCn) stay in the ELF's symbols.
CFLAGS = ["-m68000", "-ffreestanding", "-fno-pic", "-nostdlib", "-fno-builtin", "-fno-merge-constants",
          "-Wall", "-Wextra"]
# Flow instructions whose operand, when it is a function's name, is a direct
# call or jump to it.
FLOW_MNEMONIC = re.compile(r"^(jsr|jbsr|bsr|jra|jbra|jmp|bra|j[a-z]{2}|b[a-z]{2})(\.[bwsl])?$")
SYMBOL = re.compile(r"[A-Za-z_.$][\w.$]*")


def Run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.stderr.write("failed: %s\n%s%s" % (" ".join(command), result.stdout, result.stderr))
        raise SystemExit(1)
    return result.stdout


class Tools:
    def __init__(self, gcc):
        self.gcc = gcc
        prefix = gcc[:-3] if gcc.endswith("gcc") else ""
        self.readelf = prefix + "readelf"
        self.objcopy = prefix + "objcopy"
        self.objdump = prefix + "objdump"


# --- The compiler's assembler output -------------------------------------

class AsmFile:
    """What one assembler file says: its functions' direct calls and taken
    addresses, the function addresses held in its data, and its jump
    tables (label, count of entries)."""

    def __init__(self, path):
        self.file_name = None
        self.functions = set()      # names declared @function
        self.calls = {}             # function -> set of symbols called or jumped to directly
        self.taken = {}             # function -> set of symbols whose address it takes
        self.data_refs = set()      # symbols held by .long in data sections
        self.tables = []            # (label, entries)
        self.strings = []           # (label, text): a label and one .string of printable text
        with open(path) as f:
            lines = [self.StripComment(line) for line in f]
        for line in lines:
            m = re.match(r"\s*\.type\s+([\w.$]+)\s*,\s*@function", line)
            if m:
                self.functions.add(m.group(1))
        section = ".text"
        current = None
        i = 0
        while i < len(lines):
            line = lines[i].strip()
            i += 1
            if not line:
                continue
            m = re.match(r"\.file\s+\"([^\"]+)\"", line)
            if m:
                self.file_name = os.path.basename(m.group(1))
                continue
            m = re.match(r"(\.text|\.data|\.bss)\b", line)
            if m:
                section = m.group(1)
                continue
            m = re.match(r"\.section\s+([\w.$]+)", line)
            if m:
                section = m.group(1)
                continue
            m = re.match(r"([\w.$]+):$", line)
            if m:
                label = m.group(1)
                if label in self.functions:
                    current = label
                    self.calls.setdefault(current, set())
                    self.taken.setdefault(current, set())
                entries = 0
                while label.startswith(".L") and i + entries < len(lines) and re.match(
                        r"\s*\.word\s+[\w.$]+\s*-\s*%s\s*$" % re.escape(label), lines[i + entries]):
                    entries += 1
                if entries:
                    self.tables.append((label, entries))
                text = re.match(r'\s*\.string\s+"([ -!#-\[\]-~]+)"\s*$', lines[i]) if i < len(lines) else None
                if text and (i + 1 >= len(lines) or not re.match(r"\s*\.(ascii|string|byte)", lines[i + 1])):
                    self.strings.append((label, text.group(1)))
                continue
            in_text = section.startswith(".text") or section == ".vectors"
            if line.startswith("."):
                m = re.match(r"\.(long|int)\s+(.*)", line)
                if m:
                    # An address, not one plus or minus a number (debug_dump+2).
                    names = [item.strip() for item in m.group(2).split(",")
                             if re.match(r"^[A-Za-z_$][\w$]*$", item.strip())]
                    if in_text and current:
                        self.taken[current].update(names)
                    elif not in_text:
                        self.data_refs.update(names)
                continue
            if not in_text or current is None:
                continue
            parts = line.split(None, 1)
            mnemonic, operands = parts[0], parts[1] if len(parts) > 1 else ""
            names = [s for s in SYMBOL.findall(operands) if not s.startswith(".") and not s.startswith("%")]
            if FLOW_MNEMONIC.match(mnemonic) and re.match(r"^[A-Za-z_$][\w.$]*$", operands.strip()):
                self.calls[current].add(operands.strip())
            else:
                self.taken[current].update(names)

    @staticmethod
    def StripComment(line):
        # '|' starts a comment in m68k assembler, outside strings.
        out, quoted = [], False
        for ch in line:
            if ch == '"':
                quoted = not quoted
            if ch == "|" and not quoted:
                break
            out.append(ch)
        return "".join(out)


# --- The ELF ---------------------------------------------------------------

def ReadSections(tools, elf):
    sections = []
    for line in Run([tools.readelf, "-SW", elf]).splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+(\S+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+(\S*)", line)
        if m and m.group(2) == "PROGBITS" and "A" in m.group(5):
            sections.append({"name": m.group(1), "address": int(m.group(3), 16), "size": int(m.group(4), 16)})
    return sections


def ReadSymbols(tools, elf):
    """Every symbol, with the source file (the FILE symbol before it) of the
    local ones."""
    symbols = []
    file_name = None
    for line in Run([tools.readelf, "-sW", elf]).splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].endswith(":") or not fields[0][:-1].isdigit():
            continue
        value, size, kind, bind, ndx, name = int(fields[1], 16), int(fields[2], 0), fields[3], fields[4], fields[6], fields[7]
        if kind == "FILE":
            file_name = name
            continue
        symbols.append({"name": name, "value": value, "size": size, "type": kind, "bind": bind,
                        "ndx": ndx, "file": file_name if bind == "LOCAL" else None})
    return symbols


# --- The truth's pieces that the hand-written images share ------------------

def ByteKinds(size, sections, funcs, symbols, tables, text_start, text_end, offset_of):
    """What each byte is: 'c' code (the functions), 'd' data (the sections
    other than .text, the objects inside it), 't' a jump table, 'p' padding
    (the linker's fill) where nothing else says."""
    kinds = bytearray(b"p" * size)
    for s in sections:
        if s["name"] != ".text":
            start = offset_of(s["address"])
            kinds[start:start + s["size"]] = b"d" * s["size"]
    for f in funcs.values():
        kinds[f["start"]:f["end"]] = b"c" * (f["end"] - f["start"])
    for s in symbols:
        start = offset_of(s["value"])
        if s["type"] == "OBJECT" and text_start <= start < text_end:
            kinds[start:start + s["size"]] = b"d" * s["size"]
    for t in tables:
        length = t["entries"] * t["entry_size"]
        kinds[t["offset"]:t["offset"] + length] = b"t" * length
    return kinds


def Runs(kinds):
    """The byte kinds as runs: [start, end, "code" | "data" | "table" | "padding"]."""
    runs = []
    names = {"c": "code", "d": "data", "t": "table", "p": "padding"}
    start = 0
    for i in range(1, len(kinds) + 1):
        if i == len(kinds) or kinds[i] != kinds[start]:
            runs.append([start, i, names[chr(kinds[start])]])
            start = i
    return runs


def FillsAndObjects(image, sections, symbols, offset_of):
    """The objects of one byte value (16 bytes or more) and the zero fill at
    the image's end; every object inside the image, in order."""
    size = len(image)
    fills = [{"name": s["name"], "start": offset_of(s["value"]), "end": offset_of(s["value"]) + s["size"]}
             for s in symbols if s["type"] == "OBJECT" and s["size"] >= 16 and offset_of(s["value"]) + s["size"] <= size
             and len(set(image[offset_of(s["value"]):offset_of(s["value"]) + s["size"]])) == 1]
    fills += [{"name": x["name"], "start": offset_of(x["address"]), "end": offset_of(x["address"]) + x["size"]}
              for x in sections if x["name"] == ".fill"]
    objects = sorted(({"name": s["name"], "start": offset_of(s["value"]), "end": offset_of(s["value"]) + s["size"]}
                      for s in symbols if s["type"] == "OBJECT" and offset_of(s["value"]) < size),
                     key=lambda o: o["start"])
    return fills, objects


# --- Building and the truth ------------------------------------------------

CHECKSUM_OFFSET = 0x18E
CHECKSUM_START = 0x200


def Checksum(image):
    """A Mega Drive header's checksum: the 16-bit sum of the big-endian
    words from $200 to the image's end (an odd last byte as a word's high
    byte)."""
    data = bytes(image[CHECKSUM_START:])
    if len(data) % 2:
        data += b"\0"
    return sum(int.from_bytes(data[k:k + 2], "big") for k in range(0, len(data), 2)) & 0xFFFF


def WriteChecksum(binary):
    """The header's checksum of the image file written into it, at $18E:
    the cartridge checks it at start."""
    with open(binary, "r+b") as f:
        image = f.read()
        f.seek(CHECKSUM_OFFSET)
        f.write(Checksum(image).to_bytes(2, "big"))


def Build(tools, outdir, name, options, base):
    work = os.path.join(outdir, name + ".work")
    os.makedirs(work, exist_ok=True)
    objects, asm_paths = [], []
    for c_file in C_FILES:
        stem = os.path.splitext(c_file)[0]
        asm = os.path.join(work, stem + ".s")
        obj = os.path.join(work, stem + ".o")
        Run([tools.gcc] + CFLAGS + options + ["-S", "-o", asm, os.path.join(CART, c_file)])
        Run([tools.gcc, "-m68000", "-c", "-Wa,-L", "-o", obj, asm])
        objects.append(obj)
        asm_paths.append(asm)
    for asm_file in ASM_FILES:
        stem = os.path.splitext(asm_file)[0]
        obj = os.path.join(work, stem + ".o")
        Run([tools.gcc, "-m68000", "-c", "-Wa,-L", "-Wa,-I," + HAND, "-o", obj, os.path.join(CART, asm_file)])
        objects.insert(0, obj)
        asm_paths.insert(0, os.path.join(CART, asm_file))
    elf = os.path.join(outdir, name + ".elf")
    map_path = os.path.join(outdir, name + ".map")
    Run([tools.gcc, "-m68000", "-nostdlib", "-static", "-T", os.path.join(CART, "cart.ld"),
         "-Wl,--defsym=IMAGE_BASE=0x%08X" % base, "-Wl,-Map=" + map_path, "-Wl,--build-id=none", "-Wl,--emit-relocs",
         "-Wl,--no-warn-rwx-segments", "-o", elf] + objects)
    binary = os.path.join(outdir, name + ".bin")
    Run([tools.objcopy, "-O", "binary", elf, binary])
    WriteChecksum(binary)
    with open(os.path.join(outdir, name + ".base"), "w") as f:
        f.write("0x%08X\n" % base)
    return elf, binary, asm_paths


def Truth(tools, name, options, base, elf, binary, asm_paths):
    with open(binary, "rb") as f:
        image = f.read()
    size = len(image)
    sections = ReadSections(tools, elf)
    symbols = ReadSymbols(tools, elf)
    asm_files = [AsmFile(path) for path in asm_paths]

    def Offset(address):
        return (address - base) & 0xFFFFFFFF

    text = next(s for s in sections if s["name"] == ".text")
    text_start, text_end = Offset(text["address"]), Offset(text["address"]) + text["size"]

    # Functions: the FUNC symbols, each with its size.
    funcs = {}
    for s in symbols:
        if s["type"] != "FUNC":
            continue
        if s["size"] == 0:
            sys.stderr.write("%s: the function %s has no size\n" % (elf, s["name"]))
            raise SystemExit(1)
        start = Offset(s["value"])
        funcs[s["name"]] = {"name": s["name"], "start": start, "end": start + s["size"]}
    # Every name that starts a function stands for it.
    aliases = {}
    for s in symbols:
        if s["type"] in ("FUNC", "NOTYPE") and not s["name"].startswith("."):
            for f in funcs.values():
                if Offset(s["value"]) == f["start"]:
                    aliases[s["name"]] = f["name"]

    # Jump tables.
    tables = []
    by_file = {}
    for s in symbols:
        if s["file"] and s["name"].startswith(".L"):
            by_file[(s["file"], s["name"])] = s["value"]
    for asm in asm_files:
        for label, entries in asm.tables:
            address = by_file[(asm.file_name, label)]
            tables.append({"offset": Offset(address), "entries": entries, "entry_size": 2,
                           "form": "word_offsets", "table_base": address, "label": "%s:%s" % (asm.file_name, label)})
    hand_written = (("jumptable_bra_", "branch_instructions", 4), ("jumptable_long_", "long_addresses", 4),
                    ("jumptable_word_", "word_offsets", 2))
    for s in symbols:
        for prefix, form, entry_size in hand_written:
            if s["name"].startswith(prefix) and s["type"] == "OBJECT":
                tables.append({"offset": Offset(s["value"]), "entries": s["size"] // entry_size,
                               "entry_size": entry_size, "form": form,
                               "table_base": s["value"] if form == "word_offsets" else 0, "label": s["name"]})
    tables.sort(key=lambda t: t["offset"])
    for t in tables:
        t["function"] = next(f["name"] for f in funcs.values() if f["start"] <= t["offset"] < f["end"])

    kinds = ByteKinds(size, sections, funcs, symbols, tables, text_start, text_end, Offset)
    # Where each instruction of the code starts: objdump's decoding of the
    # ELF, which starts afresh at every symbol and every local label, so that
    # it is back in step after each table.
    instructions = []
    for line in Run([tools.objdump, "-d", "-j", ".text", elf]).splitlines():
        # An instruction's line, not a line of the bytes of a long one or of
        # an object's bytes: address, bytes, mnemonic.
        m = re.match(r"\s*([0-9a-f]+):\t[0-9a-f ]+\t\S", line)
        if m:
            offset = Offset(int(m.group(1), 16))
            if offset < size and kinds[offset] == ord("c"):
                instructions.append(offset)

    runs = Runs(kinds)

    # How each function is reached.
    calls, taken, data_refs = {}, {}, set()
    for asm in asm_files:
        for f, targets in asm.calls.items():
            calls.setdefault(f, set()).update(targets)
        for f, targets in asm.taken.items():
            taken.setdefault(f, set()).update(targets)
        data_refs |= asm.data_refs

    def Canonical(names_):
        return {aliases[n] for n in names_ if n in aliases}

    vectors = []
    for number in range(1, min(64, size // 4)):
        address = int.from_bytes(image[4 * number:4 * number + 4], "big")
        offset = Offset(address)
        target = next((f["name"] for f in funcs.values() if f["start"] == offset), None)
        if target:
            vectors.append({"vector": number, "function": target})
    reach = {}
    work = [(v["function"], "vector %d" % v["vector"]) for v in vectors]
    while work:
        f, via = work.pop(0)
        if f in reach:
            continue
        reach[f] = ("flow", via)
        work += [(g, "called by " + f) for g in sorted(Canonical(calls.get(f, ())))]
    work = [(g, "held in data") for g in sorted(Canonical(data_refs))]
    for f in sorted(reach):
        work += [(g, "address taken by " + f) for g in sorted(Canonical(taken.get(f, ())))]
    while work:
        f, via = work.pop(0)
        if f in reach:
            continue
        reach[f] = ("pointer", via)
        work += [(g, "called by " + f) for g in sorted(Canonical(calls.get(f, ())))]
        work += [(g, "address taken by " + f) for g in sorted(Canonical(taken.get(f, ())))]
    functions = []
    for f in sorted(funcs.values(), key=lambda x: x["start"]):
        how, via = reach.get(f["name"], ("none", "never called or pointed at"))
        direct = sorted(Canonical(calls.get(f["name"], ())) - {f["name"]})
        functions.append(dict(f, reach=how, via=via, calls=direct))

    # Tables of handlers: objects of data whose every long is a function's
    # address.
    starts = {f["start"] for f in funcs.values()}
    pointer_tables = []
    for s in symbols:
        start = Offset(s["value"])
        if (s["type"] == "OBJECT" and s["size"] and s["size"] % 4 == 0 and start + s["size"] <= size and
                kinds[start] == ord("d") and
                all(Offset(int.from_bytes(image[o:o + 4], "big")) in starts for o in range(start, start + s["size"], 4))):
            pointer_tables.append({"name": s["name"], "offset": start, "entries": s["size"] // 4})
    # Strings: a label of the compiler's output (.LCn or an object's name)
    # followed by one .string of printable text; their length counts the
    # terminating zero.
    by_name = {s["name"]: s["value"] for s in symbols if s["type"] == "OBJECT"}
    strings = []
    for asm in asm_files:
        for label, text in asm.strings:
            address = by_file.get((asm.file_name, label), by_name.get(label))
            if address is not None:
                strings.append({"offset": Offset(address), "length": len(text) + 1, "text": text})
    # Fill: objects of one byte value throughout, and the zero fill at the
    # image's end.
    fills, objects = FillsAndObjects(image, sections, symbols, Offset)
    return {
        "name": name, "options": options, "base": base, "size": size, "objects": objects,
        "sections": [{"name": s["name"], "start": Offset(s["address"]), "end": Offset(s["address"]) + s["size"]}
                     for s in sections],
        "vectors": vectors, "functions": functions, "tables": tables, "bytes": runs,
        "strings": sorted(strings, key=lambda x: x["offset"]), "fills": fills,
        "instructions": instructions, "pointer_tables": sorted(pointer_tables, key=lambda t: t["offset"]),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir", nargs="?")
    parser.add_argument("--gcc", default="m68k-linux-gnu-gcc")
    parser.add_argument("--only", action="append", default=[], help="build only this image (repeatable)")
    parser.add_argument("--names", action="store_true", help="print the images' names, build nothing")
    arguments = parser.parse_args()
    import make_hand_images
    if arguments.names:
        print("\n".join([name for name, _, _ in IMAGES] + [name for name, _, _ in make_hand_images.IMAGES]))
        return 0
    if arguments.outdir is None:
        parser.error("OUTDIR is needed")
    if shutil.which(arguments.gcc) is None:
        print("%s not found: the images are not built" % arguments.gcc)
        return SKIPPED
    tools = Tools(arguments.gcc)
    os.makedirs(arguments.outdir, exist_ok=True)
    # No index until every image is built and described.
    index = os.path.join(arguments.outdir, "index.txt")
    if os.path.exists(index):
        os.remove(index)
    built = []
    for name, options, base in IMAGES:
        if arguments.only and name not in arguments.only:
            continue
        elf, binary, asm_paths = Build(tools, arguments.outdir, name, options, base)
        truth = Truth(tools, name, options, base, elf, binary, asm_paths)
        with open(os.path.join(arguments.outdir, name + ".truth.json"), "w") as f:
            json.dump(truth, f, indent=1)
        built.append(name)
    # The hand-written cartridges (make_hand_images.py), with the assembler
    # beside the compiler.
    assembler = (arguments.gcc[:-3] if arguments.gcc.endswith("gcc") else "") + "as"
    built += make_hand_images.BuildAll(arguments.outdir, assembler, arguments.only) or []
    with open(index, "w") as f:
        f.write("".join(n + "\n" for n in built))
    return 0


if __name__ == "__main__":
    sys.exit(main())
