#!/usr/bin/env python3
"""The scorer's own test: a map that agrees with a small truth breaks no
must, and each kind of mistake breaks the must that names it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score  # noqa: E402

# 64 bytes: a vector table of 16, code of two functions with a table of
# word offsets between, a string, a pointer-only function.
TRUTH = {
    "name": "tiny", "base": 0x1000, "size": 64,
    "sections": [{"name": ".vectors", "start": 0, "end": 16}, {"name": ".text", "start": 16, "end": 56},
                 {"name": ".rodata", "start": 56, "end": 64}],
    "objects": [{"name": "vector_table", "start": 0, "end": 16}, {"name": "greeting", "start": 56, "end": 64}],
    "tables": [{"offset": 24, "entries": 3, "entry_size": 2, "form": "word_offsets", "table_base": 0x1018,
                "label": "t.c:.L4", "function": "first"}],
    "functions": [{"name": "first", "start": 16, "end": 40, "reach": "flow", "via": "vector 1", "calls": ["second"]},
                  {"name": "second", "start": 40, "end": 48, "reach": "flow", "via": "called by first",
                   "calls": []},
                  {"name": "handler", "start": 48, "end": 56, "reach": "pointer", "via": "held in data",
                   "calls": ["second"]}],
    "bytes": [[0, 16, "data"], [16, 24, "code"], [24, 30, "table"], [30, 56, "code"], [56, 64, "data"]],
    "instructions": [16, 20, 30, 34, 40, 44, 48, 52],
    "pointer_tables": [],
    "strings": [{"offset": 56, "length": 8, "text": "GREETIN"}],
    "fills": [],
}

GOOD = """map ok -1 0x00001000 64 used
region 0 16 data vector_table -1 0 1 none 0x00000000
region 16 24 code vector 4 1 1 none 0x00000000
region 24 30 jump_table table_read 20 3 2 word_offsets 0x00001018
region 30 48 code table 24 0 1 none 0x00000000
region 48 56 code pointer 60 0 1 none 0x00000000
region 56 64 string reference 16 0 1 none 0x00000000
instruction 16
instruction 20
instruction 30
instruction 40
instruction 48
label 0x00001010 16 vector vec_reset
label 0x00001028 40 call sub_001028
xref 20 0x00001028 call
xref 50 0x00001028 jump
"""


def Broken(text, pointer_pass=True):
    return score.Score(TRUTH, score.Map(text), pointer_pass)[1]


class ScoreTest(unittest.TestCase):
    def test_a_map_that_agrees_breaks_nothing(self):
        figures, broken = score.Score(TRUTH, score.Map(GOOD), True)
        self.assertEqual(broken, [])
        self.assertEqual((figures["code"], figures["code_total"]), (34, 34))
        self.assertEqual(figures["tables"], (1, 1))
        self.assertEqual(figures["flow"], (2, 2))
        self.assertEqual(figures["pointer"], (1, 1))
        self.assertEqual(figures["calls"], (2, 2))
        self.assertEqual(figures["strings"], (1, 1))

    def test_mistakes(self):
        cases = [
            # (what is changed, the text before, after, the start of the broken must)
            ("data called code", "region 56 64 string", "region 56 64 code", "data bytes called code: $000038-$000040"),
            ("vector table called code", "region 0 16 data", "region 0 16 code", "data bytes called code: $000000"),
            ("table one entry short", "region 24 30 jump_table table_read 20 3",
             "region 24 28 jump_table table_read 20 2", "table t.c:.L4 at $000018"),
            ("table of another form", "2 word_offsets", "4 long_addresses", "table t.c:.L4"),
            ("table base wrong", "word_offsets 0x00001018", "word_offsets 0x0000101A", "table t.c:.L4"),
            ("flow function missed", "instruction 40\n", "", "function second at $000028 (flow"),
            ("pointer function missed", "instruction 48\n", "", "function handler at $000030 (pointer"),
            ("instruction out of step", "instruction 40\n", "instruction 40\ninstruction 42\n",
             "1 instructions out of step with the compiler's, the first at $00002A (in second)"),
            ("call missed", "xref 20 0x00001028 call\n", "xref 20 0x00001028 read\n",
             "the call of second ($000028) by first ($000010-$000028): no call or jump reference"),
            ("call from elsewhere", "xref 20 0x00001028 call\n", "xref 44 0x00001028 call\n",
             "the call of second ($000028) by first"),
            ("label missed", "label 0x00001028 40 call sub_001028\n", "",
             "the call of second ($000028) by first ($000010-$000028): no label at the callee"),
            ("map refused", "map ok", "map entry_odd", "map status entry_odd"),
            ("vectors not used", "64 used", "64 reset_odd", "map status ok, vector table reset_odd"),
        ]
        for what, before, after, expected in cases:
            with self.subTest(what):
                self.assertIn(before, GOOD)
                broken = Broken(GOOD.replace(before, after))
                self.assertTrue(any(b.startswith(expected) for b in broken), broken)

    def test_a_table_called_code_is_broken_twice(self):
        broken = Broken(GOOD.replace("region 24 30 jump_table table_read 20 3 2 word_offsets 0x00001018",
                                     "region 24 30 code vector 4 1 1 none 0x00000000"))
        self.assertTrue(any(b.startswith("table bytes called code: $000018-$00001E") for b in broken), broken)
        self.assertTrue(any(b.startswith("table t.c:.L4") for b in broken), broken)

    def test_pointer_functions_are_a_must_only_with_the_pointer_pass(self):
        text = GOOD.replace("instruction 48\n", "").replace("region 48 56 code pointer", "region 48 56 data unreached")
        self.assertEqual(Broken(text, pointer_pass=False), [])
        self.assertTrue(Broken(text, pointer_pass=True))

    def test_tables_of_pointer_functions_are_a_must_only_with_the_pointer_pass(self):
        truth = dict(TRUTH, functions=[dict(f, reach="pointer") if f["name"] == "first" else f
                                       for f in TRUTH["functions"]])
        text = GOOD.replace("region 24 30 jump_table table_read 20 3 2 word_offsets 0x00001018",
                            "region 24 30 data unreached -1 0 1 none 0x00000000")
        figures, broken = score.Score(truth, score.Map(text), False)
        self.assertEqual((figures["tables"], broken), ((0, 0), []))
        figures, broken = score.Score(truth, score.Map(text), True)
        self.assertEqual(figures["tables"], (0, 1))
        self.assertTrue(any(b.startswith("table t.c:.L4") for b in broken), broken)

    def test_labels_in_the_vector_table_are_counted(self):
        text = GOOD + "label 0x00001004 4 data dat_001004\nlabel 0x00001010 16 vector vec_reset\n"
        figures, broken = score.Score(TRUTH, score.Map(text), True)
        self.assertEqual((figures["stray_labels"], broken), (1, []))

    def test_precision_counts_every_byte_called_code(self):
        figures, _ = score.Score(TRUTH, score.Map(GOOD.replace("region 56 64 string", "region 56 64 code")), True)
        self.assertEqual(figures["precise"], (34, 42))

    def test_the_goals_of_hand_written_images(self):
        figures, _ = score.Score(TRUTH, score.Map(GOOD), True)
        self.assertEqual(score.HandGoals("vectors", figures), [])
        self.assertEqual(score.HandGoals("pointer", figures), [])
        # Data called code, a table missed and code missed: each a goal of
        # its pass.
        text = GOOD.replace("region 56 64 string", "region 56 64 code").replace(
            "region 24 30 jump_table table_read 20 3", "region 24 28 jump_table table_read 20 2").replace(
            "region 48 56 code pointer 60 0 1", "region 48 56 data unreached -1 0 1")
        figures, _ = score.Score(TRUTH, score.Map(text), True)
        vectors = score.HandGoals("vectors", figures)
        self.assertTrue(any(g.startswith("8 bytes of data and tables called code") for g in vectors), vectors)
        self.assertTrue(any(g.startswith("0 of 1 tables exact") for g in vectors), vectors)
        self.assertTrue(any(g.startswith("code 76.5%") for g in vectors), vectors)
        pointer = score.HandGoals("pointer", figures)
        self.assertTrue(any(g.startswith("precise 76.5%") for g in pointer), pointer)
        self.assertTrue(any(g.startswith("code 76.5%") for g in pointer), pointer)

    def test_gaps_in_the_regions(self):
        broken = Broken(GOOD.replace("region 56 64 string reference 16 0 1 none 0x00000000\n", ""))
        self.assertIn("the regions cover 56 bytes of 64", broken)


if __name__ == "__main__":
    unittest.main()
