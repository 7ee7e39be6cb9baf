"""The comparison of legal reads both peers' answers, and finds a word that we
call legal although both peers refuse it, one that we do not call legal
although both decode it, and a length of a legal word that differs."""

import unittest

import legal_check

# nop; jsr d0 (no 68000 instruction); a line A word; illegal; bra.b with
# displacement -1 (capstone refuses it, objdump does not); sbcd -(a0),-(a0).
IMAGE = bytes.fromhex("4E71 4E00 A000 4AFC 60FF 8108")

# objdump's lines for the image.
DUMP = (("0", "4e71", "nop"), ("2", "4e00", ".short 0x4e00"), ("4", "a000", ".short 0xa000"),
        ("6", "4afc", "illegal"), ("8", "60ff", "bras 0x9"), ("a", "8108", "sbcd %a0@-,%a0@-"))

# capstone's answers by offset: (length, mnemonic, operands), None for nothing.
CAPSTONE = {0: (2, "nop", ""), 2: None, 4: (2, "dc.w", "$a000"), 6: (2, "illegal", "#$4afc"),
            8: (2, "dc.w", "$60ff"), 10: (4, "sbcd", "-(a0), -(a0), #$12")}

# decode_legal's lines: (offset, legal, length, text).
OURS = ((0, 1, 2, "nop"), (2, 0, 2, "jsr d0"), (4, 0, 2, "dc.w $A000"), (6, 1, 2, "illegal"),
        (8, 1, 2, "bra.b $0009"), (10, 1, 2, "sbcd.b -(a0),-(a0)"))


class FakeCapstone:
    """capstone's disasm_lite, answered from a table."""

    def __init__(self, answers):
        self.answers = answers

    def disasm_lite(self, code, offset, count):
        del code, count
        answer = self.answers[offset]
        return iter([] if answer is None else [(offset, *answer)])


def Dump(lines):
    return "".join("%8s:\t%-24s\t%s\n" % line for line in lines)


def Ours(lines):
    return "".join("%08X\t%d\t%d\t%s\n" % line for line in lines)


def Compared(ours=OURS, capstone=None):
    return legal_check.Compare(IMAGE, Ours(ours), Dump(DUMP), FakeCapstone(capstone or CAPSTONE), None, "test")


def Changed(lines, offset, **fields):
    names = ("offset", "legal", "length", "text")
    return tuple(tuple(fields.get(name, value) for name, value in zip(names, line)) if line[0] == offset else line
                 for line in lines)


class LegalCheckTest(unittest.TestCase):

    def testAgreementHasNoFailure(self):
        tally = Compared()
        self.assertEqual(tally.Compared(), 6)
        self.assertEqual(sum(tally.failures.values()), 0, tally.examples)
        self.assertEqual(tally.classes[(True, "valid", "valid")], 3)  # nop, illegal, sbcd
        # jsr d0 and the line A word are refused by both.
        self.assertEqual(tally.classes[(False, "refused", "refused")], 2)
        # The peers disagree on bra.b with displacement -1: counted, not a failure.
        self.assertEqual(tally.classes[(True, "valid", "refused")], 1)
        # capstone's sbcd length is one of the rules.
        self.assertEqual(sum(tally.lengths.values()), 1)

    def testLegalWordThatBothRefuseFails(self):
        tally = Compared(Changed(OURS, 2, legal=1))
        self.assertEqual(tally.failures["both peers refused, ours legal"], 1)

    def testIllegalInstructionNotLegalFails(self):
        # illegal is an instruction of the 68000, which both peers decode.
        tally = Compared(Changed(OURS, 6, legal=0))
        self.assertEqual(tally.failures["both peers valid, ours not legal"], 1)

    def testWordThatBothDecodeNotLegalFails(self):
        tally = Compared(Changed(OURS, 0, legal=0))
        self.assertEqual(tally.failures["both peers valid, ours not legal"], 1)

    def testLengthOutsideTheRulesFails(self):
        tally = Compared(Changed(OURS, 0, length=4))
        self.assertEqual(tally.failures["objdump: length differs"], 1)
        self.assertEqual(tally.failures["capstone: length differs"], 1)

    def testCapstoneLengthRuleOnlyForItsWord(self):
        capstone = dict(CAPSTONE)
        capstone[0] = (4, "nop", "")
        tally = Compared(capstone=capstone)
        self.assertEqual(tally.failures["capstone: length differs"], 1)


if __name__ == "__main__":
    unittest.main()
