// Paths the map does not follow (conflicts), the vector table in its good and
// bad forms, data of each kind, random bytes and zeros, a base near the top
// of the address space.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/code_map/fixture.h"
#include "varodine/code_map.h"

namespace varodine {
namespace {

using map_test::EntriesOnly;
using map_test::ExpectWellFormed;
using map_test::Fixture;
using map_test::LoadFixture;

// Always eight digits, as in the evidence texts and in the names of labels at addresses that need
// more than six.
std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// One conflict must match in all three values; the map may hold others besides. `offset` is where
// the rejected path went, and `from` the instruction that led there, or -1 if it was an entry.
bool HasConflict(const CodeMap& map, std::int32_t offset, std::int32_t from, ConflictKind kind) {
  for (const Conflict& conflict : map.conflicts) {
    if (conflict.offset == offset && conflict.from == from && conflict.kind == kind) return true;
  }
  return false;
}

TEST(CodeMapConflict, PathsNotFollowed) {
  const Fixture fixture = LoadFixture("conflicts");
  auto at = [&](const char* symbol, std::int32_t delta) { return fixture.Offset(symbol) + delta; };
  struct Case {
    const char* name;
    std::vector<std::int32_t> entries;
    std::int32_t offset;  // where the conflict is
    std::int32_t from;
    ConflictKind kind;
  };
  // A branch counts from the word after it, so the odd target at +3 is 2 + a displacement of 1. In
  // the last case the order of the entries matters: the one at +2 is traced first, and the longer
  // instruction at +0 would cover it. No instruction led to +0, hence -1.
  const std::vector<Case> cases = {
      {"branch into an instruction", {at("into_middle", 0)}, at("into_middle", 2), at("into_middle", 6),
       ConflictKind::IntoInstruction},
      {"an invalid word", {at("into_invalid", 0)}, at("invalid_word", 0), at("into_invalid", 0),
       ConflictKind::InvalidWord},
      {"an odd branch target", {at("odd_branch", 0)}, at("odd_branch", 3), at("odd_branch", 0),
       ConflictKind::OddTarget},
      {"a branch into a table", {at("into_table", 0)}, at("into_table_entry", 0), at("into_table", 4),
       ConflictKind::IntoData},
      {"an instruction over one traced before", {at("later_start", 2), at("later_start", 0)}, at("later_start", 0),
       -1, ConflictKind::IntoInstruction},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::uint32_t> entries;
    // Entries are addresses. The cast is right because the base is 0 here, where address and
    // offset are the same number.
    for (std::int32_t offset : test.entries) entries.push_back(static_cast<std::uint32_t>(offset));
    const CodeMap map = MapCode(fixture.image(), EntriesOnly(entries));
    ASSERT_EQ(map.status, MapStatus::Ok);
    ExpectWellFormed(map, fixture.image());
    EXPECT_TRUE(HasConflict(map, test.offset, test.from, test.kind));
    // Never both: the place the conflicting path went to is no instruction start.
    EXPECT_FALSE(map.IsInstructionStart(test.offset));
  }
  // The first path keeps what it traced: the nop and rts inside the move.l.
  const CodeMap map = MapCode(fixture.image(), EntriesOnly({static_cast<std::uint32_t>(at("later_start", 2)),
                                                             static_cast<std::uint32_t>(at("later_start", 0))}));
  // The move.l takes 6 bytes, and its immediate value at +2 to +5 is the nop and the rts. Had it
  // been traced first, neither could start an instruction.
  EXPECT_TRUE(map.IsInstructionStart(at("later_start", 2)));
  EXPECT_TRUE(map.IsInstructionStart(at("later_start", 4)));
  // For an entry `detail` is its index in the list, so 0 shows that the code belongs to the entry
  // given first.
  EXPECT_EQ(map.RegionAt(at("later_start", 2))->evidence.detail, 0);
}

// A vector table of two vectors (stack, reset) and the code at 8, with
// `tail` after it.
std::vector<std::uint8_t> SmallVectorImage(std::uint32_t reset) {
  // The stack vector, $00FFFE00. It is no code address, and it may lie outside the image without
  // spoiling the table.
  std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0xFE, 0x00};
  // Appends the address with its highest byte first, as the 68000 reads it: 0x10000 becomes 00 01
  // 00 00.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(reset >> shift));
  // 8: moveq #1,d0; 10: rts; 12: nop; 14: rts
  for (std::uint8_t byte : {0x70, 0x01, 0x4E, 0x75, 0x4E, 0x71, 0x4E, 0x75}) bytes.push_back(byte);
  return bytes;
}

TEST(CodeMapVectors, GoodAndBadTables) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool vectors;
    VectorTableUse use;
    std::vector<std::int32_t> code;  // the instruction starts
  };
  // The image has 16 bytes and two short routines, at 8 and at 12, so the starts found tell
  // whether the reset vector or the entry led there. 9 is inside but odd, and 0x10000 is far
  // outside. The last image has 6 bytes, fewer than the 8 that the stack and reset vectors take.
  const std::vector<Case> cases = {
      {"good, reset at 8", SmallVectorImage(8), true, VectorTableUse::Used, {8, 10}},
      {"odd reset", SmallVectorImage(9), true, VectorTableUse::ResetOdd, {12, 14}},
      {"reset outside", SmallVectorImage(0x10000), true, VectorTableUse::ResetOutside, {12, 14}},
      {"turned off", SmallVectorImage(8), false, VectorTableUse::TurnedOff, {12, 14}},
      {"too small", {0x00, 0x00, 0x4E, 0x71, 0x4E, 0x75}, true, VectorTableUse::TooSmall, {2, 4}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Image image(test.bytes.data(), test.bytes.size());
    MapOptions options;
    options.vectors = test.vectors;
    // Without a usable table nothing would be traced, so these cases get an entry at the first
    // expected instruction. The good table gets none, which leaves its reset as the only way in.
    if (test.use != VectorTableUse::Used) options.entries = {static_cast<std::uint32_t>(test.code.front())};
    const CodeMap map = MapCode(image, options);
    ASSERT_EQ(map.status, MapStatus::Ok);
    ExpectWellFormed(map, image);
    EXPECT_EQ(map.vectorTable, test.use);
    EXPECT_EQ(map.instructions, test.code);
    // A table that was refused or turned off must not show up as a region either.
    const bool table = map.regions.front().evidence.kind == EvidenceKind::VectorTable;
    EXPECT_EQ(table, test.use == VectorTableUse::Used);
    if (table) {
      EXPECT_EQ(map.regions.front().end, 8);  // cut at the reset, which lies inside 256 bytes
    }
  }
  EXPECT_EQ(VectorTableUseText(VectorTableUse::ResetOdd), "reset address odd");
}

TEST(CodeMapVectors, RandomBytesAndZeros) {
  // The seed is fixed because the test relies on these very bytes: it expects the random reset
  // vector to reach no code. Another seed could give a reset address inside the image.
  std::mt19937 random(21);
  std::vector<std::uint8_t> noise(1 << 16);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  const std::vector<std::uint8_t> zeros(1 << 16, 0);
  const std::vector<const std::vector<std::uint8_t>*> images = {&noise, &zeros};
  for (const std::vector<std::uint8_t>* bytes : images) {
    const Image image(bytes->data(), bytes->size());
    // The pointer scan must not change the result: without code to start from, it may not take
    // random words for pointers to routines.
    for (bool pointerScan : {false, true}) {
      MapOptions options;
      options.pointerScan = pointerScan;
      const CodeMap map = MapCode(image, options);
      ASSERT_EQ(map.status, MapStatus::Ok);
      ExpectWellFormed(map, image);
      // No code beyond what the vectors reach: here they reach nothing.
      EXPECT_TRUE(map.instructions.empty());
      // From an entry, every instruction of the map is one the processor runs.
      options.entries = {0x100, 0x2000, 0x8000};
      const CodeMap traced = MapCode(image, options);
      ExpectWellFormed(traced, image);
      // Tracing gives up a path at a word that is no legal instruction. A linear range differs: it
      // keeps such a word in the list as dc.w.
      for (std::int32_t offset : traced.instructions) EXPECT_TRUE(Decode(image, offset).legal) << offset;
    }
  }
  // Zeros: the reset points into the table, and the rest is one run of fill.
  const CodeMap map = MapCode(Image(zeros.data(), zeros.size()), {});
  EXPECT_EQ(map.conflicts.size(), 1U);
  EXPECT_EQ(map.regions.size(), 2U);
  EXPECT_EQ(map.regions.back().kind, RegionKind::Fill);
}

TEST(CodeMapData, EachKind) {
  const Fixture fixture = LoadFixture("data_kinds");
  const CodeMap map = MapCode(fixture.image(), EntriesOnly({fixture.Address("start")}));
  ASSERT_EQ(map.status, MapStatus::Ok);
  ExpectWellFormed(map, fixture.image());
  struct Expected {
    const char* symbol;
    RegionKind kind;
    bool referenced;
    const char* prefix;  // of its label, or nullptr for none
  };
  // What the pointer table points at is labelled, though no code refers to it.
  for (const Expected& expected : std::vector<Expected>{{"header", RegionKind::String, false, "str_"},
                                                         {"fill", RegionKind::Fill, false, "dat_"},
                                                         {"short_text", RegionKind::String, true, "str_"},
                                                         {"plain", RegionKind::Data, true, "dat_"},
                                                         {"pointers", RegionKind::Pointers, true, "tbl_"},
                                                         {"pause", RegionKind::String, false, nullptr},
                                                         {"reset", RegionKind::String, false, nullptr}}) {
    SCOPED_TRACE(expected.symbol);
    const Region* region = map.RegionAt(fixture.Offset(expected.symbol));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->kind, expected.kind);
    EXPECT_EQ(region->start, fixture.Offset(expected.symbol));
    EXPECT_EQ(region->end, fixture.Offset(std::string(expected.symbol) + "_end"));
    EXPECT_EQ(region->evidence.kind, expected.referenced ? EvidenceKind::Reference : EvidenceKind::Unreached);
    const Label* label = map.LabelAt(fixture.Address(expected.symbol));
    EXPECT_EQ(label != nullptr, expected.prefix != nullptr);
    if (label != nullptr && expected.prefix != nullptr) {
      EXPECT_TRUE(map.LabelName(*label).view().starts_with(expected.prefix));
    }
  }
  // The pointer table's entries refer to what they point at.
  for (const char* target : {"header", "fill", "plain", "short_text"}) {
    bool found = false;
    for (const Reference& reference : map.references) {
      found |= reference.to == fixture.Address(target) && reference.kind == ReferenceKind::Table;
    }
    EXPECT_TRUE(found) << target;
  }
}

TEST(CodeMapBase, NearTheTopOfTheAddressSpace) {
  const Fixture fixture = LoadFixture("top_base", 0xFFFFFF00);
  MapOptions options = EntriesOnly({fixture.Address("start")});
  options.base = fixture.base;
  const CodeMap map = MapCode(fixture.image(), options);
  ASSERT_EQ(map.status, MapStatus::Ok);
  ExpectWellFormed(map, fixture.image());
  const Label* routine = map.LabelAt(fixture.Address("routine"));
  ASSERT_NE(routine, nullptr);
  EXPECT_EQ(map.LabelName(*routine).view(), "sub_" + Hex8(fixture.Address("routine")));
  EXPECT_EQ(routine->offset, fixture.Offset("routine"));
  const Label* table = map.LabelAt(fixture.Address("table"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(map.LabelName(*table).view(), "tbl_" + Hex8(fixture.Address("table")));
  // The branch past the top goes to address $20, outside: a reference, no label.
  const std::uint32_t wrapped = fixture.Address("start") + 0x120;
  EXPECT_EQ(wrapped, 0x20U);
  bool kept = false;
  for (const Reference& reference : map.references) kept |= reference.to == wrapped && reference.kind == ReferenceKind::Jump;
  EXPECT_TRUE(kept);
  EXPECT_EQ(map.LabelAt(wrapped), nullptr);
  // The lea after the 6-byte jsr refers to the table.
  EXPECT_EQ(EvidenceText(map.RegionAt(fixture.Offset("table"))->evidence, map.base),
            "referred to by the instruction at $" + Hex8(fixture.Address("start") + 6));
}

}  // namespace
}  // namespace varodine

namespace varodine {
namespace {

TEST(CodeMapPointerPass, TakesRoutinesThatOnlyPointersName) {
  const Fixture fixture = LoadFixture("pointer_pass");
  MapOptions options = EntriesOnly({fixture.Address("start")});
  const CodeMap plain = MapCode(fixture.image(), options);
  options.pointerScan = true;
  const CodeMap scanned = MapCode(fixture.image(), options);
  ASSERT_EQ(scanned.status, MapStatus::Ok);
  ExpectWellFormed(scanned, fixture.image());
  struct Expected {
    const char* symbol;
    std::int32_t from;  // the holder of the pointer
  };
  const std::vector<Expected> routines = {
      {"callback", fixture.Offset("start")},
      {"handler", fixture.Offset("start") + 4},
      {"handler0", fixture.Offset("handlers")},
      {"handler1", fixture.Offset("handlers") + 4},
      {"handler2", fixture.Offset("handlers") + 8},
      {"handler2_case0", fixture.Offset("handlers") + 8},
      {"handler2_case1", fixture.Offset("handlers") + 8},
      {"struct_handler0", fixture.Offset("structures") + 2},
      {"struct_handler1", fixture.Offset("structures") + 8},
  };
  for (const Expected& routine : routines) {
    SCOPED_TRACE(routine.symbol);
    const std::int32_t offset = fixture.Offset(routine.symbol);
    EXPECT_FALSE(plain.IsInstructionStart(offset));  // off by default
    EXPECT_TRUE(scanned.IsInstructionStart(offset));
    const Region* region = scanned.RegionAt(offset);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->evidence.kind, EvidenceKind::Pointer);
    EXPECT_EQ(region->evidence.from, routine.from);
  }
  // The whole of handler1 (its branch's target too) is code.
  for (std::int32_t offset = fixture.Offset("handler1"); offset < fixture.Offset("handler2"); ++offset) {
    EXPECT_EQ(scanned.KindAt(offset), RegionKind::Code) << offset;
  }
  EXPECT_EQ(scanned.KindAt(fixture.Offset("handler2_table")), RegionKind::JumpTable);
  EXPECT_NE(scanned.KindAt(fixture.Offset("not_code")), RegionKind::Code);
  EXPECT_EQ(scanned.RegionAt(fixture.Offset("start"))->evidence.kind, EvidenceKind::Entry);
  // A pointer to the second word of a routine's movem names no routine.
  EXPECT_FALSE(scanned.IsInstructionStart(fixture.Offset("prologue_routine") + 2));
  EXPECT_NE(scanned.KindAt(fixture.Offset("prologue_routine") + 2), RegionKind::Code);
  EXPECT_EQ(EvidenceText(scanned.RegionAt(fixture.Offset("handler0"))->evidence, 0),
            "the long in data at $" + Hex8(fixture.Address("handlers")) + " (pointer pass)");
}

}  // namespace
}  // namespace varodine
