/*
 * Checks decoding of addq, subq, Scc, DBcc, the branches and moveq. Rows of bytes, cursor, text
 * and advance run through one parameterised body, grouped by instruction line, branch target and
 * refused operand. A second fixture builds its own rows from a condition number, so that a branch,
 * a set and a decrement are decoded for each of the sixteen conditions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_support.h"

namespace varodine {

namespace {

using QuickBranchMoveqRows = testing::TestWithParam<DecodeRow>;

TEST_P(QuickBranchMoveqRows, ListsTextAndAdvance) { ExpectRowDecodes(GetParam()); }

// Bits 11-9 hold the quick value, with 0 standing for 8, and bit 8 selects subq. Size field 11
// turns the word into Scc, which is byte sized: 5F FC 12 34 prints only #$34 but still uses the
// whole word, so the advance is 4.
const std::vector<DecodeRow> kQuickAndSet = {
    {{0x52, 0x40}, 0, "addq.w #$1,d0", 2},
    {{0x50, 0x40}, 0, "addq.w #$8,d0", 2},
    {{0x5E, 0x40}, 0, "addq.w #$7,d0", 2},
    {{0x5F, 0x81}, 0, "subq.l #$7,d1", 2},
    {{0x53, 0x48}, 0, "subq.w #$1,a0", 2},
    {{0x51, 0x08}, 0, "subq.b #$8,a0", 2},
    {{0x50, 0xB9, 0x00, 0x01, 0x23, 0x45}, 0, "addq.l #$8,$00012345.l", 6},
    {{0x56, 0xC1}, 0, "sne.b d1", 2},
    {{0x57, 0xC0}, 0, "seq.b d0", 2},
    {{0x50, 0xD0}, 0, "st.b (a0)", 2},
    {{0x51, 0xE8, 0x00, 0x10}, 0, "sf.b $0010(a0)", 4},
    {{0x5F, 0xFC, 0x12, 0x34}, 0, "sle.b #$34", 4},
    {{0x54, 0xFA, 0x00, 0x10}, 0x100, "scc.b $0112(pc)", 4},
};
INSTANTIATE_TEST_SUITE_P(Line5, QuickBranchMoveqRows, testing::ValuesIn(kQuickAndSet), RowName);

// The data byte is printed as stored, not sign-extended: FF gives #$FF. Bit 8 does not affect the
// result, so 71 05 still names d0.
const std::vector<DecodeRow> kMoveq = {
    {{0x70, 0xFF}, 0, "moveq.l #$FF,d0", 2},
    {{0x7E, 0x80}, 0, "moveq.l #$80,d7", 2},
    {{0x71, 0x05}, 0, "moveq.l #$05,d0", 2},
    {{0x73, 0x7F}, 0, "moveq.l #$7F,d1", 2},
};
INSTANTIATE_TEST_SUITE_P(Line7, QuickBranchMoveqRows, testing::ValuesIn(kMoveq), RowName);

// Targets are Cursor + 2 + displacement, printed as their low 16 bits in
// both displacement forms, also below offset 0 and above 0xFFFF.
const std::vector<DecodeRow> kTargets = {
    {{0x51, 0xC8, 0xFF, 0xFC}, 0x0000, "dbf d0,$FFFE", 4},
    {{0x51, 0xC8, 0xFF, 0xFC}, 0x1000, "dbf d0,$0FFE", 4},
    {{0x56, 0xCB, 0x00, 0x0A}, 0x0000, "dbne d3,$000C", 4},
    {{0x51, 0xC8}, 0x0000, "dbf d0,$0002", 4},
    {{0x60, 0x00, 0x00, 0x10}, 0x0000, "bra.w $0012", 4},
    {{0x60, 0x00, 0xFF, 0xF0}, 0x0100, "bra.w $00F2", 4},
    {{0x61, 0x00, 0x80, 0x00}, 0x0100, "bsr.w $8102", 4},
    {{0x60, 0x00, 0x00, 0x10}, 0xFFF0, "bra.w $0002", 4},
    {{0x60, 0xFE}, 0x0100, "bra.b $0100", 2},
    {{0x66, 0x04}, 0x0100, "bne.b $0106", 2},
    {{0x67, 0x80}, 0x0200, "beq.b $0182", 2},
    {{0x6F, 0xFF}, 0x0010, "ble.b $0011", 2},
    {{0x61, 0x7F}, 0xFFF0, "bsr.b $0071", 2},
    {{0x60, 0xFC}, 0x0000, "bra.b $FFFE", 2},
    {{0x60, 0x80}, 0x0000, "bra.b $FF82", 2},
};
// A low byte of 00 selects the word form, while FF is an ordinary byte displacement of -1: 0x10 +
// 2 - 1 = 0x11. In the row with 51 C8 alone the absent displacement reads as zero, giving $0002
// and still an advance of 4.
INSTANTIATE_TEST_SUITE_P(Target, QuickBranchMoveqRows, testing::ValuesIn(kTargets), RowName);

// Only addq, subq and Scc have an effective address that can be refused.
const std::vector<DecodeRow> kFailures = {
    {{0x54, 0x7D}, 0, kInvalid, 2},
    {{0x5B, 0xBF, 0x12, 0x34}, 0x10, kInvalid, 2},
    {{0x50, 0xFD}, 0, kInvalid, 2},
};
// These words have mode 7 with register 5 or 7. The refusal also drops the quick value, which
// comes before the operand in the text.
INSTANTIATE_TEST_SUITE_P(Failure, QuickBranchMoveqRows, testing::ValuesIn(kFailures), RowName);

// The mnemonics of one condition field in the three instructions that carry
// it.
struct ConditionRow {
  // Must be 0 to 15, because it is ORed into the low four bits of the first byte.
  int condition;
  std::string branch;
  std::string set;
  std::string decrement;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConditionRow.
void PrintTo(const ConditionRow& row, std::ostream* os) { *os << "condition " << row.condition; }

using ConditionRows = testing::TestWithParam<ConditionRow>;

// Decodes at 0x100, so displacements count from 0x102: 0x04 gives $0106 and 0x0A gives $010C.
// Second byte C2 is mode 0, register 2, a set on d2; CB is mode 1, register 3, which makes the
// same first byte a decrement of d3.
TEST_P(ConditionRows, NamesBranchSetAndDecrement) {
  const ConditionRow& row = GetParam();
  const auto field = static_cast<std::uint8_t>(row.condition);
  ExpectRowDecodes({{static_cast<std::uint8_t>(0x60 | field), 0x04}, 0x100, row.branch + ".b $0106", 2});
  ExpectRowDecodes({{static_cast<std::uint8_t>(0x50 | field), 0xC2}, 0x100, row.set + ".b d2", 2});
  ExpectRowDecodes(
      {{static_cast<std::uint8_t>(0x50 | field), 0xCB, 0x00, 0x0A}, 0x100, row.decrement + " d3,$010C", 4});
}

// Conditions 0 and 1 break the pattern in the branch column: they are bra and bsr, where the other
// two columns keep t and f.
const std::vector<ConditionRow> kConditions = {
    {0, "bra", "st", "dbt"},     {1, "bsr", "sf", "dbf"},     {2, "bhi", "shi", "dbhi"},
    {3, "bls", "sls", "dbls"},   {4, "bcc", "scc", "dbcc"},   {5, "bcs", "scs", "dbcs"},
    {6, "bne", "sne", "dbne"},   {7, "beq", "seq", "dbeq"},   {8, "bvc", "svc", "dbvc"},
    {9, "bvs", "svs", "dbvs"},   {10, "bpl", "spl", "dbpl"},  {11, "bmi", "smi", "dbmi"},
    {12, "bge", "sge", "dbge"},  {13, "blt", "slt", "dblt"},  {14, "bgt", "sgt", "dbgt"},
    {15, "ble", "sle", "dble"},
};
// The branch mnemonic serves as the test name; it differs in each row and has only letters, as
// googletest requires of names.
INSTANTIATE_TEST_SUITE_P(Condition, ConditionRows, testing::ValuesIn(kConditions),
                         [](const testing::TestParamInfo<ConditionRow>& condition) { return condition.param.branch; });

}  // namespace

}  // namespace varodine
