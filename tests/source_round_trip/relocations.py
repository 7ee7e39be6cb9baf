#!/usr/bin/env python3
"""Whether the source of a linked image keeps its addresses as labels: the
linker's relocations against the source linked at another base.

    relocations.py --writer TOOL --work DIR [--pointer-scan] [--delta N] truth:DIR | ELF_IMAGE...

For each image whose ELF was linked with --emit-relocs (the compiled test
cartridges: truth:DIR takes every NAME of DIR/index.txt with its NAME.elf and
NAME.base), the writer's source (TOOL INPUT OUTPUT --base BASE) is assembled
and linked twice, at the base and at the base plus DELTA (default $1000),
as the source's header says. Every absolute field of the ELF's relocations
(R_68K_32, R_68K_16, R_68K_8) whose value is an address inside the image
must move by DELTA; one whose value lies outside it (work RAM, the ports)
must not; and no other byte may change. The table counts, per image: the
fields, those that did not move as they must and that the source does not
list among the values it could not decide (missed: an address kept as a
number without a word, or a fixed address written as a label), those that
it lists (asked: the user must settle them), the listed values that are no
field (numbers rightly kept), and the runs of bytes that moved where no
field is (false: a number written as a label). The first few missed and
false are shown with the bytes there at both links. The first link must
give the image back (the round trip). Exit 1 on a failed build or round
trip, on any false address and, with --no-missed, on any missed one; 0
otherwise. 77 without m68k-linux-gnu-as.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
SIZES = {"R_68K_32": 4, "R_68K_16": 2, "R_68K_8": 1}
SHOWN = 3


def Run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(command), (result.stderr or result.stdout).strip()))
    return result.stdout


def Fields(elf, base, size):
    """(offset, bytes) of each absolute relocation field inside the image."""
    fields = []
    for line in Run(["m68k-linux-gnu-readelf", "-r", "--wide", elf]).splitlines():
        parts = line.split()
        if len(parts) < 3 or parts[2] not in SIZES:
            continue
        offset = (int(parts[0], 16) - base) & 0xFFFFFFFF
        if offset + SIZES[parts[2]] <= size:
            fields.append((offset, SIZES[parts[2]]))
    return sorted(set(fields))


def Linked(source, folder, link):
    """The bytes that the source gives linked at `link` (the filler before a
    base that is not a multiple of 4 cut off, as its header says)."""
    header = open(source).read(4096)
    cut = re.search(r"tail -c \+(\d+) ", header)
    skip = int(cut.group(1)) - 1 if cut else 0
    obj, elf, out = (os.path.join(folder, name) for name in ("image.o", "linked.elf", "linked.bin"))
    Run(["m68k-linux-gnu-as", "-m68000", "--mri", "-o", obj, source])
    Run(["m68k-linux-gnu-ld", "-Ttext=0x%X" % (link - skip), "-o", elf, obj])
    Run(["m68k-linux-gnu-objcopy", "-O", "binary", "-j", ".text", elf, out])
    return open(out, "rb").read()[skip:]


LISTED = re.compile(r"^;   \$([0-9A-F]{8}) in (?:the instruction|data) at \$([0-9A-F]{8})")


def Listed(source, base):
    """The (offset, value) of each value that the source's header lists as
    undecided: the instruction's offset or the data long's."""
    listed = []
    with open(source) as text:
        for line in text:
            match = LISTED.match(line)
            if match:
                listed.append(((int(match.group(2), 16) - base) & 0xFFFFFFFF, int(match.group(1), 16)))
    return listed


def Asked(offset, image, listed):
    """Whether the field at `offset` is a listed value: in data at the
    offset, or in an instruction that starts up to 8 bytes before it."""
    value = Value(image, offset, 4)
    return any(at <= offset <= at + 8 and wanted == value for at, wanted in listed)


def Value(data, offset, size):
    return int.from_bytes(data[offset:offset + size], "big")


def Compare(image, moved, fields, base, delta):
    """(missed, false) between the image and its source linked `delta` higher:
    each a list of offsets. A field whose value points into the image must
    move by delta, any other must stay; a run of changed bytes outside every
    field is one false address."""
    size = len(image)
    missed, covered = [], bytearray(size)
    for offset, width in fields:
        value = Value(image, offset, width)
        mask = (1 << (8 * width)) - 1
        if width == 2:
            value = (value - 0x10000 if value & 0x8000 else value) & 0xFFFFFFFF  # an absolute short
        inside = (value - base) & 0xFFFFFFFF < size
        expected = (Value(image, offset, width) + (delta if inside else 0)) & mask
        if Value(moved, offset, width) != expected:
            missed.append(offset)
        covered[offset:offset + width] = b"\1" * width
    false, offset = [], 0
    while offset < size:
        if image[offset] != moved[offset] and not covered[offset]:
            false.append(offset)
            while offset < size and image[offset] != moved[offset] and not covered[offset]:
                offset += 1
        offset += 1
    return missed, false


def Images(arguments):
    for argument in arguments:
        if argument.startswith("truth:"):
            folder = argument[6:]
            for name in open(os.path.join(folder, "index.txt")).read().split():
                elf = os.path.join(folder, name + ".elf")
                if os.path.exists(elf) and "rela" in Run(["m68k-linux-gnu-readelf", "-S", "--wide", elf]):
                    base = int(open(os.path.join(folder, name + ".base")).read().strip(), 16)
                    yield name, os.path.join(folder, name + ".bin"), elf, base
        else:
            raise SystemExit("relocations.py: give truth:DIR")


def Parser(description, tool):
    """The options of the checks of the cartridges' sources: the program
    that writes them, the work folder, the pass and the images."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument(tool, required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--pointer-scan", action="store_true")
    parser.add_argument("images", nargs="+")
    return parser


def Assembles():
    """Whether GNU as for m68k is there (else the check is skipped)."""
    if shutil.which("m68k-linux-gnu-as") is None:
        print("m68k-linux-gnu-as not found: skipped")
        return False
    return True


def main():
    parser = Parser(__doc__, "--writer")
    parser.add_argument("--delta", type=lambda text: int(text, 0), default=0x1000)
    parser.add_argument("--no-missed", action="store_true", help="any missed address fails")
    arguments = parser.parse_args()
    if not Assembles():
        return SKIPPED
    failed = False
    print("%-22s %7s %7s %7s %7s %7s" % ("image", "fields", "missed", "asked", "numbers", "false"))
    for name, path, elf, base in Images(arguments.images):
        image = open(path, "rb").read()
        folder = os.path.join(arguments.work, name + (".pointer" if arguments.pointer_scan else ""))
        os.makedirs(folder, exist_ok=True)
        source = os.path.join(folder, "image.s")
        options = ["--base", "0x%08X" % base] + (["--pointer-scan"] if arguments.pointer_scan else [])
        try:
            Run([arguments.writer, path, source] + options)
            if Linked(source, folder, base) != image:
                print("%-22s the source does not give the image back" % name)
                failed = True
                continue
            moved = Linked(source, folder, base + arguments.delta)
        except RuntimeError as error:
            print("%-22s %s" % (name, error))
            failed = True
            continue
        fields = Fields(elf, base, len(image))
        missed, false = Compare(image, moved, fields, base, arguments.delta)
        listed = Listed(source, base)
        asked = [offset for offset in missed if Asked(offset, image, listed)]
        missed = [offset for offset in missed if offset not in asked]
        field_offsets = {offset for offset, _ in fields}
        numbers = sum(1 for at, value in listed
                      if not any(o in field_offsets and Value(image, o, 4) == value for o in range(at, at + 9)))
        print("%-22s %7d %7d %7d %7d %7d" % (name, len(fields), len(missed), len(asked), numbers, len(false)))
        failed |= bool(false) or (arguments.no_missed and bool(missed))
        for kind, offsets in (("missed", missed), ("false", false)):
            for offset in offsets[:SHOWN]:
                print("    %s at $%08X: %s, linked $%X higher %s" % (kind, base + offset, image[offset:offset + 4].hex(),
                                                                    arguments.delta, moved[offset:offset + 4].hex()))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
