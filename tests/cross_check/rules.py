"""Every rule by which the cross-check maps or excuses a difference.

Three lists, and nothing outside them:

- SPELLINGS: how the two syntaxes write the same thing differently. The
  normal form of normal_form.py applies them (with the tables below), so that
  two texts of one instruction compare equal.
- OTHER_PROCESSORS: texts of objdump that are not 68000 instructions. Those
  words are counted with the refused ones and not compared.
- CONVENTIONS: the kinds of difference that our listing has on purpose. A
  difference of such a kind is counted and shown but does not fail the check.

Every entry says why it is what it claims to be.
"""

import re
from typing import NamedTuple


class Rule(NamedTuple):
    name: str
    what: str
    why: str


# objdump's names of a6 and a7.
REGISTER_NAMES = {"fp": "a6", "sp": "a7"}

# The instructions that the 68000 has in one size only.
ONE_SIZE_INSTRUCTIONS = {"swap": "w", "pea": "l", "lea": "l", "exg": "l", "moveq": "l",
            "nbcd": "b", "tas": "b", "abcd": "b", "sbcd": "b", "link": "w",
            "chk": "w", "mulu": "w", "muls": "w", "divu": "w", "divs": "w"}
CONDITIONS = ("t", "f", "hi", "ls", "cc", "cs", "ne", "eq",
              "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le")
SET_ON_CONDITION = {"s" + condition for condition in CONDITIONS}
ONE_SIZE = dict(ONE_SIZE_INSTRUCTIONS, **{name: "b" for name in SET_ON_CONDITION})

# objdump's size letters; "s" (short) is used by branches only.
SIZE_LETTERS = {"b": "b", "w": "w", "l": "l"}
SHORT_BRANCH_LETTER = "s"

# The width of an immediate that objdump writes without a size suffix.
UNSIZED_IMMEDIATE_BITS = {"moveq": 8, "stop": 16, "btst": 8, "bchg": 8, "bclr": 8, "bset": 8}

# move to ccr reads a word and keeps its low byte; its immediate is compared
# as that byte.
MOVE_TO_CCR_IMMEDIATE_BITS = 8

SPELLINGS = (
    Rule("operand syntax",
         "MIT operands (%d0, %a0@, %a0@+, %a0@-, %a0@(d), %a0@(d,%d1:w), %pc@(t), #n) and "
         "ours (d0, (a0), (a0)+, -(a0), $d(a0), $d(a0,d1.w), $t(pc), #$n) are brought to one "
         "operand text",
         "the two assemblers' notations of the same addressing modes"),
    Rule("register names",
         "objdump's %fp is a6 and %sp is a7",
         "objdump names a6 and a7 after their customary use; the register is the same"),
    Rule("numbers",
         "displacements, immediates and addresses are compared as values: 16-bit displacements "
         "modulo 2^16, index displacements modulo 2^8, immediates modulo 2^(8 x operand size); "
         "ours are the stored bits in unsigned hexadecimal, objdump's signed decimal or "
         "sign-extended hexadecimal",
         "a field of n bits holds one bit pattern, and its signed and unsigned readings name "
         "the same bits; our listing prints every number raw by design"),
    Rule("absolute short",
         "$FFF0.w is the address 0xFFFFFFF0",
         "the processor sign-extends an absolute short address; our listing prints the word as "
         "stored with .w, objdump the extended address; the instruction length still tells the "
         "short and the long form apart"),
    Rule("targets",
         "program-counter-relative operands and branch targets are compared as the target "
         "offset modulo 65,536",
         "our listing prints the low 16 bits of every target by design; objdump prints the whole "
         "address (cross_check.py targets compares Decode's whole addresses with it)"),
    Rule("size suffix",
         "our '.b', '.w', '.l' are objdump's trailing b, w, l; a branch's trailing s (short) is "
         "our .b",
         "both name the operation size, and for a branch the 8-bit displacement form"),
    Rule("one-size instructions",
         "where one listing writes no size for an instruction that has one size only, that size "
         "is filled in: " + ", ".join("%s.%s" % item for item in ONE_SIZE_INSTRUCTIONS.items())
         + ", every set-on-condition .b, and a move to or from sr or ccr .w",
         "the 68000 has these instructions in one size only, so the suffix carries no information"),
    Rule("move to ccr",
         "the immediate of a move to ccr is compared as its low byte: ours #$34 is objdump's "
         "#4660 (0x1234)",
         "the processor moves only the low byte of the source word to the condition codes; our "
         "listing shows that byte, as it does for ori, andi and eori to ccr, objdump the whole "
         "word"),
    Rule("register lists",
         "movem register lists are compared as sets: ranges (d0-d7) and single names joined by "
         "'/', in any order; objdump's #0 is the empty list",
         "a register list names a set: the order of its names and the use of ranges do not "
         "change which registers move"),
)

OTHER_PROCESSORS = (
    (Rule("line F", "objdump's floating-point and memory-management texts (mnemonics that begin "
          "with f or p, other than pea)",
          "on the 68000 every word of opcode line F is an emulator trap, not an instruction"),
     re.compile(r"^(f|p(?!ea))")),
    (Rule("switch table", "objdump's swbeg",
          "an assembler directive for switch tables of another system, not an instruction"),
     re.compile(r"^swbeg")),
    (Rule("68020 index forms", "index operands with a scale factor (:w:2), memory indirection "
          "(@(...)@(...)), a suppressed base register (@(...) without one, %zpc) or a "
          "suppressed index register (%za0)",
          "these read bits 10 to 8 of the index word as later processors define them; the "
          "68000 ignores those bits"),
     re.compile(r":[wl]:[248]\)|\)@\(|(^|[ ,])@\(|%z")),
)


# None at present. Of our listing's conventions, the raw unsigned numbers and
# the low 16 bits of targets are spellings (above), and the invalid-word lines
# and the permissive decoding of reserved patterns meet only words that
# objdump refuses, which are not compared. A kind entered here is a pair
# (Rule, test), the test taking the offset and the two forms that differ.
CONVENTIONS = ()


# How cross_check.py targets (target_check.py) compares the addresses that
# Decode gives as data with objdump's.
TARGET_RULES = (
    Rule("full addresses",
         "with the image loaded at a base (objdump's --adjust-vma), every branch target, pc "
         "displacement, pc index (without the index register) and absolute address of Decode is "
         "compared with objdump's as a full 32-bit value, an absolute short one sign-extended; "
         "objdump writes both sizes of absolute address alike, so the size of ours (short or long) "
         "must be the one our text shows",
         "the listing shows the low 16 bits of a target only; bases with high bits set, below the "
         "sign bit and below the top of the address space, show a wrong sign extension, a lost "
         "carry or a missed wrap-round"),
    Rule("target",
         "the target of bra, bcc, dbcc, bsr, jmp and jsr is the branch target, pc displacement or "
         "absolute address of its operand (none for a pc index); that of any other instruction "
         "its pc-relative address, if it has one",
         "Decode's interface defines it so: where a transfer goes when the instruction alone tells, "
         "else what the instruction refers to"),
    Rule("flow",
         "from the mnemonic: bra and jmp jump, bcc and dbcc branch, bsr and jsr call, rts, rte and "
         "rtr return, trap, trapv, chk and illegal trap, every other instruction none",
         "Decode's interface defines it so"),
    Rule("what is compared",
         "the instructions that objdump lists as 68000 instructions at the offset and with the "
         "length of one of ours that is not an invalid word; the others are counted",
         "the comparison of the listings fails on each of the others that is a disagreement"),
)


# How cross_check.py legal (legal_check.py) reads the two peers' answers, and
# the differences that it excuses.
CAPSTONE_REFUSALS = {"dc.w"}

LEGAL_CLASSES = (
    Rule("objdump's refusals",
         "objdump's .short words and its texts of other processors (the rules above) are words "
         "that it refuses",
         "objdump writes a word that it does not decode as data, and a text of another processor "
         "is no 68000 instruction"),
    Rule("capstone's refusals",
         "capstone's dc.w texts, and no instruction at all, are words that it refuses",
         "capstone writes a word that it does not decode as data, or gives nothing"),
)

# Words that both peers classify alike but wrongly: none at present. An entry
# is a pair (Rule, test), the test taking the instruction word and the peers'
# common answer (True for valid).
LEGAL_EXCEPTIONS = ()

# (Rule, peer, test): a length of a peer that differs from ours on a word
# that all three call legal, and why the peer is wrong. The test takes the
# instruction word.
PEER_LENGTHS = (
    (Rule("capstone's sbcd",
          "capstone reads an extension word behind sbcd -(Ay),-(Ax) (8108 with Ax and Ay), as "
          "if it were the pack instruction of later processors",
          "the 68000's sbcd has no extension word; objdump's length agrees with ours, and pack "
          "is a different word (8148)"),
     "capstone", lambda word: word & 0xF1F8 == 0x8108),
    (Rule("capstone's btst of an immediate",
          "capstone reads a long immediate for btst dN,#n (013C with dN)",
          "the bit instructions on an operand in memory or an immediate are byte operations, "
          "whose immediate is one extension word; objdump's length agrees with ours"),
     "capstone", lambda word: word & 0xF1FF == 0x013C),
)

LEGAL_RULES = LEGAL_CLASSES + tuple(rule for rule, _ in LEGAL_EXCEPTIONS) + tuple(
    rule for rule, _, _ in PEER_LENGTHS)


def LegalException(word, valid):
    """The rule by which both peers' answer on a word is wrong, or None."""
    return next((rule for rule, test in LEGAL_EXCEPTIONS if test(word, valid)), None)


def PeerLengthRule(peer, word):
    """The rule by which a peer's length on a legal word differs from ours, or None."""
    return next((rule for rule, name, test in PEER_LENGTHS if name == peer and test(word)), None)


def OtherProcessor(text):
    """The rule by which an objdump text is not a 68000 instruction, or None."""
    return next((rule for rule, pattern in OTHER_PROCESSORS if pattern.search(text)), None)


def Convention(offset, ours, theirs):
    """The convention that accounts for a difference of two forms, or None."""
    return next((rule for rule, test in CONVENTIONS if test(offset, ours, theirs)), None)


def Describe():
    lines = ["Spellings mapped to one normal form:"]
    lines += ["- %s: %s.\n  Why: %s." % rule for rule in SPELLINGS]
    lines.append("objdump texts that are not 68000 instructions (counted, not compared):")
    lines += ["- %s: %s.\n  Why: %s." % rule for rule, _ in OTHER_PROCESSORS]
    lines.append("Differences by our listing's conventions (counted, not failures):")
    lines += ["- %s: %s.\n  Why: %s." % rule for rule, _ in CONVENTIONS]
    if not CONVENTIONS:
        lines.append("- none: raw numbers and low 16-bit targets are spellings above; invalid-word "
                     "lines and reserved patterns meet only words that objdump refuses")
    lines.append("Decode's legal against objdump's and capstone's classification (cross_check.py legal):")
    lines += ["- %s: %s.\n  Why: %s." % rule for rule in LEGAL_CLASSES]
    lines += ["- %s: %s.\n  Why: %s." % rule for rule, _ in LEGAL_EXCEPTIONS]
    if not LEGAL_EXCEPTIONS:
        lines.append("- no word that both peers classify alike is excused")
    lines += ["- %s (%s's length): %s.\n  Why: %s." % (rule.name, peer, rule.what, rule.why)
              for rule, peer, _ in PEER_LENGTHS]
    lines.append("Addresses of Decode against objdump's in full (cross_check.py targets):")
    lines += ["- %s: %s.\n  Why: %s." % rule for rule in TARGET_RULES]
    return "\n".join(lines)
