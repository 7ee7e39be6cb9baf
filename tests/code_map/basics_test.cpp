// The code map's statuses, its linear range and a small traced image.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/code_map/fixture.h"
#include "varodine/code_map.h"

namespace varodine {
namespace {

using map_test::ExpectWellFormed;
using map_test::LoadFixture;

// A refused call leaves the regions, instructions and labels all empty, so a caller sees a status
// but never a partial map. The failed entry is an index into the caller's entries, or -1 when the
// linear range is at fault.
TEST(CodeMapStatus, RefusesBadOptionsWhole) {
  const std::vector<std::uint8_t> bytes = {0x4E, 0x71, 0x4E, 0x75};  // nop; rts
  const Image image(bytes.data(), bytes.size());
  struct Case {
    MapOptions options;
    MapStatus status;
    std::int32_t failedEntry;
  };
  // The base of $1000 matters here: four bytes then occupy $1000 to $1003, so entries can be wrong
  // on either side of the image.
  auto entries = [](std::vector<std::uint32_t> addresses) {
    MapOptions options;
    options.base = 0x1000;
    options.entries = std::move(addresses);
    return options;
  };
  // Range bounds are offsets into the image, not addresses, and are signed so that a negative
  // start can be expressed and refused.
  auto range = [](std::int32_t start, std::int32_t end) {
    MapOptions options;
    options.linear = true;
    options.linearStart = start;
    options.linearEnd = end;
    return options;
  };
  // In the first case entry 0 is good and $0FFE lies just below the base, hence index 1. $1004 is
  // the first address past the end, and $1001 is inside but odd. The ranges start at the end of
  // the image, start before it, run two bytes past it, or are empty.
  const std::vector<Case> cases = {
      {entries({0x1000, 0x0FFE}), MapStatus::EntryOutsideImage, 1},
      {entries({0x1004}), MapStatus::EntryOutsideImage, 0},
      {entries({0x1001}), MapStatus::EntryOdd, 0},
      {range(4, 0), MapStatus::RangeOutsideImage, -1},
      {range(-2, 0), MapStatus::RangeOutsideImage, -1},
      {range(0, 6), MapStatus::RangeOutsideImage, -1},
      {range(2, 2), MapStatus::RangeOutsideImage, -1},
  };
  for (const Case& test : cases) {
    const CodeMap map = MapCode(image, test.options);
    EXPECT_EQ(map.status, test.status);
    EXPECT_EQ(map.failedEntry, test.failedEntry);
    EXPECT_TRUE(map.regions.empty());
    EXPECT_TRUE(map.instructions.empty());
    EXPECT_TRUE(map.labels.empty());
  }
  // Naming neither an entry nor a range is not an error, so Ok alone does not mean that any code
  // was found.
  MapOptions plain;
  plain.vectors = false;
  EXPECT_EQ(MapCode(image, plain).status, MapStatus::Ok);
}

TEST(CodeMapLinear, DecodesTheRangeLikeTheListing) {
  // 0: move.l #$00000010,d0 (6 bytes); 6: dc.w $FFFF; 8: bra.s $0000000C;
  // 10: nop; 12: rts; 14: 'AB'
  const std::vector<std::uint8_t> bytes = {0x20, 0x3C, 0x00, 0x00, 0x00, 0x10, 0xFF, 0xFF,
                                           0x60, 0x02, 0x4E, 0x71, 0x4E, 0x75, 0x41, 0x42};
  const Image image(bytes.data(), bytes.size());
  MapOptions options;
  options.vectors = false;
  options.linear = true;
  // The end is exclusive: 14 is the first byte after the rts, so the two letters at 14 and 15 stay
  // out of the range and become the data region.
  options.linearEnd = 14;
  const CodeMap map = MapCode(image, options);
  ASSERT_EQ(map.status, MapStatus::Ok);
  ExpectWellFormed(map, image);
  // The invalid word at 6 still counts as a start. A linear range steps over it and goes on at 8,
  // and it does not split the code region either.
  EXPECT_EQ(map.instructions, (std::vector<std::int32_t>{0, 6, 8, 10, 12}));
  ASSERT_EQ(map.regions.size(), 2U);
  EXPECT_EQ(map.regions[0].kind, RegionKind::Code);
  EXPECT_EQ(map.regions[0].end, 14);
  EXPECT_EQ(map.regions[0].evidence.kind, EvidenceKind::Linear);
  EXPECT_EQ(map.regions[1].kind, RegionKind::Data);
  // Each instruction is where the structured decoder puts it.
  std::int32_t offset = 0;
  for (std::int32_t start : map.instructions) {
    EXPECT_EQ(start, offset);
    // Lengths of 6, 2, 2, 2 and 2 carry the offset through 0, 6, 8, 10 and 12. A gap or an overlap
    // in the map would put the two out of step.
    offset += Decode(image, offset).length;
  }
  // The branch target gets a label; the whole range is one region of code.
  const Label* label = map.LabelAt(0x0C);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(map.LabelName(*label).view(), "loc_00000C");
  EXPECT_EQ(label->kind, LabelKind::Jump);
}

// A block of code repeated, decoded as one linear range: the same map for
// each block, in a small image and in one of over 1 MiB (whose per-byte
// state the map keeps on large pages, where the system has them).
TEST(CodeMapLinear, EveryBlockOfALargeImageAsOfASmallOne) {
  // 0: move.l #$00000010,d0; 6: bra.s $0000000A; 8: nop; 10: rts
  const std::vector<std::uint8_t> block = {0x20, 0x3C, 0x00, 0x00, 0x00, 0x10, 0x60, 0x02, 0x4E, 0x71, 0x4E, 0x75};
  const auto blockBytes = static_cast<std::int32_t>(block.size());
  // The second count is 87381 + 5 = 87386 blocks, or 1048632 bytes, which is 56 more than 1 MiB.
  // The first is only 36 bytes.
  for (const std::int32_t blocks : {3, (1 << 20) / 12 + 5}) {
    SCOPED_TRACE(blocks);
    std::vector<std::uint8_t> bytes;
    for (std::int32_t k = 0; k < blocks; ++k) bytes.insert(bytes.end(), block.begin(), block.end());
    const Image image(bytes.data(), bytes.size());
    MapOptions options;
    options.vectors = false;
    options.linear = true;
    // No start or end is set, and the checks below expect the range to cover the whole image.
    const CodeMap map = MapCode(image, options);
    ASSERT_EQ(map.status, MapStatus::Ok);
    ASSERT_EQ(map.regions.size(), 1U);
    EXPECT_EQ(map.regions[0].kind, RegionKind::Code);
    // These sizes must hold before the loop indexes both vectors. Each block gives four
    // instructions and one label, for the target of its branch.
    ASSERT_EQ(map.instructions.size(), 4U * static_cast<std::size_t>(blocks));
    ASSERT_EQ(map.labels.size(), static_cast<std::size_t>(blocks));
    for (std::int32_t k = 0; k < blocks; ++k) {
      const std::int32_t start = k * blockBytes;
      // Block 2, for example, starts at 24 and owns instructions 8 to 11, at 24, 30, 32 and 34,
      // with its label at 34. The checks are fatal so that one early slip does not report a
      // failure for every later block.
      const auto at = 4 * static_cast<std::size_t>(k);
      ASSERT_EQ(map.instructions[at], start);
      ASSERT_EQ(map.instructions[at + 1], start + 6);
      ASSERT_EQ(map.instructions[at + 2], start + 8);
      ASSERT_EQ(map.instructions[at + 3], start + 10);
      const Label& label = map.labels[static_cast<std::size_t>(k)];
      ASSERT_EQ(label.offset, start + 10);
      ASSERT_EQ(label.kind, LabelKind::Jump);
    }
  }
}

TEST(CodeMapLinear, KeepsItsRangeFromTheVectorTable) {
  // The caller's range covers the image's start: the vectors do not take it back.
  const auto fixture = LoadFixture("vectors_basic");
  MapOptions options;
  options.linear = true;
  options.linearStart = 0;
  options.linearEnd = 16;
  const CodeMap map = MapCode(fixture.image(), options);
  ASSERT_EQ(map.status, MapStatus::Ok);
  ExpectWellFormed(map, fixture.image());
  // Too small refers to the room left for the table, not to the image: the same image yields a
  // used table below, once the range starts at 16.
  EXPECT_EQ(map.vectorTable, VectorTableUse::TooSmall);
  EXPECT_EQ(map.regions.front().kind, RegionKind::Code);
  EXPECT_EQ(map.regions.front().evidence.kind, EvidenceKind::Linear);
  EXPECT_TRUE(map.IsInstructionStart(0));
  // The options are reused, so the linear range stays on and only its bounds move, leaving the
  // first 16 bytes to the vectors.
  options.linearStart = 16;
  options.linearEnd = 32;
  const CodeMap after = MapCode(fixture.image(), options);
  EXPECT_EQ(after.vectorTable, VectorTableUse::Used);
  EXPECT_EQ(after.regions.front().end, 16);  // the table up to the range
  EXPECT_EQ(after.regions.front().evidence.kind, EvidenceKind::VectorTable);
}

TEST(CodeMapTrace, FollowsTheVectorsAndTheCalls) {
  const auto fixture = LoadFixture("vectors_basic");
  const CodeMap map = MapCode(fixture.image(), {});
  ASSERT_EQ(map.status, MapStatus::Ok);
  ExpectWellFormed(map, fixture.image());
  EXPECT_EQ(map.vectorTable, VectorTableUse::Used);
  ASSERT_FALSE(map.regions.empty());
  EXPECT_EQ(map.regions[0].start, 0);
  // A full table is 64 vectors of four bytes. Here neither code nor a linear range starts early
  // enough to cut it short.
  EXPECT_EQ(map.regions[0].end, 256);
  EXPECT_EQ(map.regions[0].evidence.kind, EvidenceKind::VectorTable);
  // All of reset .. the end of trap0 is code, and nothing from the message on.
  for (std::int32_t offset = fixture.Offset("reset"); offset < fixture.Offset("message"); ++offset) {
    EXPECT_EQ(map.KindAt(offset), RegionKind::Code) << offset;
  }
  for (std::int32_t offset = fixture.Offset("message"); offset < map.imageSize; ++offset) {
    EXPECT_NE(map.KindAt(offset), RegionKind::Code) << offset;
  }
  EXPECT_EQ(map.RegionAt(fixture.Offset("reset"))->evidence.kind, EvidenceKind::Vector);
  // For a vector, the detail is its number in the table: reset is 1, and trap 0 is 32, just as
  // trap 15 is 47.
  EXPECT_EQ(map.RegionAt(fixture.Offset("reset"))->evidence.detail, 1);
  EXPECT_EQ(map.RegionAt(fixture.Offset("trap0"))->evidence.detail, 32);

  // Names: the vector's, or the kind's prefix and the address in hexadecimal.
  struct Expected {
    const char* symbol;
    const char* prefix;
    LabelKind kind;
  };
  for (const Expected& expected : std::vector<Expected>{{"reset", "vec_reset", LabelKind::Vector},
                                                         {"trap0", "vec_trap_0", LabelKind::Vector},
                                                         {"count", "sub_", LabelKind::Call},
                                                         {"done", "loc_", LabelKind::Jump},
                                                         {"message", "str_", LabelKind::String}}) {
    const Label* label = map.LabelAt(fixture.Address(expected.symbol));
    ASSERT_NE(label, nullptr) << expected.symbol;
    EXPECT_EQ(label->kind, expected.kind) << expected.symbol;
    std::string name = expected.prefix;
    // A prefix that ends in an underscore still needs the address. The vector names are complete
    // as they stand and are compared unchanged.
    if (name.back() == '_') {
      char digits[16];
      // Six digits is a minimum width, so a longer address would print in full, and the buffer has
      // room for eight digits and the terminator.
      std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(fixture.Address(expected.symbol)));
      name += digits;
    }
    EXPECT_EQ(map.LabelName(*label).view(), name);
  }
  EXPECT_TRUE(map.conflicts.empty());

  // The text that code reads, with its zero, then the zero fill.
  const Region* text = map.RegionAt(fixture.Offset("message"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->kind, RegionKind::String);
  EXPECT_EQ(text->start, fixture.Offset("message"));
  // The sizeof counts the literal's terminating zero, so the region must be 11 + 1 = 12 bytes
  // long.
  EXPECT_EQ(text->end - text->start, static_cast<std::int32_t>(sizeof "HELLO WORLD"));
  EXPECT_EQ(text->evidence.kind, EvidenceKind::Reference);
  // The evidence names the instruction that refers to the text, here the first one at reset.
  EXPECT_EQ(text->evidence.from, fixture.Offset("reset"));
  EXPECT_EQ(map.regions.back().kind, RegionKind::Fill);
  EXPECT_EQ(map.regions.back().end, map.imageSize);
}

TEST(CodeMapText, NamesAndEvidence) {
  EXPECT_EQ(RegionKindName(RegionKind::JumpTable), "jump table");
  EXPECT_EQ(VectorName(1), "reset");
  EXPECT_EQ(VectorName(8), "privilege violation");
  EXPECT_EQ(VectorName(47), "trap 15");
  EXPECT_EQ(VectorName(64), "");
  // The three fields are the kind, the offset the evidence comes from and a detail: vector 1 sits
  // at offset 4.
  EXPECT_EQ(EvidenceText({EvidenceKind::Vector, 4, 1}, 0), "vector 1 (reset)");
  // Evidence holds offsets, and the second argument is the base added for display: $3F0 + $1000
  // gives $13F0. For a table read the detail is the number of entries.
  EXPECT_EQ(EvidenceText({EvidenceKind::TableRead, 0x3F0, 12}, 0x1000), "read by the dispatch at $000013F0, 12 entries");
  EXPECT_EQ(EvidenceText({}, 0), "not reached");
}

}  // namespace
}  // namespace varodine

namespace varodine {
namespace {

// The order decides who owns the overlapping bytes. Were the path after the call followed first,
// the padding would be decoded as an instruction that swallows the start of init, and init would
// be the one refused.
TEST(CodeMapTrace, RoutinesBeforeTheBytesAfterTheirCalls) {
  const auto fixture = map_test::LoadFixture("noreturn");
  const CodeMap map = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("main")}));
  ASSERT_EQ(map.status, MapStatus::Ok);
  map_test::ExpectWellFormed(map, fixture.image());
  EXPECT_TRUE(map.IsInstructionStart(fixture.Offset("init")));
  EXPECT_TRUE(map.IsInstructionStart(fixture.Offset("halt")));
  EXPECT_FALSE(map.IsInstructionStart(fixture.Offset("padding")));
  EXPECT_NE(map.KindAt(fixture.Offset("padding")), RegionKind::Code);
  // The return from halt that never comes runs into init's first word.
  ASSERT_EQ(map.conflicts.size(), 1U);
  // The conflict is recorded where the refused instruction would have begun, not at the
  // instruction it runs into.
  EXPECT_EQ(map.conflicts[0].offset, fixture.Offset("padding"));
  EXPECT_EQ(map.conflicts[0].kind, ConflictKind::IntoInstruction);
}

}  // namespace
}  // namespace varodine

namespace varodine {
namespace {

TEST(CodeMapTrace, ThroughARegisterLoadedJustBefore) {
  const auto fixture = map_test::LoadFixture("indirect");
  const CodeMap map = MapCode(fixture.image(), map_test::EntriesOnly({fixture.Address("start")}));
  ASSERT_EQ(map.status, MapStatus::Ok);
  map_test::ExpectWellFormed(map, fixture.image());
  // The label kind follows the way control arrives, call or jump, even though the target comes
  // from a register.
  for (const auto& [symbol, kind] : {std::pair{"called", LabelKind::Call}, std::pair{"jumped", LabelKind::Jump}}) {
    SCOPED_TRACE(symbol);
    EXPECT_TRUE(map.IsInstructionStart(fixture.Offset(symbol)));
    // Code reached this way joins the region of the entry, so it carries the entry's evidence
    // rather than a kind of its own.
    EXPECT_EQ(map.RegionAt(fixture.Offset(symbol))->evidence.kind, EvidenceKind::Entry);
    const Label* label = map.LabelAt(fixture.Address(symbol));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, kind);
  }
  EXPECT_EQ(map.regions.size(), 1U);  // all of it code
}

}  // namespace
}  // namespace varodine
