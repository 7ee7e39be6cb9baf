// Jump tables of each form, their lengths from the bound tests before the
// dispatch or from their entries, and their targets traced as code.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/code_map/fixture.h"
#include "varodine/code_map.h"

namespace varodine {
namespace {

using map_test::LoadFixture;
using Form = Region::TableForm;

// Maps the table_forms fixture once for each row of a list of expectations, tracing from that
// row's routine alone. The region found at the table must match the row in bounds, form, entry
// size and entry count. Then each entry is followed to its case, which must be traced code with a
// label and a reference from that entry. Offsets and addresses come from the fixture's symbols, so
// a row holds names instead of positions.
struct TableCase {
  std::string routine;  // the entry; its table is `<routine>_table` to `<routine>_table_end`
  // Given in each row because its stem can differ from the routine's: byte_switch reads
  // byte_table. The test adds _end to this name to find the end.
  std::string table;
  Form form;
  std::int32_t entrySize;
  // One name for each entry, so a target may repeat: byte_switch has four entries but only two
  // distinct cases.
  std::vector<std::string> cases;  // the table's targets, in its order
  LabelKind caseLabel;
};

const std::vector<TableCase>& TableCases() {
  static const std::vector<TableCase> cases = {
      {"gcc_switch", "gcc_switch_table", Form::WordOffsets, 2,
       {"gcc_case0", "gcc_case1", "gcc_case2", "gcc_case3"}, LabelKind::Jump},
      {"lea_adda", "lea_adda_table", Form::WordOffsets, 2,
       {"lea_adda_case0", "lea_adda_case1", "lea_adda_case2"}, LabelKind::Jump},
      {"lea_move", "lea_move_table", Form::WordOffsets, 2,
       {"lea_move_case0", "lea_move_case1", "lea_move_case2"}, LabelKind::Jump},
      {"branches", "branches_table", Form::BranchInstructions, 4,
       {"branches_case0", "branches_case1", "branches_case2", "branches_case3"}, LabelKind::Jump},
      {"longs", "longs_table", Form::LongAddresses, 4, {"longs_case0", "longs_case1", "longs_case2"}, LabelKind::Jump},
      {"walk", "walk_table", Form::LongAddresses, 4, {"walk_case0", "walk_case1", "walk_case2"}, LabelKind::Call},
      {"gcc_o0", "gcc_o0_table", Form::WordOffsets, 2, {"gcc_o0_case0", "gcc_o0_case1", "gcc_o0_case2"},
       LabelKind::Jump},
      {"byte_switch", "byte_table", Form::WordOffsets, 2, {"byte_case0", "byte_case1", "byte_case0", "byte_case1"},
       LabelKind::Jump},
      {"unbound", "unbound_table", Form::LongAddresses, 4, {"unbound_case0", "unbound_case1"}, LabelKind::Call},
      {"implausible", "implausible_table", Form::LongAddresses, 4, {"implausible_case0", "implausible_case1"},
       LabelKind::Jump},
      {"cmp_word", "cmp_word_table", Form::WordOffsets, 2, {"cmp_word_case0", "cmp_word_case1", "cmp_word_case0"},
       LabelKind::Jump},
      {"scaled_bound", "scaled_table", Form::WordOffsets, 2, {"scaled_case0", "scaled_case1", "scaled_case0"},
       LabelKind::Jump},
  };
  return cases;
}

TEST(CodeMapJumpTable, EachFormWithItsLength) {
  const auto fixture = LoadFixture("table_forms");
  for (const TableCase& test : TableCases()) {
    SCOPED_TRACE(test.routine);
    // The vector table is off and there is one entry, so the cases can't owe their evidence to
    // another routine of the fixture.
    const CodeMap map = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address(test.routine)}));
    ASSERT_EQ(map.status, MapStatus::Ok);
    EXPECT_TRUE(map.conflicts.empty());

    const std::int32_t start = fixture.Offset(test.table);
    const std::int32_t end = fixture.Offset(test.table + "_end");
    const Region* table = map.RegionAt(start);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->kind, RegionKind::JumpTable);
    EXPECT_EQ(table->start, start);
    EXPECT_EQ(table->end, end);
    EXPECT_EQ(table->tableForm, test.form);
    EXPECT_EQ(table->entrySize, test.entrySize);
    EXPECT_EQ(table->evidence.kind, EvidenceKind::TableRead);
    EXPECT_EQ(table->evidence.detail, static_cast<std::int32_t>(test.cases.size()));
    // Word offsets need a base to count from, which in these rows is the table's own address. The
    // other forms leave tableBase unchecked.
    if (test.form == Form::WordOffsets) {
      EXPECT_EQ(table->tableBase, fixture.Address(test.table));
    }
    const Label* tableLabel = map.LabelAt(fixture.Address(test.table));
    ASSERT_NE(tableLabel, nullptr);
    EXPECT_EQ(tableLabel->kind, LabelKind::Table);

    // Each entry refers to its case, which is code that the table put there.
    for (std::size_t k = 0; k < test.cases.size(); ++k) {
      // Entry 3 of gcc_switch is at start + 6, as its entries take 2 bytes; entry 2 of longs is at
      // start + 8.
      const std::int32_t entry = start + static_cast<std::int32_t>(k) * test.entrySize;
      const std::int32_t target = fixture.Offset(test.cases[k]);
      EXPECT_TRUE(map.IsInstructionStart(target)) << test.cases[k];
      const Region* code = map.RegionAt(target);
      ASSERT_NE(code, nullptr);
      EXPECT_EQ(code->kind, RegionKind::Code);
      EXPECT_EQ(code->evidence.kind, EvidenceKind::Table);
      // The evidence names the start of the table, not the single entry, so cases that share a
      // table share this value.
      EXPECT_EQ(code->evidence.from, start);
      const Label* label = map.LabelAt(fixture.Address(test.cases[k]));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->kind, test.caseLabel);
      // The search matches the entry's own offset as well as the target. A case listed twice, such
      // as byte_case0 at entries 0 and 2, therefore needs a reference from both.
      bool referenced = false;
      for (const Reference& reference : map.references) {
        referenced |= reference.from == entry && reference.to == fixture.Address(test.cases[k]) &&
                      reference.kind == ReferenceKind::Table;
      }
      EXPECT_TRUE(referenced) << "entry " << k;
    }
    // Nothing past the table's end is read as an entry of it.
    EXPECT_NE(map.KindAt(end), RegionKind::JumpTable);
  }
}

}  // namespace
}  // namespace varodine
