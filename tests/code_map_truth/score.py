#!/usr/bin/env python3
"""Scores the code map of each test cartridge against its ground truth.

    score.py --dump-map DUMP_MAP --images DIR [--only NAME]... [--no-must] [--tables]

DIR is the folder that make_images.py wrote (index.txt, NAME.bin, NAME.base,
NAME.truth.json). Each image is mapped twice through dump_map, from its
vector table at its load address: once as the map does by default, once with
the pointer pass on. For each map the table gives

    code       bytes of the functions' code that the map calls code
    precise    of all the bytes that the map calls code, the share that is
               the functions' code
    data>code  bytes of data (the vector table, the header, constant and
               initialised data, the zero fill, objects inside the code)
               that the map calls code
    step       instructions of the map inside the code that start where the
               compiler's do not (out of step)
    tables     jump tables found with their exact start, length and form, of
               those in functions that the map can reach (by flow; with the
               pointer pass, through pointers too)
    handlers   tables of handlers in data (every long a function's address)
               that one region of pointers or of a jump table covers exactly
    flow       functions reached by flow whose first instruction is code
    pointer    functions reached only through pointers whose first
               instruction is code
    never      functions that nothing reaches, called code all the same
    calls      direct calls and jumps between functions, in the functions
               that the map can reach, that it has as a cross-reference from
               inside the caller to the callee, with a label there
    conflicts  the conflicts the map reports
    stray      labels (other than vectors' and entries') inside the vector
               table or the header, which no code of the cartridge reads
    strings    the compiler's strings that a region of text covers exactly
               (with or without the terminating zero)
    fill       bytes of the zero-filled objects and of the zero fill at the
               image's end that the map calls fill

What must hold, in both maps: the map made (status ok, the vector table
used), no data byte called code, no byte of a jump table called code, no
instruction out of step, every table that the map can reach found exactly,
every function reached by flow found, every direct call between the
functions that the map can reach a cross-reference with a label at its
target; with the pointer pass, every function reached only through pointers
found too. The hand-written images (make_hand_images.py) have goals of
their own instead: by default no byte of data or of a table called code,
95 % of the code found and every table exact; with the pointer pass 99.9 %
of the bytes called code really code and 99 % of the code found. Each broken
must is named on a line of its own with the smallest piece of evidence
(offset, what the truth says is there, what the map says and why). The exit
code is 1 when a must is broken (0 with --no-must, which only reports), 77
when there are no images (the m68k compiler was not found).
"""

import argparse
import json
import os
import subprocess
import sys

SKIPPED = 77
# The goals: (pass, what, the least share).
HAND_GOALS = (("vectors", "code", 0.95), ("pointer", "precise", 0.999), ("pointer", "code", 0.99))


class Map:
    def __init__(self, text):
        self.header = None
        self.regions, self.instructions, self.labels, self.xrefs, self.conflicts = [], set(), [], [], []
        for line in text.splitlines():
            fields = line.split()
            if not fields:
                continue
            tag = fields[0]
            if tag == "map":
                self.header = {"status": fields[1], "failed_entry": int(fields[2]), "base": int(fields[3], 16),
                               "size": int(fields[4]), "vector_table": fields[5]}
            elif tag == "region":
                self.regions.append({"start": int(fields[1]), "end": int(fields[2]), "kind": fields[3],
                                     "evidence": fields[4], "from": int(fields[5]), "detail": int(fields[6]),
                                     "entry_size": int(fields[7]), "form": fields[8], "table_base": int(fields[9], 16)})
            elif tag == "instruction":
                self.instructions.add(int(fields[1]))
            elif tag == "label":
                self.labels.append(fields[1:])
            elif tag == "xref":
                self.xrefs.append(fields[1:])
            elif tag == "conflict":
                self.conflicts.append({"offset": int(fields[1]), "from": int(fields[2]), "kind": fields[3]})

    def KindBytes(self, size):
        """The map's kind of every byte, and the region index of every byte."""
        kinds = ["none"] * size
        index = [-1] * size
        for i, r in enumerate(self.regions):
            for offset in range(max(0, r["start"]), min(size, r["end"])):
                kinds[offset] = r["kind"]
                index[offset] = i
        return kinds, index


def Describe(region, base):
    if region is None:
        return "no region"
    text = "%s $%06X-$%06X (%s" % (region["kind"], region["start"], region["end"], region["evidence"])
    if region["from"] >= 0:
        text += " from $%08X" % ((base + region["from"]) & 0xFFFFFFFF)
    if region["evidence"] in ("entry", "vector", "table_read"):
        text += " detail %d" % region["detail"]
    return text + ")"


def WhatIsAt(truth, offset):
    for o in truth["objects"]:
        if o["start"] <= offset < o["end"]:
            return "object %s" % o["name"]
    for s in truth["sections"]:
        if s["start"] <= offset < s["end"]:
            return "section %s" % s["name"]
    return "?"


def Score(truth, map_, pointer_pass):
    """The figures of one map and the musts it breaks."""
    size, base = truth["size"], truth["base"]
    kinds, index = map_.KindBytes(size)
    broken = []
    if map_.header is None:
        return None, ["no map printed"]
    if map_.header["status"] != "ok" or map_.header["vector_table"] != "used":
        broken.append("map status %s, vector table %s" % (map_.header["status"], map_.header["vector_table"]))
    if map_.header["size"] != size or len(kinds) != size:
        broken.append("map of %d bytes for an image of %d" % (map_.header["size"], size))
    covered = sum(r["end"] - r["start"] for r in map_.regions)
    if covered != size:
        broken.append("the regions cover %d bytes of %d" % (covered, size))

    figures = {"code": 0, "code_total": 0, "data_as_code": 0, "table_as_code": 0, "padding_as_code": 0}
    # Runs of truth bytes against the map, one broken must per run of data
    # called code and map region.
    for start, end, kind in truth["bytes"]:
        if kind == "code":
            figures["code_total"] += end - start
            figures["code"] += sum(1 for o in range(start, end) if kinds[o] == "code")
            continue
        bad = [o for o in range(start, end) if kinds[o] == "code"]
        figures[{"data": "data_as_code", "table": "table_as_code", "padding": "padding_as_code"}[kind]] += len(bad)
        if kind == "padding":
            continue
        reported = set()
        for o in bad:
            if index[o] in reported:
                continue
            reported.add(index[o])
            r = map_.regions[index[o]]
            last = max(x for x in bad if index[x] == index[o])
            broken.append("%s bytes called code: $%06X-$%06X (%s), in the map's %s" % (
                kind, o, last + 1, WhatIsAt(truth, o), Describe(r, base)))

    def RegionAt(offset):
        return map_.regions[index[offset]] if 0 <= offset < size and index[offset] >= 0 else None

    # The tables that the map can reach: those of functions that flow
    # reaches, and with the pointer pass those reached through pointers too.
    reach_of = {f["name"]: f["reach"] for f in truth["functions"]}
    reachable = ("flow", "pointer") if pointer_pass else ("flow",)
    expected = [t for t in truth["tables"] if reach_of.get(t["function"]) in reachable]
    tables_found = 0
    for t in expected:
        length = t["entries"] * t["entry_size"]
        r = RegionAt(t["offset"])
        good = (r is not None and r["kind"] == "jump_table" and r["start"] == t["offset"] and
                r["end"] == t["offset"] + length and r["entry_size"] == t["entry_size"] and r["form"] == t["form"] and
                (t["form"] != "word_offsets" or r["table_base"] == (t["table_base"] & 0xFFFFFFFF)))
        if good:
            tables_found += 1
        else:
            broken.append("table %s at $%06X (%d %s, in %s) not found exactly: the map has %s%s" % (
                t["label"], t["offset"], t["entries"], t["form"], t["function"], Describe(r, base),
                "" if r is None or r["kind"] != "jump_table" else
                ", entries of %d bytes, %s, base $%08X" % (r["entry_size"], r["form"], r["table_base"])))
    figures["tables"] = (tables_found, len(expected))
    called_code = (figures["code"] + figures["data_as_code"] + figures["table_as_code"] +
                   figures["padding_as_code"])
    figures["precise"] = (figures["code"], called_code)
    # Each table of the truth beside what the map has at its start.
    figures["table_lines"] = []
    for t in truth["tables"]:
        r = RegionAt(t["offset"])
        if r is not None and r["kind"] == "jump_table" and r["start"] == t["offset"]:
            found = "%d entries of %d bytes, %s" % ((r["end"] - r["start"]) // max(1, r["entry_size"]),
                                                    r["entry_size"], r["form"])
        else:
            found = Describe(r, base)
        figures["table_lines"].append("%-22s $%06X %-14s %2d x %d %-19s  map: %s" % (
            t["label"], t["offset"], t["function"], t["entries"], t["entry_size"], t["form"], found))

    # Tables of handlers in data: reported, not a must (the map may call
    # them pointers or, read by a dispatch, a jump table).
    handler_tables = 0
    for t in truth["pointer_tables"]:
        r = RegionAt(t["offset"])
        if (r is not None and r["kind"] in ("pointers", "jump_table") and r["start"] == t["offset"] and
                r["end"] == t["offset"] + 4 * t["entries"]):
            handler_tables += 1
    figures["handler_tables"] = (handler_tables, len(truth["pointer_tables"]))

    for reach in ("flow", "pointer", "none"):
        functions = [f for f in truth["functions"] if f["reach"] == reach]
        found = [f for f in functions if f["start"] in map_.instructions and kinds[f["start"]] == "code"]
        figures[reach] = (len(found), len(functions))
        if reach == "flow" or (reach == "pointer" and pointer_pass):
            for f in functions:
                if f not in found:
                    broken.append("function %s at $%06X (%s, %s) not found: the map has %s" % (
                        f["name"], f["start"], reach, f["via"], Describe(RegionAt(f["start"]), base)))
    # Instructions of the map that start inside the code but where the
    # compiler put none: the map decoded out of step.
    starts = set(truth["instructions"])
    out_of_step = sorted(o for o in map_.instructions if 0 <= o < size and o not in starts and
                         any(start <= o < end and kind == "code" for start, end, kind in truth["bytes"]))
    figures["out_of_step"] = len(out_of_step)
    if out_of_step:
        o = out_of_step[0]
        function = next((f for f in truth["functions"] if f["start"] <= o < f["end"]), None)
        broken.append("%d instructions out of step with the compiler's, the first at $%06X (in %s), in the map's %s" % (
            len(out_of_step), o, function["name"] if function else "?", Describe(RegionAt(o), base)))
    # Labels inside the vector table or the header, which no code of the
    # cartridge reads (at base 0, `pea 26.w` pushes a number that is also
    # an address there): reported, not a must.
    unread = [(x["start"], x["end"]) for x in truth["sections"] if x["name"] in (".vectors", ".header")]
    figures["stray_labels"] = sum(1 for label in map_.labels
                                  if label[2] not in ("vector", "entry") and
                                  any(start <= int(label[1]) < end for start, end in unread))
    # Strings and fill: reported. A string is found when a region of text
    # starts at it and ends at its terminating zero or just past it.
    figures["strings"] = (sum(1 for x in truth["strings"]
                              if RegionAt(x["offset"]) is not None and RegionAt(x["offset"])["kind"] == "string" and
                              RegionAt(x["offset"])["start"] == x["offset"] and
                              RegionAt(x["offset"])["end"] - x["offset"] in (x["length"] - 1, x["length"])),
                          len(truth["strings"]))
    figures["fill"] = (sum(1 for x in truth["fills"] for o in range(x["start"], x["end"]) if kinds[o] == "fill"),
                       sum(x["end"] - x["start"] for x in truth["fills"]))

    # Each direct call or jump of a function that the map can reach to
    # another function: a cross-reference from inside it to the callee's
    # address, and a label there.
    by_name = {f["name"]: f for f in truth["functions"]}
    flow_xrefs = {}
    for source, target, kind in map_.xrefs:
        if kind in ("call", "jump", "branch"):
            flow_xrefs.setdefault(int(target, 16), []).append(int(source))
    labelled = {int(label[0], 16) for label in map_.labels}
    calls_found = calls_total = 0
    for f in truth["functions"]:
        if f["reach"] not in reachable:
            continue
        for callee in f["calls"]:
            address = (base + by_name[callee]["start"]) & 0xFFFFFFFF
            calls_total += 1
            sources = [x for x in flow_xrefs.get(address, []) if f["start"] <= x < f["end"]]
            if sources and address in labelled:
                calls_found += 1
            else:
                broken.append("the call of %s ($%06X) by %s ($%06X-$%06X): %s" % (
                    callee, by_name[callee]["start"], f["name"], f["start"], f["end"],
                    "no label at the callee" if sources else "no call or jump reference from inside the caller"))
    figures["calls"] = (calls_found, calls_total)
    figures["conflicts"] = len(map_.conflicts)
    return figures, broken


def HandGoals(pass_name, figures):
    """The hand-written images' goals that the figures of one map miss."""
    if figures is None:
        return ["no map"]
    missed = []
    if pass_name == "vectors":
        wrong = figures["data_as_code"] + figures["table_as_code"]
        if wrong:
            missed.append("%d bytes of data and tables called code, not 0" % wrong)
        if figures["tables"][0] != figures["tables"][1]:
            missed.append("%d of %d tables exact, not all" % figures["tables"])
    shares = {"code": (figures["code"], figures["code_total"]), "precise": figures["precise"]}
    for goal_pass, what, least in HAND_GOALS:
        part, whole = shares[what]
        if goal_pass == pass_name and part < least * whole:
            missed.append("%s %.1f%% (%d of %d), under %g%%" % (what, 100.0 * part / max(1, whole), part, whole,
                                                              100 * least))
    return missed


def Row(name, pass_name, figures):
    if figures is None:
        return "%-22s %-8s no map" % (name, pass_name)
    code = "%d/%d %5.1f%%" % (figures["code"], figures["code_total"],
                              100.0 * figures["code"] / max(1, figures["code_total"]))
    precise = "%5.1f%%" % (100.0 * figures["precise"][0] / max(1, figures["precise"][1]))
    return "%-22s %-8s %-17s %7s %9d %8d %6d %7s %9s %7s %8s %6s %7s %9d %6d %7s %9s" % (
        name, pass_name, code, precise, figures["data_as_code"], figures["table_as_code"], figures["out_of_step"],
        "%d/%d" % figures["tables"], "%d/%d" % figures["handler_tables"], "%d/%d" % figures["flow"], "%d/%d" % figures["pointer"],
        "%d/%d" % figures["none"], "%d/%d" % figures["calls"], figures["conflicts"], figures["stray_labels"],
        "%d/%d" % figures["strings"], "%d/%d" % figures["fill"])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dump-map", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--no-must", action="store_true", help="report only; exit 0 whatever breaks")
    parser.add_argument("--tables", action="store_true", help="also list each table of the truth and the map's")
    arguments = parser.parse_args()
    index = os.path.join(arguments.images, "index.txt")
    if not os.path.exists(index):
        print("no test images in %s (the m68k compiler was not found): skipped" % arguments.images)
        return SKIPPED
    with open(index) as f:
        names = [n for n in f.read().split() if not arguments.only or n in arguments.only]
    if not names:
        print("no test images listed in %s" % index)
        return 1

    print("%-22s %-8s %-17s %7s %9s %8s %6s %7s %9s %7s %8s %6s %7s %9s %6s %7s %9s" % (
        "image", "pass", "code", "precise", "data>code", "tbl>code", "step", "tables", "handlers", "flow", "pointer", "never", "calls", "conflicts", "stray", "strings", "fill"))
    all_broken = []
    for name in names:
        with open(os.path.join(arguments.images, name + ".truth.json")) as f:
            truth = json.load(f)
        image = os.path.join(arguments.images, name + ".bin")
        for pass_name, extra in (("vectors", []), ("pointer", ["--pointer-scan"])):
            command = [arguments.dump_map, image, "--base", "0x%08X" % truth["base"]] + extra
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode != 0:
                figures, broken = None, ["dump_map exit code %d: %s" % (result.returncode, result.stderr.strip())]
            else:
                figures, broken = Score(truth, Map(result.stdout), pass_name == "pointer")
            print(Row(name, pass_name, figures))
            if arguments.tables and figures is not None:
                for line in figures["table_lines"]:
                    print("    " + line)
            if truth.get("hand_written"):
                # Its goals, not the compiled images' musts, with the
                # evidence of what the map got wrong when one is missed.
                missed = ["%s, %s: goal missed: %s" % (name, pass_name, g) for g in HandGoals(pass_name, figures)]
                if missed:
                    all_broken += missed + ["%s, %s: %s" % (name, pass_name, b) for b in broken]
                continue
            all_broken += ["%s, %s: %s" % (name, pass_name, b) for b in broken]
    if all_broken:
        print("\n%d musts broken:" % len(all_broken))
        for b in all_broken:
            print("  " + b)
    else:
        print("\nevery must holds")
    return 1 if all_broken and not arguments.no_must else 0


if __name__ == "__main__":
    sys.exit(main())
