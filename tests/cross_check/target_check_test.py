"""The comparison of targets reads objdump's full addresses, and finds a
wrong address, target or flow of ours."""

import unittest

import normal_form
import target_check

BASE = 0xFFFFFFF8

# An image that runs past the top of the address space at BASE:
# bra.b to 0x00000002 (offset 10), lea.l $FFF6(pc),a0 (to 0xFFFFFFFC),
# jsr $FFF0.w, rts, move.l $12345678.l,d0, nop.
IMAGE = bytes.fromhex("6008 41FA FFF6 4EB8 FFF0 4E75 2039 1234 5678 4E71")

# (address column, bytes, objdump's text); the column is cut to four digits,
# as objdump cuts it for an image that wraps round.
DUMP = (("fff8", "6008", "bras 0x2"), ("fffa", "41fa fff6", "lea %pc@(0xfffffff2),%a0"),
        ("fffe", "4eb8 fff0", "jsr 0xfffffff0"), ("0002", "4e75", "rts"),
        ("0004", "2039 1234 5678", "movel 0x12345678,%d0"), ("000a", "4e71", "nop"))

# decode_targets' lines for the same image.
OURS = (
    "00000000\t2\tbra\tjump\t00000002\tbranch_target:00000002\tbra.b $0002",
    "00000002\t4\tlea\tnone\tFFFFFFF2\tpc_displacement:FFFFFFF2\tlea.l $FFF2(pc),a0",
    "00000006\t4\tjsr\tcall\tFFFFFFF0\tabsolute_short:FFFFFFF0\tjsr $FFF0.w",
    "0000000A\t2\trts\treturn\t-\t-\trts",
    "0000000C\t6\tmove\tnone\t-\tabsolute_long:12345678\tmove.l $12345678.l,d0",
    "00000012\t2\tnop\tnone\t-\t-\tnop",
)


def Dump(lines):
    return "".join("%8s:\t%-24s\t%s\n" % line for line in lines)


def Compared(ours):
    return target_check.Compare(IMAGE, BASE, "\n".join(ours) + "\n", Dump(DUMP), "test")


class ObjdumpAddressesTest(unittest.TestCase):
    def test_each_kind_of_address_is_read_in_full(self):
        for text, expected in (
                ("bras 0xfc0010", ("bra", [("branch_target", 0xFC0010)])),
                ("dbf %d0,0x7ffffffe", ("dbf", [("branch_target", 0x7FFFFFFE)])),
                ("jsr %pc@(0xfffff366)", ("jsr", [("pc_displacement", 0xFFFFF366)])),
                ("jmp %pc@(0xfc0004,%d0:w)", ("jmp", [("pc_indexed", 0xFC0004)])),
                ("movew %pc@(0x80000010,%a2:l),0xffff8000",
                 ("move", [("pc_indexed", 0x80000010), ("absolute", 0xFFFF8000)])),
                ("moveml %sp@+,%d0-%d1", ("movem", []))):
            with self.subTest(text=text):
                self.assertEqual(target_check.ObjdumpAddresses(text), expected)

    def test_an_address_outside_the_grammar_is_not_read(self):
        self.assertRaises(normal_form.NotParsed, target_check.ObjdumpAddresses, "jmp %pc@(0x10)@(0)")

    def test_a_jump_goes_where_its_operand_points_unless_it_is_indexed(self):
        pc_index = [("pc_indexed", 0x20)]
        self.assertIsNone(target_check.ExpectedTarget("jmp", pc_index))
        self.assertEqual(target_check.ExpectedTarget("lea", pc_index), 0x20)
        self.assertEqual(target_check.ExpectedTarget("jsr", [("absolute", 0x30)]), 0x30)
        self.assertIsNone(target_check.ExpectedTarget("move", [("absolute", 0x30)]))


class CompareTest(unittest.TestCase):
    def test_agreement_across_the_top_of_the_address_space(self):
        tally = Compared(OURS)
        self.assertEqual(tally.disagreements, [])
        self.assertEqual(dict(tally.compared), {"flow": 6, "target": 3, "branch_target": 1, "pc_displacement": 1,
                                                "absolute_short": 1, "absolute_long": 1})

    def test_each_wrong_field_is_a_disagreement(self):
        for line, field, wrong, kind in ((0, 5, "branch_target:00010002", "branch_target"),
                                         (1, 4, "0000FFF2", "target"), (2, 3, "jump", "flow"),
                                         (2, 5, "absolute_long:FFFFFFF0", "absolute_long"),
                                         (4, 5, "-", "address operands")):
            with self.subTest(line=line, wrong=wrong):
                ours = list(OURS)
                fields = ours[line].split("\t")
                fields[field] = wrong
                ours[line] = "\t".join(fields)
                tally = Compared(ours)
                self.assertEqual(len(tally.disagreements), 1)
                self.assertTrue(tally.disagreements[0].startswith(kind + ": "), tally.disagreements[0])


if __name__ == "__main__":
    unittest.main()
