"""One normal form for a varodine listing line and an objdump line.

varodine writes Motorola syntax with raw unsigned hexadecimal numbers
("move.w $FFFE(a6),$00001234.l"); GNU objdump for m68k writes MIT syntax with
signed decimal and hexadecimal numbers ("movew %fp@(-2),0x1234"). Both are
parsed here into the same tuple, (mnemonic, size, operands), in which every
number is a value and every operand a canonical string, so that two texts for
the same instruction compare equal and two different instructions do not.

Every way in which the two syntaxes spell the same thing differently is one of
the spellings of rules.py, with the reason why it is a spelling and not a
meaning. Nothing else is mapped: whatever those rules do not cover is a
difference.
"""

import re
from typing import NamedTuple, Optional, Tuple

import rules

BRANCHES = {"bra", "bsr"} | {"b" + c for c in rules.CONDITIONS[2:]}
DECREMENT_BRANCHES = {"db" + c for c in rules.CONDITIONS}

MNEMONICS = frozenset(
    "ori andi subi addi eori cmpi btst bchg bclr bset movep move movea negx clr "
    "neg not ext nbcd swap pea illegal tas tst trap link unlk reset nop stop rte "
    "rts trapv rtr jsr jmp movem lea chk addq subq moveq divu divs sbcd or sub "
    "suba subx cmp cmpa cmpm eor mulu muls abcd exg and add adda addx asr asl "
    "lsr lsl roxr roxl ror rol".split()) | BRANCHES | DECREMENT_BRANCHES | rules.SET_ON_CONDITION

SIZE_BITS = {"b": 8, "w": 16, "l": 32}


class Form(NamedTuple):
    mnemonic: str
    size: Optional[str]
    operands: Tuple[str, ...]

    def __str__(self):
        name = self.mnemonic + ("." + self.size if self.size else "")
        return name + (" " + ",".join(self.operands) if self.operands else "")


class NotParsed(Exception):
    """A text that neither the rules nor the operand grammar account for."""


def RegisterOrder(name):
    return (name[0] == "a", int(name[1]))


def RegisterSet(names):
    return "regs:{" + ",".join(sorted(set(names), key=RegisterOrder)) + "}"


def Canonical(mnemonic, size, operands):
    if size is None and mnemonic in rules.ONE_SIZE:
        size = rules.ONE_SIZE[mnemonic]
    if size is None and mnemonic == "move" and any(op in ("sr", "ccr") for op in operands):
        size = "w"
    return Form(mnemonic, size, tuple(operands))


def SplitOperands(text):
    """Splits at the commas that are not inside parentheses."""
    parts, depth, current = [], 0, ""
    for character in text:
        if character == "(":
            depth += 1
        elif character == ")":
            depth -= 1
        if character == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += character
    parts.append(current)
    return parts


def Target(value):
    return "target:0x%04X" % (value & 0xFFFF)


def Immediate(value):
    return "imm:0x%X" % value


def AbsoluteShort(word):
    return "abs:0x%08X" % (word | 0xFFFF0000 if word & 0x8000 else word)


# ---------------------------------------------------------------- our listing

OURS_LINE = re.compile(r"^\t(.*)\t; offset \$([0-9A-F]{8})$")
OURS_INVALID = re.compile(r"^dc\.w \$[0-9A-F]{4}\t; Invalid Opcode$")
OURS_REGISTER_LIST = re.compile(r"^[da][0-7](/[da][0-7])*$")

OURS_OPERANDS = (
    (re.compile(r"^([da][0-7]|sr|ccr|usp)$"), lambda m: m.group(1)),
    (re.compile(r"^\(a([0-7])\)$"), lambda m: "(a%s)" % m.group(1)),
    (re.compile(r"^\(a([0-7])\)\+$"), lambda m: "(a%s)+" % m.group(1)),
    (re.compile(r"^-\(a([0-7])\)$"), lambda m: "-(a%s)" % m.group(1)),
    (re.compile(r"^\$([0-9A-F]{4})\(a([0-7])\)$"),
     lambda m: "disp:0x%04X(a%s)" % (int(m.group(1), 16), m.group(2))),
    (re.compile(r"^\$([0-9A-F]{2})\(a([0-7]),([da][0-7])\.([wl])\)$"),
     lambda m: "index:0x%02X(a%s,%s.%s)" % (int(m.group(1), 16), m.group(2), m.group(3), m.group(4))),
    (re.compile(r"^\$([0-9A-F]{4})\.w$"), lambda m: AbsoluteShort(int(m.group(1), 16))),
    (re.compile(r"^\$([0-9A-F]{8})\.l$"), lambda m: "abs:0x%s" % m.group(1)),
    (re.compile(r"^\$([0-9A-F]{4})\(pc\)$"), lambda m: "pc:" + Target(int(m.group(1), 16))),
    (re.compile(r"^\$([0-9A-F]{4})\(pc,([da][0-7])\.([wl])\)$"),
     lambda m: "pc:%s(%s.%s)" % (Target(int(m.group(1), 16)), m.group(2), m.group(3))),
    (re.compile(r"^#\$([0-9A-F]+)$"), lambda m: Immediate(int(m.group(1), 16))),
    (re.compile(r"^#\$$"), lambda m: "imm:none"),
    (re.compile(r"^#([0-9]+)$"), lambda m: Immediate(int(m.group(1)))),
    (re.compile(r"^\$([0-9A-F]{4})$"), lambda m: Target(int(m.group(1), 16))),
)


def OursOperand(text):
    for pattern, build in OURS_OPERANDS:
        match = pattern.match(text)
        if match:
            return build(match)
    raise NotParsed("operand " + repr(text))


def OursForm(text):
    """The normal form of one of our instruction texts (without tab and trailer)."""
    if text == "":
        return Form("(empty)", None, ())
    name, _, rest = text.partition(" ")
    mnemonic, _, size = name.partition(".")
    size = size or None
    if mnemonic not in MNEMONICS:
        raise NotParsed("mnemonic " + repr(name))
    pieces = SplitOperands(rest) if rest or text.endswith(" ") else []
    if mnemonic == "movem":
        # The register list is the operand that is a list of registers (or
        # empty); the memory operand is never one.
        if len(pieces) != 2:
            raise NotParsed("movem operands " + repr(rest))
        listed = [piece == "" or bool(OURS_REGISTER_LIST.match(piece)) for piece in pieces]
        at = 1 if listed[1] and not listed[0] else 0
        operands = [RegisterSet(piece.split("/") if piece else []) if index == at else OursOperand(piece)
                    for index, piece in enumerate(pieces)]
        return Canonical(mnemonic, size, operands)
    pieces = [piece for piece in pieces if piece != "" or rest]
    if size in SIZE_BITS and mnemonic not in QUICK_DATA:
        for piece in pieces:
            digits = re.match(r"^#\$([0-9A-F]*)$", piece)
            if digits and len(digits.group(1)) * 4 != SIZE_BITS[size]:
                raise NotParsed("immediate %s of an instruction of size %s" % (piece, size))
    return Canonical(mnemonic, size, [OursOperand(piece) for piece in pieces])


# Instructions whose immediate is a field of the instruction word, not of the
# operation size.
QUICK_DATA = {"addq", "subq", "moveq", "asr", "asl", "lsr", "lsl", "roxr", "roxl", "ror", "rol"}


def ReadOurs(listing_text):
    """[(offset, text, form or None, note)] for every line of our listing."""
    lines = []
    cache = {}
    for line in listing_text.split("\n"):
        if not line:
            continue
        match = OURS_LINE.match(line)
        if not match:
            raise NotParsed("listing line " + repr(line))
        text, offset = match.group(1), int(match.group(2), 16)
        if OURS_INVALID.match(text):
            lines.append((offset, text, None, "invalid"))
            continue
        if text not in cache:
            try:
                cache[text] = (OursForm(text), "")
            except NotParsed as problem:
                cache[text] = (None, "unparsed: %s" % problem)
        form, note = cache[text]
        lines.append((offset, text, form, note))
    return lines


# ---------------------------------------------------------------- objdump

OBJDUMP_LINE = re.compile(r"^ *([0-9a-f]+):\t([0-9a-f ]+?) *\t(.*)$")
OBJDUMP_REGISTER = r"%(d[0-7]|a[0-5]|fp|sp)"
OBJDUMP_ADDRESS_REGISTER = r"%(a[0-5]|fp|sp)"
OBJDUMP_RANGE = OBJDUMP_REGISTER + "(?:-" + OBJDUMP_REGISTER + ")?"
OBJDUMP_REGISTER_LIST = re.compile("^" + OBJDUMP_RANGE + "(?:/" + OBJDUMP_RANGE + ")*$")


def Register(name):
    return rules.REGISTER_NAMES.get(name, name)


def Signed(text):
    return int(text, 0)


OBJDUMP_OPERANDS = (
    (re.compile("^" + OBJDUMP_REGISTER + "$"), lambda m, bits: Register(m.group(1))),
    (re.compile(r"^%(sr|ccr|usp)$"), lambda m, bits: m.group(1)),
    (re.compile("^" + OBJDUMP_ADDRESS_REGISTER + "@$"), lambda m, bits: "(%s)" % Register(m.group(1))),
    (re.compile("^" + OBJDUMP_ADDRESS_REGISTER + "@\\+$"), lambda m, bits: "(%s)+" % Register(m.group(1))),
    (re.compile("^" + OBJDUMP_ADDRESS_REGISTER + "@-$"), lambda m, bits: "-(%s)" % Register(m.group(1))),
    (re.compile("^" + OBJDUMP_ADDRESS_REGISTER + r"@\((-?[0-9]+)\)$"),
     lambda m, bits: "disp:0x%04X(%s)" % (Signed(m.group(2)) & 0xFFFF, Register(m.group(1)))),
    (re.compile("^" + OBJDUMP_ADDRESS_REGISTER + r"@\(([0-9a-f]+)," + OBJDUMP_REGISTER + r":([wl])\)$"),
     lambda m, bits: "index:0x%02X(%s,%s.%s)" % (int(m.group(2), 16) & 0xFF, Register(m.group(1)),
                                                 Register(m.group(3)), m.group(4))),
    (re.compile(r"^%pc@\((0x[0-9a-f]+)\)$"), lambda m, bits: "pc:" + Target(int(m.group(1), 16))),
    (re.compile(r"^%pc@\((0x[0-9a-f]+)," + OBJDUMP_REGISTER + r":([wl])\)$"),
     lambda m, bits: "pc:%s(%s.%s)" % (Target(int(m.group(1), 16)), Register(m.group(2)), m.group(3))),
    (re.compile(r"^#(-?[0-9]+)$"), lambda m, bits: Immediate(Signed(m.group(1)) % (1 << bits))),
    (re.compile(r"^(0x[0-9a-f]+)$"), lambda m, bits: "abs:0x%08X" % (int(m.group(1), 16) & 0xFFFFFFFF)),
)

def ObjdumpOperand(text, bits):
    for pattern, build in OBJDUMP_OPERANDS:
        match = pattern.match(text)
        if match:
            return build(match, bits)
    raise NotParsed("operand " + repr(text))


def ObjdumpRegisterSet(text):
    """The set of a register list (d0-d7/a0-a6, also a range across d7 and
    a0), or None for a text that is not one."""
    if text == "#0":
        return RegisterSet([])
    if not OBJDUMP_REGISTER_LIST.match(text):
        return None
    order = ["d%d" % n for n in range(8)] + ["a%d" % n for n in range(8)]
    names = []
    for part in text.split("/"):
        first, _, last = part.partition("-")
        first = order.index(Register(first[1:]))
        last = order.index(Register(last[1:])) if last else first
        if last < first:
            raise NotParsed("register range " + repr(part))
        names += order[first:last + 1]
    return RegisterSet(names)


def SplitMnemonic(name):
    """objdump's mnemonic with a trailing size letter: (base, size)."""
    for cut in (0, 1):
        base, letter = (name, "") if cut == 0 else (name[:-1], name[-1])
        if base not in MNEMONICS:
            continue
        if letter == "":
            return base, None
        if letter in rules.SIZE_LETTERS:
            return base, rules.SIZE_LETTERS[letter]
        if letter == rules.SHORT_BRANCH_LETTER and base in BRANCHES:
            return base, "b"
    raise NotParsed("mnemonic " + repr(name))


def ObjdumpForm(text):
    name, _, rest = text.partition(" ")
    mnemonic, size = SplitMnemonic(name)
    pieces = SplitOperands(rest) if rest else []
    bits = SIZE_BITS.get(size or "", rules.UNSIZED_IMMEDIATE_BITS.get(mnemonic, 32))
    if mnemonic == "move" and pieces and pieces[-1] == "%ccr":
        bits = rules.MOVE_TO_CCR_IMMEDIATE_BITS
    operands = []
    for piece in pieces:
        if mnemonic in BRANCHES or mnemonic in DECREMENT_BRANCHES:
            if re.match(r"^0x[0-9a-f]+$", piece):
                operands.append(Target(int(piece, 16)))
                continue
        if mnemonic == "movem":
            listed = ObjdumpRegisterSet(piece)
            if listed is not None:
                operands.append(listed)
                continue
        operands.append(ObjdumpOperand(piece, bits))
    return Canonical(mnemonic, size, operands)


def ReadObjdump(dump_text):
    """[(offset, length, text, form or None, note)] for every instruction;
    note is "refused" for objdump's .short words, "not 68000" for texts of
    other processors, "unparsed: ..." for texts that the grammar lacks."""
    lines = []
    cache = {}
    for line in dump_text.split("\n"):
        match = OBJDUMP_LINE.match(line)
        if not match:
            continue
        offset = int(match.group(1), 16)
        length = len(match.group(2).replace(" ", "")) // 2
        text = match.group(3).strip()
        if text not in cache:
            if text.startswith(".short"):
                cache[text] = (None, "refused")
            elif rules.OtherProcessor(text):
                cache[text] = (None, "not 68000")
            else:
                try:
                    cache[text] = (ObjdumpForm(text), "")
                except NotParsed as problem:
                    cache[text] = (None, "unparsed: %s" % problem)
        form, note = cache[text]
        lines.append((offset, length, text, form, note))
    return lines
