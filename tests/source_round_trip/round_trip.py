#!/usr/bin/env python3
"""The source writer's round trip: source, assemble, link, cut, compare.

    round_trip.py --writer TOOL --work DIR [--base N|top] [--linear] [--pointer-scan] [--entry OFFSET]...
                  [--check-kept] IMAGE...

Each IMAGE is a file (file:PATH), the images of the code map's truth tests
(truth:DIR, every NAME.bin of DIR/index.txt at the base in NAME.base, unless
--base is given), or a made one: random (1 MiB of a fixed seed), zeros
(64 KiB), odd (a random image of 4,097 bytes), every-word:PATTERN (every
16-bit word after the extension words of one pattern of the sweeps, as
tests/cross_check/exhaustive_image.py builds it). `--base top` puts the
image's end at the top of the address space.

For each image: the writer's source (TOOL INPUT OUTPUT [--base N]
[--linear] [--pointer-scan] [--entry ADDRESS]..., each entry the base plus
the OFFSET given), then the three commands that the source's header names,

    m68k-linux-gnu-as -m68000 --mri -o image.o image.s
    m68k-linux-gnu-ld -Ttext=BASE -o image.elf image.o
    m68k-linux-gnu-objcopy -O binary -j .text image.elf image.bin

(linked at the base less its remainder by 4 and the filler before the base
cut off, where the header says so), and the result against the image, byte
for byte: a difference fails with
its first offset and the source line that holds it. Beside it: every label
of the map is defined once in the source, and every instruction of the map
is in the source, as an instruction or as a kept word. With --check-kept,
every instruction kept by a rule that the round trip alone can justify is
also assembled as the instruction text that the writer would have given it:
it must be refused or give other bytes, so that the kept-word table holds no
row that keeps more than it must.

The exit code is 77 when m68k-linux-gnu-as is not installed.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cross_check"))

AS = "m68k-linux-gnu-as"
LD = "m68k-linux-gnu-ld"
OBJCOPY = "m68k-linux-gnu-objcopy"
SEED = 22
# The rules of the kept-word table that the round trip cannot justify by
# itself: a word that is no 68000 instruction, and an instruction at an odd
# offset (written as bytes). Their rows' numbers, as the writer prints them.
RULES_NOT_RECHECKED = {0, 1}
# The names that the writer gives besides the map's labels: the image's
# start and the place past its end, which a Mega Drive header's ROM start and
# end are written with.
WRITER_LABELS = {"image_start", "image_end"}


def MadeImage(name):
    if name == "random":
        return random.Random(SEED).randbytes(1 << 20)
    if name == "zeros":
        return bytes(1 << 16)
    if name == "odd":
        return random.Random(SEED + 1).randbytes(4097)
    if name.startswith("every-word:"):
        import exhaustive_image
        return exhaustive_image.Build(name.split(":", 1)[1])
    raise SystemExit("round_trip.py: unknown image " + name)


def Images(argument):
    """(name, path or None, bytes or None, base or None) for an IMAGE argument."""
    if argument.startswith("file:"):
        path = argument[5:]
        yield os.path.basename(path), path, None, None
    elif argument.startswith("truth:"):
        folder = argument[6:]
        index = os.path.join(folder, "index.txt")
        if not os.path.exists(index):
            raise SystemExit("round_trip.py: no images in %s (build the target code_map_truth_images)" % folder)
        for name in open(index).read().split():
            base = int(open(os.path.join(folder, name + ".base")).read().strip(), 16)
            yield name, os.path.join(folder, name + ".bin"), None, base
    else:
        yield argument.replace(":", "_"), None, MadeImage(argument), None


def Run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def Assemble(source, folder):
    """The image that the source assembles to, or an error text, by the
    commands of the source's header: the link address and the filler bytes
    to cut (before a base that is not a multiple of 4) come from there."""
    header = open(source).read(4096)
    link = int(re.search(r"-Ttext=(0x[0-9A-F]+)", header).group(1), 16)
    cut = re.search(r"tail -c \+(\d+) ", header)
    skip = int(cut.group(1)) - 1 if cut else 0
    obj, elf, out = (os.path.join(folder, "image" + ext) for ext in (".o", ".elf", ".bin"))
    for command in ([AS, "-m68000", "--mri", "-o", obj, source],
                    [LD, "-Ttext=0x%08X" % link, "-o", elf, obj],
                    [OBJCOPY, "-O", "binary", "-j", ".text", elf, out]):
        result = Run(command)
        if result.returncode != 0:
            return None, "%s failed:\n%s" % (command[0], "\n".join(result.stderr.splitlines()[:20]))
    return open(out, "rb").read()[skip:], None


def SourceLineAt(source, folder, offset):
    """The source line whose bytes hold `offset`, from the assembler's listing."""
    listing = os.path.join(folder, "image.lst")
    Run([AS, "-m68000", "--mri", "-o", os.path.join(folder, "listing.o"), "-a=" + listing, source])
    best = None
    line = re.compile(r"^\s*(\d+) ([0-9a-f]{4,8}) ([0-9A-F ]+?)\s*\t(.*)$")
    for text in open(listing, errors="replace"):
        match = line.match(text)
        if match and int(match.group(2), 16) <= offset:
            best = "line %s: %s (bytes %s at $%s)" % (match.group(1), match.group(4).strip(), match.group(3),
                                                      match.group(2))
    return best or "(no line found)"


def DefinedLabels(source):
    """The names defined in column one (labels and equates of a location),
    not those of numbers (a platform's ports: NAME equ $00C00000)."""
    names = []
    for text in open(source):
        if text and text[0] not in " \t;*\n" and not re.match(r"\S+\tequ \$", text):
            names.append(re.split(r"[\s:]", text, maxsplit=1)[0])
    return names


def CheckKept(writer, image_path, folder, options):
    """Kept instructions, assembled as instructions: each must differ."""
    kept = os.path.join(folder, "kept.txt")
    result = Run([writer, image_path, os.path.join(folder, "unused.s"), "--kept-forms", kept] + options)
    if result.returncode != 0:
        return ["the writer failed: " + result.stderr]
    rows = []
    for text in open(kept):
        rule, hexbytes, instruction = text.rstrip("\n").split("\t")
        if int(rule) not in RULES_NOT_RECHECKED:
            rows.append((int(rule), hexbytes, instruction))
    if not rows:
        return []
    source = os.path.join(folder, "kept.s")
    with open(source, "w") as out:
        for _, _, instruction in rows:
            out.write("\t%s\n" % instruction)
    listing = os.path.join(folder, "kept.lst")
    result = Run([AS, "-m68000", "--mri", "-o", os.path.join(folder, "kept.o"), "-a=" + listing, source])
    refused = {int(number) for number in re.findall(r":(\d+): Error:", result.stderr)}
    encoded = {}
    current = None
    for text in open(listing, errors="replace"):
        match = re.match(r"^\s*(\d+) [0-9a-f?]{4,8} ([0-9A-F ]+?)\s*\t", text)
        if match:
            current = int(match.group(1))
            encoded[current] = match.group(2).replace(" ", "")
            continue
        more = re.match(r"^\s*(\d+)\s+([0-9A-F ]+)$", text)
        if more and current is not None and int(more.group(1)) == current:
            encoded[current] += more.group(2).replace(" ", "")
    if len(encoded) * 2 < len(rows):
        return ["the kept words' listing could not be read (%d lines of %d)" % (len(encoded), len(rows))]
    faults = []
    for number, (rule, hexbytes, instruction) in enumerate(rows, start=1):
        if number not in refused and encoded.get(number) == hexbytes:
            faults.append("kept by rule %d, yet `%s` assembles to the same bytes %s" % (rule, instruction, hexbytes))
    return faults


def RoundTrip(args, name, path, data, base):
    mode = "linear" if args.linear else "pointers" if args.pointer_scan else "entries" if args.entry else "map"
    folder = os.path.join(args.work, "%s.%s.%s" % (name, mode, args.base or "own"))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    if path is None:
        path = os.path.join(folder, "input.bin")
        open(path, "wb").write(data)
    image = open(path, "rb").read()
    if args.base == "top":
        base = (1 << 32) - ((len(image) + 0xFFF) & ~0xFFF)
    elif args.base is not None:
        base = int(args.base, 0)
    elif base is None:
        base = 0
    options = ["--base", "0x%08X" % base] + (["--linear"] if args.linear else [])
    options += ["--pointer-scan"] if args.pointer_scan else []
    # Entries as offsets from the base.
    for entry in args.entry:
        options += ["--entry", "0x%08X" % ((base + int(entry, 0)) & 0xFFFFFFFF)]
    source = os.path.join(folder, "image.s")
    result = Run([args.writer, path, source] + options)
    if result.returncode != 0:
        return ["the writer failed: " + result.stderr.strip()], ""
    counts = result.stdout.split("\n")[0].split()
    counts = dict(zip(counts[0::2], (int(value) for value in counts[1::2])))
    rules = [line for line in result.stdout.splitlines()[1:] if line]
    faults = []
    assembled, error = Assemble(source, folder)
    if error:
        faults.append(error)
    elif assembled != image:
        differ = next((k for k in range(min(len(image), len(assembled))) if image[k] != assembled[k]),
                      min(len(image), len(assembled)))
        faults.append("%d bytes assembled for %d; first difference at offset $%08X, %s" %
                      (len(assembled), len(image), differ, SourceLineAt(source, folder, differ + (base & 3))))
    labels = DefinedLabels(source)
    twice = sorted({label for label in labels if labels.count(label) > 1}) if len(set(labels)) != len(labels) else []
    if twice:
        faults.append("labels defined more than once: " + ", ".join(twice[:10]))
    labels = [label for label in labels if label not in WRITER_LABELS]
    if len(labels) != counts["map_labels"]:
        faults.append("%d labels defined, the map has %d" % (len(labels), counts["map_labels"]))
    if counts["code"] + counts["kept"] < counts["map_instructions"]:
        faults.append("%d instructions and %d kept words for the map's %d instructions" %
                      (counts["code"], counts["kept"], counts["map_instructions"]))
    if args.check_kept:
        faults += CheckKept(args.writer, path, folder, options)
    summary = "%s at $%08X%s: %s; code %d, data %d, kept %d, labels %d" % (
        name, base, " (linear)" if args.linear else "", "identical" if not faults else "FAILED",
        counts["code"], counts["data"], counts["kept"], counts["labels"])
    return faults, "\n".join([summary] + ["  " + rule for rule in rules])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--writer", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--base")
    parser.add_argument("--linear", action="store_true")
    parser.add_argument("--check-kept", action="store_true")
    parser.add_argument("--pointer-scan", action="store_true")
    parser.add_argument("--entry", action="append", default=[])
    parser.add_argument("images", nargs="+")
    args = parser.parse_args()
    if shutil.which(AS) is None or shutil.which(LD) is None or shutil.which(OBJCOPY) is None:
        print("round_trip.py: GNU binutils for m68k are not installed: skipped")
        return SKIPPED
    failed = False
    for argument in args.images:
        for name, path, data, base in Images(argument):
            faults, summary = RoundTrip(args, name, path, data, base)
            print(summary)
            for fault in faults:
                print("  " + fault)
            failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
