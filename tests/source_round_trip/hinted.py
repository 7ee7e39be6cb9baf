#!/usr/bin/env python3
"""Whether hints settle what the map gets wrong, each changing what it
names, and the source still gives the image back.

    hinted.py --program VARODINE_SOURCE --fixture PATH --work DIR

PATH.bin is the fixture image (tests/code_map/fixtures/hinted.s, linked at
$1000), PATH.elf its ELF with the relocations kept, PATH.sym its symbols.
For each case below a hints file names places by the fixture's symbols; the
program writes the source with --hints, which is assembled and linked at
$1000 and at $2000 (relocations.py): it must give the image back, and
against the relocations the cases say how many addresses are missed (kept
as numbers), asked (listed as undecided) and false (a number written as a
label). Without hints the fixture shows one of each; the value hints settle
all three. The code hints (a data range over a routine a call reaches, a
table of one entry fewer and one more than the map reads) show in the
source's instructions. Exit 1 on any broken must, 77 without
m68k-linux-gnu-as.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import relocations  # noqa: E402

SKIPPED = 77
BASE = 0x1000
DELTA = 0x1000
VALUES = ["address {address_as_number}", "number {number_as_address} 1", "address {counts+4}"]
# name, hints, (missed, asked, false), lines the source must have (their
# text before a comment), and must not have.
CASES = [
    ("plain", [], (1, 1, 1), ["moveq.l #$5,d0", "moveq.l #$3,d0"], ["moveq.l #$4,d0"]),
    ("values", VALUES, (0, 0, 0), [], []),
    ("data", ["data {data_routine}-{counts}"], (1, 0, 1), [], ["moveq.l #$5,d0"]),
    ("shorter", ["table {table} words 3"], (1, 1, 1), [], ["moveq.l #$3,d0"]),
    ("longer", ["table {table} words 5"], (1, 1, 1), ["moveq.l #$4,d0"], []),
    ("all", VALUES + ["table {table} words 5", "data {data_routine}-{counts}", "label {start} main",
                      "comment {dispatch} The switch"],
     (0, 0, 0), ["moveq.l #$4,d0", "main", "; The switch"], ["moveq.l #$5,d0"]),
]


def Symbols(path):
    symbols = {}
    for line in open(path):
        fields = line.split()
        if len(fields) == 3:
            symbols[fields[2]] = int(fields[0], 16)
    return symbols


def Hints(symbols, lines):
    """The hints file: each "{name}" or "{name+N}" the symbol's address."""
    def Place(match):
        name, _, distance = match.group(1).partition("+")
        return "$%06X" % (symbols[name] + int(distance or "0"))
    return "".join(re.sub(r"\{([^}]+)\}", Place, line) + "\n" for line in lines)


def Lines(text):
    """Each line of the source stripped, and its text before a comment."""
    lines = set()
    for line in text.splitlines():
        lines.add(line.strip())
        lines.add(line.split(";")[0].strip())
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--work", required=True)
    arguments = parser.parse_args()
    if not relocations.Assembles():
        return SKIPPED
    image_path, elf = arguments.fixture + ".bin", arguments.fixture + ".elf"
    image = open(image_path, "rb").read()
    symbols = Symbols(arguments.fixture + ".sym")
    fields = relocations.Fields(elf, BASE, len(image))
    broken = []
    print("%-8s %6s %6s %6s  %s" % ("case", "missed", "asked", "false", "source"))
    for name, lines, expected, present, absent in CASES:
        folder = os.path.join(arguments.work, name)
        os.makedirs(folder, exist_ok=True)
        hints = os.path.join(folder, name + ".hints")
        with open(hints, "w") as f:
            f.write(Hints(symbols, lines))
        source = os.path.join(folder, "image.s")
        command = [arguments.program, image_path, source, "--base", "0x%X" % BASE, "--no-vectors",
                   "--entry", "0x%X" % symbols["start"]]
        relocations.Run(command + (["--hints", hints] if lines else []))
        if relocations.Linked(source, folder, BASE) != image:
            broken.append("%s: the source does not give the image back" % name)
            continue
        moved = relocations.Linked(source, folder, BASE + DELTA)
        missed, false = relocations.Compare(image, moved, fields, BASE, DELTA)
        listed = relocations.Listed(source, BASE)
        asked = [offset for offset in missed if relocations.Asked(offset, image, listed)]
        counts = (len(missed) - len(asked), len(asked), len(false))
        text = open(source).read()
        lines_of = Lines(text)
        lacking = [t for t in present if t not in lines_of]
        extra = [t for t in absent if t in lines_of]
        print("%-8s %6d %6d %6d  %s" % ((name,) + counts + ("as it should" if not lacking and not extra else
                                                            "lacks %s, has %s" % (lacking, extra),)))
        if counts != expected:
            broken.append("%s: missed, asked, false %s, not %s" % (name, counts, expected))
        if lacking or extra:
            broken.append("%s: the source lacks %s and has %s" % (name, lacking, extra))
        if lines and ("; Hints:        %s.hints (hints)" % name) not in text:
            broken.append("%s: the header does not name the hints" % name)
    for what in broken:
        print("must broken: " + what)
    if not broken:
        print("every must holds")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
