#!/usr/bin/env python3
"""Whether a list of the code addresses that an emulator ran, given as
hints, makes the code map cover every one of them.

    executed.py --dump-map TOOL --writer TOOL --images DIR --work DIR
                [--mame MAME] [--seconds N] [NAME]...

For each image NAME of DIR/index.txt (every one when no NAME is given) that
the console can run (linked at 0; the others are skipped), MAME runs the cartridge for N emulated
seconds (5) under its debugger, tracing every instruction of the 68000.
The addresses it ran, each once, become the list NAME.executed, one
hexadecimal address a line, as emulators write their code-address logs.
Then:

    the map's own code (TOOL IMAGE, TOOL IMAGE --pointer-scan): how many of
        the executed addresses it finds, reported;
    TOOL IMAGE --executed NAME.executed: every executed address must start
        an instruction of the map or an entry of a table of branches (whose
        entries are instructions), the map's status must be ok, and the
        list must bring no conflict that the map has not without it;
    the writer's source (varodine-source IMAGE OUT --base BASE --executed
        NAME.executed) must give the image back byte for byte, and name the
        list in its header.

The table gives per image the executed addresses, the found ones by each
pass and the conflicts the list brings. The exit code is 1 when a must is
broken, 77 when MAME or m68k-linux-gnu-as is not installed or no image
named can run.
"""

import argparse
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shifted_builds"))
from shifted import SKIPPED, Failure, RunScript, Assemble, Run, ToolsAndImages, Report  # noqa: E402

# MAME traces the 68000 from its first instruction to the last frame, then
# stops. The trace's lines start with the address: "000200: move ...".
LUA = """local frames = 0
local debugger = manager.machine.debugger
debugger:command("trace trace.log,maincpu,noloop")
emu.register_frame_done(function()
  frames = frames + 1
  if frames == %d then
    debugger:command("trace off,maincpu")
    manager.machine:exit()
  end
end)
"""
FRAMES_A_SECOND = 60
TRACE_LINE = re.compile(rb"([0-9A-F]{6,8}): ")


def Executed(mame, image, folder, seconds):
    """The addresses MAME ran of the cartridge in `seconds`, sorted."""
    output = RunScript(mame, image, folder, LUA % (seconds * FRAMES_A_SECOND), seconds + 10,
                       ["-debug", "-debugger", "none"])
    trace = os.path.join(folder, "trace.log")
    if not os.path.exists(trace):
        raise Failure("MAME wrote no trace for %s: %s" % (image, output.strip()[-300:]))
    addresses = set()
    with open(trace, "rb") as f:
        for line in f:
            match = TRACE_LINE.match(line)
            if match:
                addresses.add(int(match.group(1), 16))
    os.remove(trace)  # tens of megabytes
    if not addresses:
        raise Failure("MAME's trace of %s names no address" % image)
    return sorted(addresses)


class Map:
    """What the map tool printed: its status, its instructions' offsets, the
    entries of its tables of branches, and its conflicts."""

    def __init__(self, text):
        self.status, self.instructions, self.branch_entries, self.conflicts = None, set(), set(), 0
        for line in text.splitlines():
            fields = line.split()
            if fields[0] == "map":
                self.status = fields[1]
            elif fields[0] == "instruction":
                self.instructions.add(int(fields[1]))
            elif fields[0] == "region" and fields[8] == "branch_instructions":
                start, end, size = int(fields[1]), int(fields[2]), int(fields[7])
                self.branch_entries.update(range(start, end, size))
            elif fields[0] == "conflict":
                self.conflicts += 1

    def Missing(self, offsets):
        return [o for o in offsets if o not in self.instructions and o not in self.branch_entries]


def Check(arguments, mame, name, rows, broken):
    folder = arguments.images
    path = os.path.join(folder, name + ".bin")
    base = int(open(os.path.join(folder, name + ".base")).read().strip(), 16)
    image = open(path, "rb").read()
    work = os.path.join(arguments.work, name)
    began = time.time()
    ran = Executed(mame, path, os.path.join(work, "mame"), arguments.seconds)
    inside = [a for a in ran if 0 <= a - base < len(image)]
    listed = os.path.join(work, name + ".executed")
    with open(listed, "w") as f:
        f.writelines("%06X\n" % address for address in ran)
    offsets = [a - base for a in inside]

    def Mapped(*options):
        return Map(Run([arguments.dump_map, path, "--base", "0x%08X" % base] + list(options)))

    plain, pointers = Mapped(), Mapped("--pointer-scan")
    hinted = Mapped("--executed", listed)
    missing = hinted.Missing(offsets)
    rows.append((name, str(len(ran)), str(len(inside)), str(len(offsets) - len(plain.Missing(offsets))),
                 str(len(offsets) - len(pointers.Missing(offsets))), str(len(offsets) - len(missing)),
                 str(hinted.conflicts - plain.conflicts), "%.1f s" % (time.time() - began)))
    if hinted.status != "ok":
        broken.append("%s: the map of the executed list is %s" % (name, hinted.status))
    if hinted.conflicts > plain.conflicts:
        broken.append("%s: the executed list brings %d conflicts" % (name, hinted.conflicts - plain.conflicts))
    if missing:
        broken.append("%s: %d executed addresses are no code of the map with the list, the first $%08X" %
                      (name, len(missing), base + missing[0]))
    source = os.path.join(work, "source.s")
    Run([arguments.writer, path, source, "--base", "0x%08X" % base, "--executed", listed])
    lines = open(source).read().splitlines(keepends=True)
    if not any(line.startswith("; Hints:") and os.path.basename(listed) + " (executed addresses)" in line
               for line in lines):
        broken.append("%s: the source's header does not name the list" % name)
    if Assemble(lines, os.path.join(work, "built"), base) != image:
        broken.append("%s: the source with the executed list does not give the image back" % name)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dump-map", required=True, help="prints the code map: TOOL IMAGE --base N [options]")
    parser.add_argument("--writer", required=True, help="varodine-source")
    parser.add_argument("--images", required=True, help="the truth's folder (index.txt, NAME.bin, NAME.base)")
    parser.add_argument("--work", required=True)
    parser.add_argument("--mame")
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("names", nargs="*", help="images of index.txt (default: every one linked at 0)")
    arguments = parser.parse_args()
    mame, listed = ToolsAndImages(arguments, "executed.py")
    if mame is None:
        return SKIPPED

    def Runnable(name):
        return int(open(os.path.join(arguments.images, name + ".base")).read().strip(), 16) == 0

    names = [n for n in arguments.names or listed if Runnable(n)]
    if not names:
        print("%s: linked elsewhere than 0, which the console does not run: skipped" % " ".join(arguments.names))
        return SKIPPED
    rows, broken = [], []
    for name in names:
        try:
            Check(arguments, mame, name, rows, broken)
        except (Failure, RuntimeError) as error:
            broken.append("%s: %s" % (name, error))
    return Report(("image", "executed", "in the image", "found by the map", "with the pointer pass", "with the list",
                   "new conflicts", "time"), rows, broken)

if __name__ == "__main__":
    sys.exit(main())
