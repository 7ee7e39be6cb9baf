// The user's hints over the map's findings, on the fixture of the typed
// values and on one made for them: each hint changes what it names, and
// nothing else.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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
  EXPECT_EQ(hinted.LabelName(*named).view(), "play_sound");
  const auto lone = hinted.ValuesFrom(fixture.Offset("lone"));
  ASSERT_NE(lone, hinted.values.end());
  EXPECT_EQ(lone->type, ValueType::Address);
  EXPECT_EQ(lone->evidence, ValueEvidence::Hinted);
  // Nothing else moved.
  EXPECT_EQ(hinted.instructions, plain.instructions);
  EXPECT_EQ(hinted.values.size(), plain.values.size());
}

// Names that hints give stand in for the made ones, the later of two at a
// place winning; every other label keeps the name its kind and address make.
TEST(CodeMapHints, NamesStandInForMadeOnes) {
  // A vector table (stack, reset = $FC0008), then bsr.w $FC000E; bra.s *; rts.
  const std::vector<std::uint8_t> rom = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0xFC, 0x00, 0x08,
                                         0x61, 0x00, 0x00, 0x04, 0x60, 0xFE, 0x4E, 0x75};
  MapOptions options;
  options.base = 0xFC0000;
  const CodeMap plain = MapCode(rom, options);
  ASSERT_EQ(plain.status, MapStatus::Ok);
  std::map<std::uint32_t, std::string> names;
  for (const Label& label : plain.labels) names[label.address] = std::string(plain.LabelName(label).view());
  EXPECT_EQ(names, (std::map<std::uint32_t, std::string>{
                       {0xFC0008, "vec_reset"}, {0xFC000C, "loc_FC000C"}, {0xFC000E, "sub_FC000E"}}));

  options.hints.files.push_back({"test.hints", HintSource::Hints});
  options.hints.hints = {Place(HintKind::Label, 0xFC0008, 0, "boot"), Place(HintKind::Label, 0xFC000E, 0, "first"),
                         Place(HintKind::Label, 0xFC000E, 0, "second"),
                         // Inside the bsr.w: no label there, and no name kept.
                         Place(HintKind::Label, 0xFC000A, 0, "inside")};
  const CodeMap hinted = MapCode(rom, options);
  ASSERT_EQ(hinted.status, MapStatus::Ok);
  names[0xFC0008] = "boot";
  names[0xFC000E] = "second";
  ASSERT_EQ(hinted.labels.size(), plain.labels.size());
  for (std::size_t k = 0; k < hinted.labels.size(); ++k) {
    const Label& label = hinted.labels[k];
    const LabelText name = hinted.LabelName(label);
    EXPECT_EQ(name.view(), names[label.address]);
    EXPECT_EQ(name.text[name.length], '\0');
    EXPECT_EQ(label.hinted, label.address != 0xFC000C);
    EXPECT_EQ(label.kind, plain.labels[k].kind);
  }
  EXPECT_EQ(hinted.hintedNames.size(), 2u);
  EXPECT_EQ(hinted.hintedNameText, "bootsecond");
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
  const CodeMap plain = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("start")}));
  EXPECT_EQ(withRam.instructions, plain.instructions);

  // A hint outside the image refuses the map whole.
  options.hints.hints.push_back(Place(HintKind::Entry, 0x00FF0000));
  options.hints.hints.back().line = 3;
  const CodeMap refused = MapCode(fixture.image(), options);
  EXPECT_EQ(refused.status, MapStatus::HintsRefused);
  EXPECT_EQ(refused.hintsError.status, HintsStatus::OutsideImage);
  EXPECT_EQ(refused.hintsError.line, 3);
  EXPECT_TRUE(refused.regions.empty());
}

// What a map has that another has not: instruction starts on either side,
// and the values typed otherwise (their offsets).
struct Changes {
  std::vector<std::int32_t> gained;
  std::vector<std::int32_t> lost;
  std::vector<std::int32_t> retyped;
};

Changes Compare(const CodeMap& before, const CodeMap& after) {
  Changes changes;
  std::set_difference(after.instructions.begin(), after.instructions.end(), before.instructions.begin(),
                      before.instructions.end(), std::back_inserter(changes.gained));
  std::set_difference(before.instructions.begin(), before.instructions.end(), after.instructions.begin(),
                      after.instructions.end(), std::back_inserter(changes.lost));
  std::map<std::int32_t, ValueType> types;
  for (const TypedValue& value : before.values) types[value.at] = value.type;
  for (const TypedValue& value : after.values) {
    const auto found = types.find(value.at);
    if (found == types.end() || found->second != value.type) changes.retyped.push_back(value.at);
    if (found != types.end()) types.erase(found);
  }
  for (const auto& [at, type] : types) changes.retyped.push_back(at);
  std::sort(changes.retyped.begin(), changes.retyped.end());
  return changes;
}

std::string AddressText(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "$%X", static_cast<unsigned>(address));
  return text;
}

// Each hint on the fixture made for them, against the map without it: the
// instructions gained and lost and the values retyped, exactly; the typed
// value at the hinted place as the hint says; a hinted table's region of
// exactly its entries.
TEST(CodeMapHints, EachChangesExactlyWhatItNames) {
  const auto fixture = LoadFixture("hinted", 0x1000);
  MapOptions plainOptions = map_test::EntriesOnly({fixture.Address("start")});
  plainOptions.base = fixture.base;
  const CodeMap plain = MapCode(fixture.image(), plainOptions);
  ASSERT_EQ(plain.status, MapStatus::Ok);
  const auto at = [&](const char* name, std::int32_t distance = 0) { return fixture.Offset(name) + distance; };
  const auto place = [&](const char* name, std::int32_t distance = 0) {
    return AddressText(fixture.Address(name) + static_cast<std::uint32_t>(distance));
  };
  // The typing's own word at the three values, which the relocations of
  // the fixture's ELF contradict (or leave open).
  ASSERT_EQ(ValueAt(plain, at("address_as_number"), 0)->type, ValueType::Number);
  ASSERT_EQ(ValueAt(plain, at("number_as_address"), 0)->type, ValueType::Address);
  ASSERT_EQ(plain.ValuesFrom(at("counts", 4))->type, ValueType::Ambiguous);
  // The map's own table: the four entries that the bound lets through.
  const Region* own = plain.RegionAt(at("table"));
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->end, at("table", 8));

  struct Case {
    std::string hints;
    std::vector<std::int32_t> gained, lost, retyped;
    std::int32_t value = -1;  // the hinted value's offset
    ValueType type = ValueType::Number;
    std::int32_t tableEnd = -1;
  };
  const Case cases[] = {
      // (The long in data that points at the routine points at the data
      // just before itself now: an address, where it was undecided.)
      {"data " + place("data_routine") + "-" + place("counts"), {}, {at("data_routine"), at("data_routine", 2)},
       {at("counts", 4)}},
      {"table " + place("table") + " words 3", {}, {at("case3"), at("case3", 2)}, {}, -1, ValueType::Number,
       at("table", 6)},
      {"table " + place("table") + " words 5", {at("case4"), at("case4", 2)}, {}, {}, -1, ValueType::Number,
       at("table", 10)},
      {"address " + place("address_as_number"), {}, {}, {at("address_as_number", 2)}, at("address_as_number", 2),
       ValueType::Address},
      {"number " + place("number_as_address") + " 1", {}, {}, {at("number_as_address", 2)},
       at("number_as_address", 2), ValueType::Number},
      {"address " + place("counts", 4), {}, {}, {at("counts", 4)}, at("counts", 4), ValueType::Address},
      {"number " + place("counts", 4), {}, {}, {at("counts", 4)}, at("counts", 4), ValueType::Number},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.hints);
    MapOptions options = plainOptions;
    ASSERT_TRUE(ReadHints(row.hints, "case.hints", HintSource::Hints, options.hints).ok());
    const CodeMap hinted = MapCode(fixture.image(), options);
    ASSERT_EQ(hinted.status, MapStatus::Ok);
    map_test::ExpectWellFormed(hinted, fixture.image());
    const Changes changes = Compare(plain, hinted);
    EXPECT_EQ(changes.gained, row.gained);
    EXPECT_EQ(changes.lost, row.lost);
    EXPECT_EQ(changes.retyped, row.retyped);
    if (row.value >= 0) {
      const auto value = hinted.ValuesFrom(row.value);
      ASSERT_NE(value, hinted.values.end());
      EXPECT_EQ(value->at, row.value);
      EXPECT_EQ(value->type, row.type);
      EXPECT_EQ(value->evidence, ValueEvidence::Hinted);
    }
    if (row.tableEnd >= 0) {
      const Region* table = hinted.RegionAt(at("table"));
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->kind, RegionKind::JumpTable);
      EXPECT_EQ(table->end, row.tableEnd);
      EXPECT_EQ(table->evidence.kind, EvidenceKind::Hint);
    }
  }
}

}  // namespace

}  // namespace varodine
