#!/usr/bin/env python3
"""Whether a cartridge's own symbol list, given as hints, names its routines
in the source, and the source still gives the image back.

    symbols.py --program VARODINE_SOURCE --work DIR [--pointer-scan] truth:DIR

For each image of DIR/index.txt with an ELF, the ELF's symbols as nm prints
them go to the program as --symbols, and the source (INPUT OUTPUT --base
BASE) is assembled, linked and cut as its header says. Every function of the
ELF (an FUNC symbol, as nm -n prints T or t, without the assembler's local
labels) must be a label of the source: the label's line, or an equate of a
label where two names share an address. The source must give the image
back. Linked $1000 higher, against the ELF's relocations, it must write no
number as a label (false) and keep no address as a number that the source
without the list writes as one (lost): nm prints the tables, fonts and
palettes of the text section as text symbols too. Exit 1 on any name left
out, lost or false address, or a failed round trip; 77 without
m68k-linux-gnu-as.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import relocations  # noqa: E402

SKIPPED = 77
NAME = re.compile(r"^[A-Za-z_.][A-Za-z0-9_.]*$")


def Functions(elf):
    names = set()
    for line in relocations.Run(["m68k-linux-gnu-readelf", "-s", "--wide", elf]).splitlines():
        parts = line.split()
        if len(parts) >= 8 and parts[3] == "FUNC" and NAME.match(parts[7]) and len(parts[7]) <= 31:
            names.add(parts[7])
    return names


def Named(source):
    """The names that the source defines: label lines and equates."""
    names = set()
    with open(source) as text:
        for line in text:
            match = re.match(r"^([A-Za-z_.][A-Za-z0-9_.]*)(\s|$)", line)
            if match:
                names.add(match.group(1))
    return names


def main():
    arguments = relocations.Parser(__doc__, "--program").parse_args()
    if not relocations.Assembles():
        return SKIPPED
    failed = False
    print("%-22s %9s %9s %9s %9s" % ("image", "functions", "unnamed", "lost", "false"))
    for name, path, elf, base in relocations.Images(arguments.images):
        folder = os.path.join(arguments.work, name + (".pointer" if arguments.pointer_scan else ""))
        os.makedirs(folder, exist_ok=True)
        symbols = os.path.join(folder, name + ".sym")
        with open(symbols, "w") as out:
            out.write(relocations.Run(["m68k-linux-gnu-nm", elf]))
        source = os.path.join(folder, "image.s")
        options = ["--base", "0x%08X" % base, "--symbols", symbols] + (["--pointer-scan"] if arguments.pointer_scan else [])
        try:
            relocations.Run([arguments.program, path, source] + options)
            if relocations.Linked(source, folder, base) != open(path, "rb").read():
                print("%-22s the source does not give the image back" % name)
                failed = True
                continue
        except RuntimeError as error:
            print("%-22s %s" % (name, error))
            failed = True
            continue
        functions = Functions(elf)
        unnamed = sorted(functions - Named(source))
        # The list names tables, fonts and palettes of the text section as
        # well: against the linker's relocations, it may make no number a
        # label and keep no address as a number that the source without it
        # writes as one.
        image = open(path, "rb").read()
        plain = os.path.join(folder, "plain.s")
        relocations.Run([arguments.program, path, plain] + options[:2] + options[4:])
        fields = relocations.Fields(elf, base, len(image))
        moved = {}
        for which, text in (("plain", plain), ("listed", source)):
            linked = os.path.join(folder, which)
            os.makedirs(linked, exist_ok=True)
            moved[which] = relocations.Compare(image, relocations.Linked(text, linked, base + 0x1000), fields, base,
                                               0x1000)
        lost = sorted(set(moved["listed"][0]) - set(moved["plain"][0]))
        false = moved["listed"][1]
        print("%-22s %9d %9d %9d %9d %s" % (name, len(functions), len(unnamed), len(lost), len(false),
                                           " ".join(unnamed[:5])))
        failed |= bool(unnamed) or bool(lost) or bool(false)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
