#!/usr/bin/env python3
"""Whether the source of a test cartridge still runs the same once edited:
16 bytes of nop inserted, so that everything after them moves, run in MAME.

    shifted.py --writer TOOL --images DIR --work DIR [--checksum TOOL] [--mame MAME]
               [--frames N] [--expect-same[=PASS]]... [NAME]...

For each image NAME of DIR/index.txt that has an ELF (all of them when no
NAME is given), and for each pass of the code map (map: the default;
pointers: with --pointer-scan), the writer's source (TOOL INPUT OUTPUT
--base BASE [--pointer-scan]) is assembled, linked and cut as its header
says (m68k-linux-gnu-as -m68000 --mri, ld -Ttext=BASE, objcopy -O binary
-j .text): unchanged, it must give the image back byte for byte. Then the
line

    dcb.w 8,$4E71

goes into the source before the label line of each of these places, which
the ELF's symbols give (where no label line is there, the next one that the
source has is taken, and the table says which):

    reset    the reset handler's code, the target of vector 1
    half     the function halfway down the code
    3/4      the function three quarters down
    data     a table of data: the object nearest the image's middle, of
             those that the source labels when there are any
    table    just after the end of the largest table of word offsets,
             between the table and its targets
    control  the image's end (before the label image_end, which the
             header's ROM end is written with, when the source has it)

Each build is assembled, linked at the image's base, cut, and its header's
checksum renewed (with --checksum TOOL, which rewrites the word at $18E of
the file it is given; without it, here). The unchanged image and each
build run in MAME for N frames (300): the snapshot's pixels (and a hash of
the work RAM, $FF0000 to $FFFFFF, which may differ where RAM holds addresses
or the stack: reported, never a must) are compared with the unchanged
image's. The table gives, per image, pass and place, the label used and
whether the screen is the same, and how long it all took.

What must hold: the unchanged source gives the image back, the unchanged
image draws something (its screen is not one colour), the control build
shows the same screen. With --expect-same (every pass) or --expect-same=PASS
(map or pointers), every build of that pass must build and show the same
screen too; without it, the shifted builds are reported only. The console
runs a cartridge at 0 only: an image linked elsewhere is rebuilt and not
run.

The exit code is 1 when a must is broken, 77 when MAME or
m68k-linux-gnu-as is not installed.
"""

import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "code_map_truth"))
sys.path.insert(0, os.path.join(HERE, "..", "source_round_trip"))
import make_images  # noqa: E402
from relocations import Linked, Run  # noqa: E402

AS = "m68k-linux-gnu-as"
NM = "m68k-linux-gnu-nm"
NOPS = "\tdcb.w\t8,$4E71\n"
PASSES = (("map", []), ("pointers", ["--pointer-scan"]))
# MAME counts the frames, then saves the screen and the work RAM and stops.
LUA = """local frames = 0
emu.register_frame_done(function()
  frames = frames + 1
  if frames == %d then
    manager.machine.video:snapshot()
    local space = manager.machine.devices[":maincpu"].spaces["program"]
    local bytes = {}
    for address = 0xFF0000, 0xFFFFFF do bytes[#bytes + 1] = string.char(space:read_u8(address)) end
    local ram = io.open("ram.bin", "wb")
    ram:write(table.concat(bytes))
    ram:close()
    manager.machine:exit()
  end
end)
"""


class Failure(Exception):
    pass


# --- MAME ----------------------------------------------------------------------

def FindMame(given):
    for candidate in ([given] if given else ["mame", "/usr/games/mame"]):
        found = shutil.which(candidate)
        if found:
            return found
    return None


def Pixels(png):
    """An 8-bit RGB or RGBA PNG's width, bytes a pixel and rows of pixels (its
    filters undone)."""
    data = open(png, "rb").read()
    position, compressed, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            compressed += body
    width, height, depth, colour = header
    if depth != 8 or colour not in (2, 6):
        raise Failure("%s: a PNG of depth %d and colour type %d" % (png, depth, colour))
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous, at = zlib.decompress(compressed), width * step, [], bytearray(width * step), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride if kind else 0):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, step, rows


class Screen:
    """What one run of MAME left: the snapshot's pixels and the work RAM."""

    def __init__(self, folder):
        width, step, rows = Pixels(os.path.join(folder, "snap", "genesis", "0000.png"))
        self.size = (width, len(rows))
        self.pixels = b"".join(rows)
        self.colours = len({self.pixels[k:k + 3] for k in range(0, len(self.pixels), step)})
        self.ram = open(os.path.join(folder, "ram.bin"), "rb").read()

    def Compare(self, other):
        """'same' or 'different', and what the RAM says."""
        screen = "same" if (self.size, self.pixels) == (other.size, other.pixels) else "different"
        differ = sum(1 for a, b in zip(self.ram, other.ram) if a != b)
        return screen, ("same" if not differ else "%d bytes differ" % differ)


def RunScript(mame, image, folder, script, seconds, options=()):
    """Runs the cartridge `image` with the Lua `script` in a folder of its own
    (configuration, NVRAM and snapshots there, nothing read from the user's
    own), at most `seconds` of emulated time: what MAME printed. MAME may
    crash on its way out once the script has stopped it, so the caller's
    outputs decide, not its exit code."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "script.lua"), "w") as f:
        f.write(script)
    command = [mame, "genesis", "-cart", os.path.abspath(image), "-video", "none", "-sound", "none",
               "-nothrottle", "-skip_gameinfo", "-noreadconfig", "-autoboot_script", "script.lua",
               "-seconds_to_run", str(seconds)] + list(options)
    for option, name in (("-homepath", "."), ("-cfg_directory", "cfg"), ("-nvram_directory", "nvram"),
                         ("-snapshot_directory", "snap"), ("-rompath", "roms"), ("-inipath", "."),
                         ("-state_directory", "state"), ("-input_directory", "inp"), ("-diff_directory", "diff")):
        command += [option, name]
    try:
        result = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=120)
        return result.stdout + result.stderr
    except subprocess.TimeoutExpired:
        return "timed out"


def RunMame(mame, image, folder, frames):
    """Runs the cartridge `image` for `frames` frames: its Screen."""
    output = RunScript(mame, image, folder, LUA % frames, frames // 50 + 10)
    try:
        return Screen(folder)
    except (OSError, TypeError, zlib.error) as error:
        raise Failure("MAME gave no screen for %s (%s): %s" % (image, error, output.strip()[-300:]))


# --- Sources and builds --------------------------------------------------------

def Labels(elf):
    """Every label of the linked source's code: name -> address."""
    labels = {}
    for line in Run([NM, elf]).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tT":
            labels[fields[2]] = int(fields[0], 16)
    return labels


def LabelLines(lines, labels):
    """(address, name, line index) of each line of the source that starts
    with a label of the code, in address order."""
    found = []
    for index, line in enumerate(lines):
        match = re.match(r"([A-Za-z_][\w.]*)(?=\s|;|$)", line)
        if match and match.group(1) in labels:
            found.append((labels[match.group(1)], match.group(1), index))
    return sorted(found)


def Places(truth, image, base, labelled):
    """The places to insert at: (name, offset, what it is); `labelled`, the
    offsets that have a label line."""
    size = len(image)
    text = next(s for s in truth["sections"] if s["name"] == ".text")
    functions = sorted(truth["functions"], key=lambda f: f["start"])

    def FunctionFrom(offset):
        return next((f for f in functions if f["start"] >= offset), functions[-1])

    reset = (int.from_bytes(image[4:8], "big") - base) & 0xFFFFFFFF
    half = FunctionFrom(text["start"] + (text["end"] - text["start"]) // 2)
    three = FunctionFrom(text["start"] + 3 * (text["end"] - text["start"]) // 4)
    tables = {t["offset"] for t in truth["tables"]}
    skip = {"vector_table", "cart_header", "VectorTable", "Header"}
    objects = [o for o in truth["objects"] if o["name"] not in skip and o["start"] not in tables and
               not o["name"].startswith("jumptable_") and o["end"] - o["start"] >= 8 and o["end"] <= size]
    data = min(objects, key=lambda o: (o["start"] not in labelled, abs(o["start"] - size // 2), o["start"]))
    offsets = [t for t in truth["tables"] if t["form"] == "word_offsets"]
    table = max(offsets, key=lambda t: (t["entries"], -t["offset"]))
    table_end = table["offset"] + table["entries"] * table["entry_size"]
    return [("reset", reset, "the reset handler"),
            ("half", half["start"], half["name"]),
            ("3/4", three["start"], three["name"]),
            ("data", data["start"], data["name"]),
            ("table", table_end, "after " + table["label"]),
            ("control", None, "the end")]


def Insert(lines, place, label_lines, base):
    """The source with the nops before the label line at or after `place`
    (an offset; None: the image's end), and the label used."""
    if place is None:
        end = next((i for i, line in enumerate(lines) if re.match(r"image_end\b", line)), len(lines))
        return lines[:end] + [NOPS] + lines[end:], "image_end" if end < len(lines) else "appended"
    for address, name, index in label_lines:
        if (address - base) & 0xFFFFFFFF >= place:
            return lines[:index] + [NOPS] + lines[index:], name
    raise Failure("no label line at or after $%08X" % (base + place))


def Assemble(source_lines, folder, base):
    """The bytes that the source gives, linked at `base` (in `folder`:
    image.s, linked.elf)."""
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "image.s")
    with open(source, "w") as f:
        f.writelines(source_lines)
    try:
        return Linked(source, folder, base)
    except RuntimeError as error:
        raise Failure("the build fails: %s" % str(error).splitlines()[-1][:200])


def Build(source_lines, folder, base, checksum):
    """The image file that the source gives, its checksum renewed."""
    image = Assemble(source_lines, folder, base)
    path = os.path.join(folder, "image.bin")
    with open(path, "wb") as f:
        f.write(image)
    if checksum:
        Run([checksum, path])
    else:
        make_images.WriteChecksum(path)
    return path


# --- The checks' frame -------------------------------------------------------------

def ToolsAndImages(arguments, program):
    """MAME and the names that the images' index.txt lists, every name the
    caller gave among them; (None, None), said, when MAME, GNU as for m68k
    or the images are missing."""
    mame = FindMame(arguments.mame)
    if mame is None or shutil.which(AS) is None:
        print("%s not found: skipped" % ("MAME" if mame is None else AS))
        return None, None
    index = os.path.join(arguments.images, "index.txt")
    if not os.path.exists(index):
        print("no images (%s): skipped" % index)
        return None, None
    listed = open(index).read().split()
    for name in arguments.names:
        if name not in listed:
            raise SystemExit("%s: %s is not in %s" % (program, name, index))
    return mame, listed


def Report(header, rows, broken, summary=None):
    """Prints the table of `rows` and the broken musts: the exit code."""
    widths = [max([len(h)] + [len(r[k]) for r in rows]) for k, h in enumerate(header)]
    for row in [header] + rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    if summary:
        print(summary)
    for what in broken:
        print("must broken: " + what)
    if not broken:
        print("every must holds")
    return 1 if broken else 0


# --- The check --------------------------------------------------------------------

class Check:
    def __init__(self, arguments, mame):
        self.arguments, self.mame = arguments, mame
        self.rows, self.broken = [], []

    def Must(self, what):
        self.broken.append(what)

    def Image(self, name):
        folder = self.arguments.images
        path = os.path.join(folder, name + ".bin")
        base = int(open(os.path.join(folder, name + ".base")).read().strip(), 16)
        truth = json.load(open(os.path.join(folder, name + ".truth.json")))
        image = open(path, "rb").read()
        work = os.path.join(self.arguments.work, name)
        reference = None
        if base == 0:
            try:
                reference = RunMame(self.mame, path, os.path.join(work, "reference"), self.arguments.frames)
            except Failure as error:
                self.Must("%s: %s" % (name, error))
                return
            if reference.colours < 2:
                self.Must("%s: the unchanged image draws nothing (its screen is one colour)" % name)
        for pass_name, options in PASSES:
            self.Pass(name, pass_name, options, path, image, base, truth, reference, os.path.join(work, pass_name))

    def Pass(self, name, pass_name, options, path, image, base, truth, reference, work):
        expect = {"all", pass_name} & set(self.arguments.expect_same or [])
        source = os.path.join(work, "source.s")
        os.makedirs(work, exist_ok=True)
        Run([self.arguments.writer, path, source, "--base", "0x%08X" % base] + options)
        lines = open(source).read().splitlines(keepends=True)
        unchanged = os.path.join(work, "unchanged")
        try:
            if Assemble(lines, unchanged, base) != image:
                self.Must("%s, %s: the unchanged source does not give the image back" % (name, pass_name))
                return
        except Failure as error:
            self.Must("%s, %s: the unchanged source: %s" % (name, pass_name, error))
            return
        label_lines = LabelLines(lines, Labels(os.path.join(unchanged, "linked.elf")))
        labelled = {(address - base) & 0xFFFFFFFF for address, _, _ in label_lines}
        for place, offset, what in Places(truth, image, base, labelled):
            where = "%s ($%08X, %s)" % (place, base + offset, what) if offset is not None else "%s (%s)" % (place, what)
            must = place == "control" or expect
            label = "-"
            try:
                shifted, label = Insert(lines, offset, label_lines, base)
                built = Build(shifted, os.path.join(work, place.replace("/", "_")), base, self.arguments.checksum)
                if reference is None:
                    self.rows.append((name, pass_name, where, label, "built, not run: linked at $%08X" % base, ""))
                    continue
                screen, ram = RunMame(self.mame, built, os.path.join(work, place.replace("/", "_") + ".mame"),
                                      self.arguments.frames).Compare(reference)
            except Failure as error:
                screen, ram = "failed: %s" % error, ""
            self.rows.append((name, pass_name, where, label, screen, ram))
            if must and screen != "same":
                self.Must("%s, %s, %s: %s" % (name, pass_name, where, screen))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--writer", required=True, help="the source writer: TOOL INPUT OUTPUT --base N [--pointer-scan]")
    parser.add_argument("--images", required=True, help="the truth's folder (index.txt, NAME.bin, .base, .elf, .truth.json)")
    parser.add_argument("--work", required=True)
    parser.add_argument("--checksum", help="renews a header's checksum in place: TOOL IMAGE")
    parser.add_argument("--mame")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--expect-same", action="append", nargs="?", const="all", choices=("all", "map", "pointers"),
                        help="the shifted builds (of PASS; of every pass without one) must show the same screen")
    parser.add_argument("names", nargs="*", help="images of index.txt (default: every one with an ELF)")
    arguments = parser.parse_args()
    mame, listed = ToolsAndImages(arguments, "shifted.py")
    if mame is None:
        return SKIPPED
    names = arguments.names or [n for n in listed if os.path.exists(os.path.join(arguments.images, n + ".elf"))]
    started = time.time()
    check = Check(arguments, mame)
    for name in names:
        try:
            check.Image(name)
        except (Failure, RuntimeError) as error:
            check.Must("%s: %s" % (name, error))
    return Report(("image", "pass", "inserted before", "label", "screen", "RAM"), check.rows, check.broken,
                  "%d builds in %.1f s" % (len(check.rows), time.time() - started))

if __name__ == "__main__":
    sys.exit(main())
