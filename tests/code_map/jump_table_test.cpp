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

// The routine's table as the map reads it: its extent, form and base, and
// every case code that the table's entry put there.
void ExpectTable(const map_test::Fixture& fixture, const TableCase& test) {
  {
    SCOPED_TRACE(test.routine);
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
    if (test.form == Form::WordOffsets) {
      EXPECT_EQ(table->tableBase, fixture.Address(test.table));
    }
    const Label* tableLabel = map.LabelAt(fixture.Address(test.table));
    ASSERT_NE(tableLabel, nullptr);
    EXPECT_EQ(tableLabel->kind, LabelKind::Table);

    // Each entry refers to its case, which is code that the table put there.
    for (std::size_t k = 0; k < test.cases.size(); ++k) {
      const std::int32_t entry = start + static_cast<std::int32_t>(k) * test.entrySize;
      const std::int32_t target = fixture.Offset(test.cases[k]);
      EXPECT_TRUE(map.IsInstructionStart(target)) << test.cases[k];
      const Region* code = map.RegionAt(target);
      ASSERT_NE(code, nullptr);
      EXPECT_EQ(code->kind, RegionKind::Code);
      EXPECT_EQ(code->evidence.kind, EvidenceKind::Table);
      EXPECT_EQ(code->evidence.from, start);
      // The entry named is one whose case this is (the first that led there).
      ASSERT_GE(code->evidence.detail, 0);
      ASSERT_LT(code->evidence.detail, static_cast<std::int32_t>(test.cases.size()));
      EXPECT_EQ(test.cases[static_cast<std::size_t>(code->evidence.detail)], test.cases[k]);
      const Label* label = map.LabelAt(fixture.Address(test.cases[k]));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->kind, test.caseLabel);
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

TEST(CodeMapJumpTable, EachFormWithItsLength) {
  const auto fixture = LoadFixture("table_forms");
  for (const TableCase& test : TableCases()) ExpectTable(fixture, test);
}

// Tables without a bound test, as code written by hand has them: each ends
// where the other evidence ends it (its first case, the first entry that
// points nowhere plausible, or away from the side of the table that the
// first one points to), with bytes after it that would read as entries.
TEST(CodeMapJumpTable, HandWrittenFormsEndWhereTheEvidenceEnds) {
  const auto fixture = LoadFixture("hand_forms");
  const std::vector<TableCase> cases = {
      {"steps", "steps_table", Form::WordOffsets, 2, {"steps_case0", "steps_case1", "steps_case2"}, LabelKind::Jump},
      {"from_one", "from_one_table", Form::WordOffsets, 2, {"from_one_case0", "from_one_case1"}, LabelKind::Jump},
      {"types", "types_table", Form::LongAddresses, 4, {"types_case0", "types_case1", "types_case2"},
       LabelKind::Call},
      {"pushed", "pushed_table", Form::LongAddresses, 4, {"pushed_case0", "pushed_case1"}, LabelKind::Jump},
      {"lea_longs", "lea_longs_table", Form::LongAddresses, 4, {"lea_longs_case0", "lea_longs_case1"},
       LabelKind::Jump},
      {"short_branches", "short_branches_table", Form::BranchInstructions, 2,
       {"short_branches_case0", "short_branches_case1", "short_branches_case2"}, LabelKind::Jump},
      {"long_jumps", "long_jumps_table", Form::BranchInstructions, 6, {"long_jumps_case0", "long_jumps_case1"},
       LabelKind::Jump},
      {"backward", "backward_table", Form::WordOffsets, 2, {"backward_case0", "backward_case1"}, LabelKind::Jump},
  };
  for (const TableCase& test : cases) ExpectTable(fixture, test);
  // Offsets from another base than the table: the region keeps that base.
  {
    const TableCase based{"based", "based_table", Form::WordOffsets, 2, {"based_case0", "based_case1"},
                          LabelKind::Jump};
    const CodeMap map = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("based")}));
    const Region* table = map.RegionAt(fixture.Offset("based_table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->kind, RegionKind::JumpTable);
    EXPECT_EQ(table->end, fixture.Offset("based_table_end"));
    EXPECT_EQ(table->tableBase, fixture.Address("based_case0"));
    for (const std::string& name : based.cases) EXPECT_TRUE(map.IsInstructionStart(fixture.Offset(name))) << name;
  }
  // The forward offset after the backward table leads nowhere.
  const CodeMap backward = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("backward")}));
  EXPECT_NE(backward.KindAt(fixture.Offset("not_a_case")), RegionKind::Code);
}

// A second dispatch through a table already read adds its reference and
// takes nothing more.
TEST(CodeMapJumpTable, TableSharedByTwoDispatches) {
  const auto fixture = LoadFixture("hand_forms");
  const CodeMap map =
      MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("steps"), fixture.Address("steps_again")}));
  const Region* table = map.RegionAt(fixture.Offset("steps_table"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->start, fixture.Offset("steps_table"));
  EXPECT_EQ(table->end, fixture.Offset("steps_table_end"));
  int readers = 0;
  for (const Reference& reference : map.references) {
    readers += reference.to == fixture.Address("steps_table") && reference.kind == ReferenceKind::Read ? 1 : 0;
  }
  EXPECT_EQ(readers, 4);  // each dispatch's read of the entry and its jump
}

// An address stored into a record's slot by one routine and called from
// that slot by another is code, with both named in its evidence.
TEST(CodeMapJumpTable, AddressStoredAndCalledLater) {
  const auto fixture = LoadFixture("hand_forms");
  const CodeMap map =
      MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("store"), fixture.Address("call_stored")}));
  const std::int32_t routine = fixture.Offset("stored_routine");
  ASSERT_TRUE(map.IsInstructionStart(routine));
  const Region* region = map.RegionAt(routine);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->evidence.kind, EvidenceKind::Stored);
  EXPECT_EQ(region->evidence.from, fixture.Offset("store"));
  EXPECT_EQ(region->evidence.detail, fixture.Offset("call_stored") + 4);  // the jsr after the movea
  const Label* label = map.LabelAt(fixture.Address("stored_routine"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->kind, LabelKind::Call);
  // Either half alone says nothing.
  for (const char* alone : {"store", "call_stored"}) {
    const CodeMap half = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address(alone)}));
    EXPECT_FALSE(half.IsInstructionStart(routine)) << alone;
  }
}

// The pointer pass takes an address that code takes for a routine only when
// nothing says that it is data: not where code reads memory through it, nor
// where the bytes have the shapes of data.
TEST(CodeMapJumpTable, PointerPassLeavesAddressesReadAsData) {
  const auto fixture = LoadFixture("hand_forms");
  MapOptions options =
      map_test::EntriesOnly({fixture.Address("takes_addresses"), fixture.Address("plays_song")});
  options.pointerScan = true;
  const CodeMap map = MapCode(fixture.image(), options);
  for (const char* data : {"glyphs", "song", "one_value", "zeros", "palette"}) {
    EXPECT_NE(map.KindAt(fixture.Offset(data)), RegionKind::Code) << data;
  }
  ASSERT_TRUE(map.IsInstructionStart(fixture.Offset("taken_routine")));
  const Region* region = map.RegionAt(fixture.Offset("taken_routine"));
  EXPECT_EQ(region->evidence.kind, EvidenceKind::Pointer);
  EXPECT_EQ(region->evidence.detail, static_cast<std::int32_t>(PointerKind::Taken));
  EXPECT_EQ(EvidenceText(region->evidence, 0).find("the address taken at $"), 0U);
  // Without the reads, the song would pass for a routine.
  MapOptions storeOnly = map_test::EntriesOnly({fixture.Address("takes_addresses")});
  storeOnly.pointerScan = true;
  EXPECT_EQ(MapCode(fixture.image(), storeOnly).KindAt(fixture.Offset("song")), RegionKind::Code);
}

// A table whose longs are stored into a slot that code calls through is a
// table of routines, read by the store.
TEST(CodeMapJumpTable, TableStoredIntoASlotThatIsCalled) {
  const auto fixture = LoadFixture("hand_forms");
  const CodeMap map =
      MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("become"), fixture.Address("call_stored")}));
  const Region* table = map.RegionAt(fixture.Offset("become_table"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->kind, RegionKind::JumpTable);
  EXPECT_EQ(table->tableForm, Region::TableForm::LongAddresses);
  EXPECT_EQ(table->start, fixture.Offset("become_table"));
  EXPECT_EQ(table->end, fixture.Offset("become_table_end"));
  EXPECT_EQ(table->evidence.from, fixture.Offset("become") + 8);  // the move.l that stores the entry
  for (const char* routine : {"become_case0", "become_case1"}) {
    EXPECT_TRUE(map.IsInstructionStart(fixture.Offset(routine))) << routine;
    const Label* label = map.LabelAt(fixture.Address(routine));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, LabelKind::Call);
  }
  // Without the call through the slot the longs are not routines.
  const CodeMap alone = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("become")}));
  EXPECT_FALSE(alone.IsInstructionStart(fixture.Offset("become_case0")));
}

// A call through an address register that holds a constant copied from a
// data register goes to that address, which the move.l # takes.
TEST(CodeMapJumpTable, CallThroughAnAddressCopiedFromADataRegister) {
  const auto fixture = LoadFixture("hand_forms");
  const CodeMap map = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("held_in_data")}));
  ASSERT_TRUE(map.IsInstructionStart(fixture.Offset("copied_routine")));
  const Label* label = map.LabelAt(fixture.Address("copied_routine"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->kind, LabelKind::Call);
  bool taken = false;
  for (const Reference& reference : map.references) {
    taken |= reference.from == fixture.Offset("held_in_data") && reference.to == fixture.Address("copied_routine") &&
             reference.kind == ReferenceKind::AddressTaken;
  }
  EXPECT_TRUE(taken);
}

// illegal is an instruction, and the flow does not go on past it.
TEST(CodeMapJumpTable, IllegalEndsTheFlow) {
  const auto fixture = LoadFixture("hand_forms");
  const CodeMap map = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("trapper")}));
  EXPECT_TRUE(map.IsInstructionStart(fixture.Offset("trapper")));
  EXPECT_NE(map.KindAt(fixture.Offset("after_illegal")), RegionKind::Code);
  EXPECT_TRUE(map.conflicts.empty());
}

}  // namespace
}  // namespace varodine
