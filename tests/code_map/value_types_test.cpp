// How the map types the values of operands and of data: the cases of
// fixtures/values.s, each at its symbol.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "varodine/code_map.h"

namespace varodine {

namespace {

using map_test::LoadFixture;
using map_test::ValueAt;

TEST(CodeMapValues, EachEvidenceAtItsCase) {
  const auto fixture = LoadFixture("values");
  MapOptions options = map_test::EntriesOnly({fixture.Address("start")});
  options.platform = Platform::MegaDrive;
  const CodeMap map = MapCode(fixture.image(), options);
  ASSERT_EQ(map.status, MapStatus::Ok);
  struct Case {
    const char* symbol;
    int operand;
    ValueType type;
    ValueEvidence evidence;
  };
  const Case cases[] = {
      {"dereferenced", 0, ValueType::Address, ValueEvidence::Dereferenced},
      {"counted", 0, ValueType::Number, ValueEvidence::Arithmetic},
      {"compared", 0, ValueType::Address, ValueEvidence::PointerCompared},
      {"masked", 0, ValueType::Number, ValueEvidence::Arithmetic},
      {"called", 0, ValueType::Address, ValueEvidence::FlowTarget},
      {"round", 0, ValueType::Ambiguous, ValueEvidence::RoundNumber},
      {"into_code", 0, ValueType::Number, ValueEvidence::NoStart},
      {"into_ram", 0, ValueType::Address, ValueEvidence::PlatformMemory},
      {"to_port", 0, ValueType::Number, ValueEvidence::PortData},
      {"to_port", 1, ValueType::Address, ValueEvidence::PlatformMemory},
      {"port", 1, ValueType::Address, ValueEvidence::PlatformMemory},
      {"to_port_register", 0, ValueType::Number, ValueEvidence::PortData},
      {"no_memory", 0, ValueType::Number, ValueEvidence::NoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const TypedValue* value = ValueAt(map, fixture.Offset(c.symbol), c.operand);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, c.type) << ValueEvidenceText(value->evidence);
    EXPECT_EQ(value->evidence, c.evidence) << ValueEvidenceText(value->evidence);
  }
  // The field's place: the long immediate right after the first word, the
  // second operand's address after the first operand's long.
  EXPECT_EQ(ValueAt(map, fixture.Offset("dereferenced"), 0)->at, fixture.Offset("dereferenced") + 2);
  EXPECT_EQ(ValueAt(map, fixture.Offset("to_port"), 1)->at, fixture.Offset("to_port") + 6);
  // An address is named by a label of the map, inside an instruction by the
  // instruction's own label plus the distance.
  for (const TypedValue& value : map.values) {
    if (value.type != ValueType::Address || value.evidence == ValueEvidence::PlatformMemory) continue;
    EXPECT_NE(map.LabelAt(value.label), nullptr) << value.at;
    EXPECT_LE(value.value - value.label, 10u) << value.at;
  }
}

TEST(CodeMapValues, DataLongsByTheirRecord) {
  const auto fixture = LoadFixture("values");
  const CodeMap map = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("start")}));
  ASSERT_EQ(map.platform, Platform::Flat);
  struct Case {
    std::int32_t at;
    ValueType type;
    ValueEvidence evidence;
  };
  const std::int32_t records = fixture.Offset("records");
  const Case cases[] = {
      {records, ValueType::Address, ValueEvidence::InRecord},
      {records + 6, ValueType::Address, ValueEvidence::InRecord},
      {records + 12, ValueType::Address, ValueEvidence::InRecord},
      {fixture.Offset("lone"), ValueType::Ambiguous, ValueEvidence::Alone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const auto value = map.ValuesFrom(c.at);
    ASSERT_NE(value, map.values.end());
    ASSERT_EQ(value->at, c.at);
    EXPECT_EQ(value->instruction, -1);
    EXPECT_EQ(value->type, c.type) << ValueEvidenceText(value->evidence);
    EXPECT_EQ(value->evidence, c.evidence) << ValueEvidenceText(value->evidence);
  }
  EXPECT_EQ(map.ValuesFrom(records)->detail, 6);
  // Without the platform, RAM is no memory: the long stays a number.
  const TypedValue* ram = ValueAt(map, fixture.Offset("into_ram"), 0);
  ASSERT_NE(ram, nullptr);
  EXPECT_EQ(ram->type, ValueType::Number);
  EXPECT_EQ(ram->evidence, ValueEvidence::NoMemory);
}

}  // namespace

}  // namespace varodine

namespace varodine {

namespace {

// A long copied from memory to memory with (an)+ is no walk into a
// register (a finding of the fuzzer: the walk asked after no register).
TEST(CodeMapValues, CopyFromMemoryToMemoryIsNoWalk) {
  // lea $8(pc),a0; move.l (a0)+,(a1)+; rts; then a long that points at the rts.
  const std::vector<std::uint8_t> image = {0x41, 0xFA, 0x00, 0x06, 0x22, 0xD8, 0x4E, 0x75, 0x00, 0x00, 0x00, 0x06};
  MapOptions options;
  options.vectors = false;
  options.entries = {0};
  const CodeMap map = MapCode(image, options);
  ASSERT_EQ(map.status, MapStatus::Ok);
  for (const TypedValue& value : map.values) EXPECT_NE(value.evidence, ValueEvidence::Dereferenced) << value.at;
  EXPECT_TRUE(map.IsInstructionStart(4));
}

}  // namespace

}  // namespace varodine
