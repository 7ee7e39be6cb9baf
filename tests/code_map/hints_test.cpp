// The user's hints over the map's findings, on the fixture of the typed
// values: each hint changes what it names.
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "varodine/code_map.h"

namespace varodine {

namespace {

using map_test::LoadFixture;
using map_test::ValueAt;

Hint Place(HintKind kind, std::uint32_t start, std::int32_t operand = 0, std::string text = {}) {
  Hint hint;
  hint.kind = kind;
  hint.start = start;
  hint.end = start + 1;
  hint.operand = operand;
  hint.text = std::move(text);
  return hint;
}

TEST(CodeMapHints, NumbersAddressesAndNames) {
  const auto fixture = LoadFixture("values");
  MapOptions options = map_test::EntriesOnly({fixture.Address("start")});
  const CodeMap plain = MapCode(fixture.image(), options);
  ASSERT_EQ(ValueAt(plain, fixture.Offset("dereferenced"), 0)->type, ValueType::Address);
  ASSERT_EQ(ValueAt(plain, fixture.Offset("counted"), 0)->type, ValueType::Number);

  // The typing's word turned both ways, a name and an entry into code that
  // nothing reaches.
  options.hints.files.push_back({"test.hints", HintSource::Hints});
  options.hints.hints = {Place(HintKind::Number, fixture.Address("dereferenced")),
                         Place(HintKind::Address, fixture.Address("counted"), 1),
                         Place(HintKind::Label, fixture.Address("helper"), 0, "play_sound"),
                         Place(HintKind::Address, fixture.Address("lone"))};
  const CodeMap hinted = MapCode(fixture.image(), options);
  ASSERT_EQ(hinted.status, MapStatus::Ok);
  const TypedValue* number = ValueAt(hinted, fixture.Offset("dereferenced"), 0);
  EXPECT_EQ(number->type, ValueType::Number);
  EXPECT_EQ(number->evidence, ValueEvidence::Hinted);
  EXPECT_EQ(number->detail, 0);
  const TypedValue* address = ValueAt(hinted, fixture.Offset("counted"), 0);
  EXPECT_EQ(address->type, ValueType::Address);
  EXPECT_EQ(address->detail, 1);
  EXPECT_NE(hinted.LabelAt(address->label), nullptr);
  const Label* named = hinted.LabelAt(fixture.Address("helper"));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name(), "play_sound");
  const auto lone = hinted.ValuesFrom(fixture.Offset("lone"));
  ASSERT_NE(lone, hinted.values.end());
  EXPECT_EQ(lone->type, ValueType::Address);
  EXPECT_EQ(lone->evidence, ValueEvidence::Hinted);
  // Nothing else moved.
  EXPECT_EQ(hinted.instructions, plain.instructions);
  EXPECT_EQ(hinted.values.size(), plain.values.size());
}

TEST(CodeMapHints, CodeAndData) {
  const auto fixture = LoadFixture("values");
  MapOptions options = map_test::EntriesOnly({fixture.Address("start")});
  // The records read as code from an entry, the routine `helper` kept
  // data although a call reaches it.
  Hint data = Place(HintKind::Data, fixture.Address("helper"));
  data.end = data.start + 2;
  data.range = true;
  options.hints.files.push_back({"test.hints", HintSource::Hints});
  options.hints.hints = {Place(HintKind::Entry, fixture.Address("table_end")), data};
  const CodeMap map = MapCode(fixture.image(), options);
  ASSERT_EQ(map.status, MapStatus::Ok);
  EXPECT_FALSE(map.IsInstructionStart(fixture.Offset("helper")));
  EXPECT_NE(map.KindAt(fixture.Offset("helper")), RegionKind::Code);
  EXPECT_TRUE(map.IsInstructionStart(fixture.Offset("table_end")));
  const Region* region = map.RegionAt(fixture.Offset("table_end"));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->evidence.kind, EvidenceKind::Hint);
  EXPECT_EQ(region->evidence.detail, 0);
  EXPECT_EQ(EvidenceText(region->evidence, 0), "hint 1");

  // A table of exactly the hinted length, its entry's target code.
  MapOptions tabled = map_test::EntriesOnly({fixture.Address("start")});
  Hint table = Place(HintKind::Table, fixture.Address("lone"));
  table.form = HintTableForm::Longs;
  table.count = 1;
  tabled.hints.files.push_back({"test.hints", HintSource::Hints});
  tabled.hints.hints = {table};
  const CodeMap withTable = MapCode(fixture.image(), tabled);
  const Region* read = withTable.RegionAt(fixture.Offset("lone"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->kind, RegionKind::JumpTable);
  EXPECT_EQ(read->start, fixture.Offset("lone"));
  EXPECT_EQ(read->end, fixture.Offset("lone") + 4);
  EXPECT_EQ(read->evidence.kind, EvidenceKind::Hint);
  EXPECT_TRUE(withTable.IsInstructionStart(fixture.Offset("helper")));

  // An emulator's list of code it ran in RAM: nothing of the image's map
  // changes.
  MapOptions executed = map_test::EntriesOnly({fixture.Address("start")});
  ASSERT_TRUE(ReadHints("FF0010\nFF0014\n", "game.log", HintSource::Executed, executed.hints).ok());
  const CodeMap withRam = MapCode(fixture.image(), executed);
  EXPECT_EQ(withRam.status, MapStatus::Ok);
  EXPECT_EQ(withRam.instructions, MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("start")})).instructions);

  // A hint outside the image refuses the map whole.
  options.hints.hints.push_back(Place(HintKind::Entry, 0x00FF0000));
  options.hints.hints.back().line = 3;
  const CodeMap refused = MapCode(fixture.image(), options);
  EXPECT_EQ(refused.status, MapStatus::HintsRefused);
  EXPECT_EQ(refused.hintsError.status, HintsStatus::OutsideImage);
  EXPECT_EQ(refused.hintsError.line, 3);
  EXPECT_TRUE(refused.regions.empty());
}

}  // namespace

}  // namespace varodine
