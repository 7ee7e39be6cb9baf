"""The normal form makes two texts of one instruction equal, and keeps two
different instructions apart; the comparison finds each kind of difference."""

import unittest

import cross_check
import normal_form
import rules

# (our text, objdump's text) of the same instruction.
SAME = (
    ("move.w $FFFE(a6),$00001234.l", "movew %fp@(-2),0x1234"),
    ("move.b $F4(a0,d0.l),(a1)", "moveb %a0@(fffffffffffffff4,%d0:l),%a1@"),
    ("move.w $10(a7,a1.w),-(a7)", "movew %sp@(10,%a1:w),%sp@-"),
    ("move.w $FFF0.w,d0", "movew 0xfffffff0,%d0"),
    ("move.w $7FF0.w,(a0)+", "movew 0x7ff0,%a0@+"),
    ("bra.b $0100", "bras 0x10100"),
    ("bsr.w $8018", "bsrw 0xffff8018"),
    ("dbf d0,$FFFE", "dbf %d0,0xfffe"),
    ("lea.l $0112(pc),a2", "lea %pc@(0x20112),%a2"),
    ("move.w $0091(pc,a2.l),(a0)", "movew %pc@(0x91,%a2:l),%a0@"),
    ("movem.l d0/d1/a0/a7,-(a7)", "moveml %d0-%d1/%a0/%sp,%sp@-"),
    ("movem.l (a7)+,a6/a5/a4/a3/a2/a1/a0/d7/d6/d5/d4/d3/d2/d1/d0", "moveml %sp@+,%d0-%fp"),
    ("movem.l (a7)+,", "moveml %sp@+,#0"),
    ("movem.w $0010(a0),d1", "movemw %a0@(16),%d1"),
    ("moveq.l #$FF,d0", "moveq #-1,%d0"),
    ("swap.w d7", "swap %d7"),
    ("st.b (a0)", "st %a0@"),
    ("move sr,d0", "movew %sr,%d0"),
    ("move #$2700,sr", "movew #9984,%sr"),
    ("move #$34,ccr", "movew #4660,%ccr"),
    ("move #$FF,ccr", "movew #-1,%ccr"),
    ("move.l usp,a7", "movel %usp,%sp"),
    ("ori.b #$F9,(a2)", "orib #-7,%a2@"),
    ("andi.b #$FE,ccr", "andib #-2,%ccr"),
    ("andi.l #$FFFFFFFF,d0", "andil #-1,%d0"),
    ("link a6,#$FFF8", "linkw %fp,#-8"),
    ("trap #10", "trap #10"),
    ("stop #$2700", "stop #9984"),
    ("btst #$FF,d0", "btst #-1,%d0"),
    ("addq.w #$8,d0", "addqw #8,%d0"),
    ("exg.l d0,a1", "exg %d0,%a1"),
    ("abcd.b -(a2),-(a1)", "abcd %a2@-,%a1@-"),
    ("movea.l #$00001000,a6", "moveal #4096,%fp"),
    ("nop", "nop"),
)

# Texts of different instructions, each one change away from agreement.
DIFFERENT = (
    ("move.w d0,d1", "movew %d1,%d0"),
    ("move.l d0,d1", "movew %d0,%d1"),
    ("add.w d0,d1", "subw %d0,%d1"),
    ("move.w d0,a0", "moveaw %d0,%a0"),
    ("move.w $0010(a0),d0", "movew %a0@(18),%d0"),
    ("move.w $10(a0,d1.w),d0", "movew %a0@(10,%d1:l),%d0"),
    ("move.w $10(a0,a1.w),d0", "movew %a0@(10,%d1:w),%d0"),
    ("move.w $10(a0,d1.w),d0", "movew %a1@(10,%d1:w),%d0"),
    ("move.w $8000.w,d0", "movew 0x8000,%d0"),
    ("bra.b $0102", "bras 0x100"),
    ("bne.b $0100", "beqs 0x100"),
    ("dbf d1,$0100", "dbf %d0,0x100"),
    ("lea.l $0114(pc),a2", "lea %pc@(0x112),%a2"),
    ("movem.l d0/d1,-(a7)", "moveml %fp-%sp,%sp@-"),
    ("movem.l (a7)+,d0", "moveml %sp@+,#0"),
    ("ori.b #$12,d0", "orib #19,%d0"),
    ("move.w (a0)+,d0", "movew %a0@-,%d0"),
    ("move.w (a0),d0", "movew %a0@+,%d0"),
    ("addq.w #$8,d0", "subqw #8,%d0"),
    ("asl.w d0", "lslw %d0"),
    ("exg.l d0,a1", "exg %d1,%a0"),
    ("move.w d0,d1", "movew %d0,%d1,%d2"),
    ("move #$34,sr", "movew #4660,%sr"),
    ("move #$35,ccr", "movew #4660,%ccr"),
    ("move #$34,ccr", "movew #4660,%sr"),
)


def Forms(ours, theirs):
    return normal_form.OursForm(ours), normal_form.ObjdumpForm(theirs)


class NormalFormTest(unittest.TestCase):
    def test_texts_of_one_instruction_are_equal(self):
        for ours, theirs in SAME:
            with self.subTest(ours=ours, objdump=theirs):
                a, b = Forms(ours, theirs)
                self.assertEqual(a, b)

    def test_texts_of_different_instructions_differ(self):
        for ours, theirs in DIFFERENT:
            with self.subTest(ours=ours, objdump=theirs):
                a, b = Forms(ours, theirs)
                self.assertNotEqual(a, b)
                self.assertIsNone(rules.Convention(0x100, a, b))

    def test_texts_outside_the_grammar_are_not_parsed(self):
        for text in ("mov.w d0,d1", "move.w d8,d0", "move.w $123(a0),d0", "move.w (a8),d0",
                     "ori.b #$0012,d0", "andi.w #$12,d0", "move.l #$1234,d0"):
            with self.subTest(text=text):
                self.assertRaises(normal_form.NotParsed, normal_form.OursForm, text)
        for text in ("movx %d0,%d1", "movew %d0@,%d1", "movew %a0@(1,2,3),%d0"):
            with self.subTest(text=text):
                self.assertRaises(normal_form.NotParsed, normal_form.ObjdumpForm, text)

    def test_texts_of_other_processors_are_named(self):
        for text in ("fsave %a0@", "pbws 0x10", "fetoxx %fp0,%fp0", "swbegl #1048612",
                     "movew %pc@(0x38,%d0:w:2),%d0", "movew %a0@(0)@(0),%d0"):
            with self.subTest(text=text):
                self.assertIsNotNone(rules.OtherProcessor(text))
        for text in ("pea %a0@", "movew %a0@(10,%d0:w),%d0", "bras 0x10"):
            with self.subTest(text=text):
                self.assertIsNone(rules.OtherProcessor(text))


def Listing(*lines):
    return "".join("\t%s\t; offset $%08X\n" % (text, offset) for offset, text in lines)


def Dump(*lines):
    return "".join("%8x:\t%s\t%s\n" % (offset, raw, text) for offset, raw, text in lines)


class CompareTest(unittest.TestCase):
    IMAGE = bytes.fromhex("4E75 303C 1234 4E71 4E71")

    def test_agreement(self):
        ours = Listing((0, "rts"), (2, "move.w #$1234,d0"), (6, "nop"), (8, "nop"))
        theirs = Dump((0, "4e75", "rts"), (2, "303c 1234", "movew #4660,%d0"), (6, "4e71", "nop"),
                      (8, "4e71", "nop"))
        tally, _ = cross_check.Compare(self.IMAGE, ours, theirs, lambda offset: True, "test")
        self.assertEqual((tally.compared, tally.agreements), (4, 4))
        self.assertFalse(tally.disagreements)

    def test_a_different_length_is_a_disagreement(self):
        ours = Listing((0, "rts"), (2, "move.w d4,d0"), (4, "move.b d2,d1"), (6, "nop"), (8, "nop"))
        theirs = Dump((0, "4e75", "rts"), (2, "303c 1234", "movew #4660,%d0"), (6, "4e71", "nop"),
                      (8, "4e71", "nop"))
        tally, _ = cross_check.Compare(self.IMAGE, ours, theirs, lambda offset: True, "test")
        self.assertEqual(list(tally.disagreements), ["move: length: ours 2, objdump 4"])
        self.assertEqual((tally.compared, tally.agreements), (4, 3))

    def test_a_refused_word_is_counted_not_compared(self):
        ours = Listing((0, "rts"), (2, "move.w #$1234,d0"), (6, "nop"), (8, "nop"))
        theirs = Dump((0, "4e75", "rts"), (2, "303c", ".short 0x303c"), (4, "1234", "moveb %d4,%d1"),
                      (6, "4e71", "nop"), (8, "4e71", "nop"))
        tally, _ = cross_check.Compare(self.IMAGE, ours, theirs, lambda offset: True, "test")
        self.assertEqual((tally.listed, tally.refused, tally.out_of_step, tally.compared), (5, 1, 1, 3))
        self.assertFalse(tally.disagreements)

    def test_an_invalid_word_of_ours_is_a_disagreement(self):
        ours = Listing((0, "rts"), (2, "dc.w $303C\t; Invalid Opcode"), (4, "move.b d4,d1"), (6, "nop"),
                       (8, "nop"))
        theirs = Dump((0, "4e75", "rts"), (2, "303c 1234", "movew #4660,%d0"), (6, "4e71", "nop"),
                      (8, "4e71", "nop"))
        tally, _ = cross_check.Compare(self.IMAGE, ours, theirs, lambda offset: True, "test")
        self.assertEqual(list(tally.disagreements), ["move: listed as an invalid word by us"])


if __name__ == "__main__":
    unittest.main()
