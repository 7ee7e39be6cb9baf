"""Decode's addresses against objdump's, as full 32-bit values.

The listing shows the low 16 bits of a target only; Decode gives each
instruction's flow, its target and the address of every operand that names
one (absolute short and long, pc displacement, pc index, branch target) as
full 32-bit addresses counted from a base. decode_targets prints them for an
image, and objdump, with --adjust-vma=BASE, prints the same addresses in full.
Both are read here and compared instruction by instruction, wherever the two
listings have the same instruction start and length and objdump lists a 68000
instruction.

The rules of the comparison are rules.TARGET_RULES (cross_check.py rules
prints them): the addresses of the operands, the target and the flow of each
instruction.
"""

import collections
import re

import normal_form
import rules

MASK = 0xFFFFFFFF

BRANCH_TARGET = "branch_target"
PC_DISPLACEMENT = "pc_displacement"
PC_INDEXED = "pc_indexed"
ABSOLUTE = "absolute"
# Our kinds by the class that objdump's text tells apart.
OUR_CLASSES = {"absolute_short": ABSOLUTE, "absolute_long": ABSOLUTE, PC_DISPLACEMENT: PC_DISPLACEMENT,
               PC_INDEXED: PC_INDEXED, BRANCH_TARGET: BRANCH_TARGET}

# An absolute operand of our text, and our kinds by its size.
OUR_ABSOLUTE = re.compile(r"\$[0-9A-F]+\.([wl])\b")
ABSOLUTE_SIZES = {"w": "absolute_short", "l": "absolute_long"}

JUMPS = {"bra", "jmp"}
CALLS = {"bsr", "jsr"}
RETURNS = {"rts", "rte", "rtr"}
TRAPS = {"trap", "trapv", "chk", "illegal"}
BRANCHES = (normal_form.BRANCHES - JUMPS - CALLS) | normal_form.DECREMENT_BRANCHES
TRANSFERS = JUMPS | CALLS | BRANCHES

HEX = r"0x([0-9a-f]+)"
OBJDUMP_ADDRESSES = (
    (re.compile(r"^%pc@\(" + HEX + r"\)$"), PC_DISPLACEMENT),
    (re.compile(r"^%pc@\(" + HEX + "," + normal_form.OBJDUMP_REGISTER + r":[wl]\)$"), PC_INDEXED),
    (re.compile("^" + HEX + "$"), ABSOLUTE),
)


def ExpectedFlow(mnemonic):
    for names, flow in ((JUMPS, "jump"), (CALLS, "call"), (BRANCHES, "branch"), (RETURNS, "return"),
                        (TRAPS, "trap")):
        if mnemonic in names:
            return flow
    return "none"


def ObjdumpAddresses(text):
    """(mnemonic, [(class, address)]) of one objdump text, in operand order."""
    name, _, rest = text.partition(" ")
    mnemonic, _ = normal_form.SplitMnemonic(name)
    found = []
    for piece in normal_form.SplitOperands(rest) if rest else []:
        if mnemonic in normal_form.BRANCHES | normal_form.DECREMENT_BRANCHES:
            match = re.match("^" + HEX + "$", piece)
            if match:
                found.append((BRANCH_TARGET, int(match.group(1), 16) & MASK))
                continue
        for pattern, kind in OBJDUMP_ADDRESSES:
            match = pattern.match(piece)
            if match:
                found.append((kind, int(match.group(1), 16) & MASK))
                break
        else:
            if "%pc" in piece or "0x" in piece:
                raise normal_form.NotParsed("address operand " + repr(piece))
    return mnemonic, found


def ExpectedTarget(mnemonic, addresses):
    wanted = (BRANCH_TARGET, PC_DISPLACEMENT, ABSOLUTE) if mnemonic in TRANSFERS else (
        BRANCH_TARGET, PC_DISPLACEMENT, PC_INDEXED)
    return next((address for kind, address in addresses if kind in wanted), None)


OURS_LINE = re.compile(r"^([0-9A-F]{8})\t([0-9]+)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t(.*)$", re.M)


def ReadOurs(text):
    """{offset: (length, mnemonic, flow, target, operands, text)} for every
    line of decode_targets, as the texts of its fields."""
    return {int(fields[0], 16): fields[1:] for fields in OURS_LINE.findall(text)}


def OurAddresses(operands):
    """[(our kind, address)] of decode_targets' operand field."""
    if operands == "-":
        return []
    return [(kind, int(address, 16)) for kind, _, address in
            (operand.partition(":") for operand in operands.split(" "))]


OBJDUMP_LINE = re.compile(normal_form.OBJDUMP_LINE.pattern, re.M)


def ReadObjdump(dump_text):
    """[(address, length, text, refused)] for every instruction line; refused
    for objdump's .short words and for texts of other processors."""
    refused = {}
    lines = []
    for address, data, text in OBJDUMP_LINE.findall(dump_text):
        text = text.strip()
        if text not in refused:
            refused[text] = text.startswith(".short") or bool(rules.OtherProcessor(text))
        lines.append((int(address, 16), len(data.replace(" ", "")) // 2, text, refused[text]))
    return lines


def Expectations(text):
    """What an objdump text tells: ([(class, address)], flow, target as
    decode_targets writes it), or (None, why, None) for a text outside the
    grammar."""
    try:
        mnemonic, theirs = ObjdumpAddresses(text)
    except normal_form.NotParsed as problem:
        return None, str(problem), None
    return theirs, ExpectedFlow(mnemonic), Hex(ExpectedTarget(mnemonic, theirs))


class TargetTally:
    """Compared and agreeing counts by kind: each operand kind, target, flow."""

    def __init__(self):
        self.compared = collections.Counter()
        self.agreeing = collections.Counter()
        self.skipped = collections.Counter()
        self.disagreements = []

    def Add(self, other):
        self.compared.update(other.compared)
        self.agreeing.update(other.agreeing)
        self.skipped.update(other.skipped)
        self.disagreements += other.disagreements

    def Count(self, kind, agrees, example, why=""):
        """Counts one comparison; `example` makes the text that shows a disagreement."""
        self.compared[kind] += 1
        if agrees:
            self.agreeing[kind] += 1
        else:
            self.disagreements.append("%s: %s%s" % (kind, example(), " (%s)" % why if why else ""))

    def Print(self, title, out, shown=8):
        print("%s: %d instructions compared; not compared: %s" % (
            title, self.compared["flow"],
            ", ".join("%d %s" % (count, why) for why, count in sorted(self.skipped.items())) or "none"),
            file=out)
        for kind in sorted(self.compared):
            print("  %-16s %7d compared, %7d agree" % (kind, self.compared[kind], self.agreeing[kind]), file=out)
        if self.disagreements:
            print("  %d DISAGREEMENTS, the first %d:" % (len(self.disagreements), min(shown, len(self.disagreements))),
                  file=out)
            for example in self.disagreements[:shown]:
                print("    " + example, file=out)


def Hex(value):
    """decode_targets' spelling of an address or none."""
    return "-" if value is None else "%08X" % value


def Compare(image, base, ours_text, objdump_text, label):
    """The TargetTally of one image listed at `base`."""
    ours = ReadOurs(ours_text)
    tally = TargetTally()
    following = 0
    expectations = {}
    for address, length, text, refused in ReadObjdump(objdump_text):
        # objdump lists the image without gaps: the offset is the sum of the
        # lengths before. Its address column is cut to the low digits where
        # the image runs past the top of the address space.
        offset, following = following, following + length
        if (base + offset - address) & 0xFFFF:
            raise SystemExit("%s: objdump's line at 0x%X is not at offset 0x%X" % (label, address, offset))
        if refused:
            tally.skipped["refused or of another processor by objdump"] += 1
            continue
        our = ours.get(offset)
        if our is None or int(our[0]) != length:
            tally.skipped["at another instruction start or length of ours"] += 1
            continue
        our_length, our_mnemonic, our_flow, our_target, our_operands, our_text = our
        if our_mnemonic == "dc":
            tally.skipped["invalid words of ours"] += 1
            continue
        if text not in expectations:
            expectations[text] = Expectations(text)
        theirs, flow, target = expectations[text]
        example = lambda: "%s at %s offset 0x%X (address 0x%08X): ours %r %s flow %s target %s, objdump %r" % (
            image[offset:offset + length].hex(" ").upper(), label, offset, (base + offset) & MASK, our_text,
            our_operands, our_flow, our_target, text)
        if theirs is None:
            tally.Count("objdump text", False, example, flow)
            continue
        tally.Count("flow", our_flow == flow, example)
        if target != "-" or our_target != "-":
            tally.Count("target", our_target == target, example)
        if not theirs and our_operands == "-":
            continue
        mine = OurAddresses(our_operands)
        if len(mine) != len(theirs):
            tally.Count("address operands", False, example)
            continue
        # objdump writes both sizes of absolute address alike; our text tells
        # them apart, and the listing's cross-check holds the text to objdump
        # by the instruction length.
        sizes = iter(ABSOLUTE_SIZES[size] for size in OUR_ABSOLUTE.findall(our_text))
        for (kind, value), (their_kind, their_value) in zip(mine, theirs):
            agrees = OUR_CLASSES.get(kind) == their_kind and value == their_value
            if their_kind == ABSOLUTE:
                agrees = agrees and kind == next(sizes, None)
            tally.Count(kind, agrees, example)
    return tally
