// CheckHints: hints read from one or two files against an image, the exact
// message of each place outside it, odd place and contradiction, and the
// pairs that are no contradiction; then hints made by a program rather than
// read, which can hold what no file gives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "varodine/hints.h"

namespace varodine {

namespace {

struct Case {
  std::string first;   // a.hints
  std::string second;  // b.hints
  std::uint32_t base;
  std::int64_t size;
  HintsStatus status;
  std::string message;  // "" where the hints fit
};

constexpr std::int64_t kSize = 0x40000;
const std::string kImage = " the image ($00000000 to $0003FFFF)";
const std::string kOdd = " is odd: code and tables start at even addresses";

const Case kCases[] = {
    {"entry $200\nentry $400000", "", 0, kSize, HintsStatus::OutsideImage,
     "a.hints:2: $00400000 lies outside" + kImage},
    {"label $800 low", "", 0x1000, kSize, HintsStatus::OutsideImage,
     "a.hints:1: $00000800 lies outside the image ($00001000 to $00040FFF)"},
    {"comment $0 first", "", 0, 0, HintsStatus::OutsideImage,
     "a.hints:1: $00000000 lies outside the image (it is empty)"},
    {"data $3FF00-$40100", "", 0, kSize, HintsStatus::OutsideImage,
     "a.hints:1: the range $0003FF00-$00040100 runs past the end of" + kImage},
    {"data $3FF00-$40000\ncode $0-$3FF00\nlabel $3FFFF last", "", 0, kSize, HintsStatus::Ok, ""},
    {"entry $FFFFFFFE\nlabel $FFFFFFFF top", "", 0xFFFF0000, 0x10000, HintsStatus::Ok, ""},
    {"entry $201", "", 0, kSize, HintsStatus::Unreadable, "a.hints:1: entry $00000201" + kOdd},
    {"code $1001-$1100", "", 0, kSize, HintsStatus::Unreadable,
     "a.hints:1: code $00001001-$00001100" + kOdd},
    {"table $2001 words 2", "", 0, kSize, HintsStatus::Unreadable, "a.hints:1: table $00002001" + kOdd},
    {"data $1001-$1003\nlabel $1001 odd\nnumber $1001", "", 0, kSize, HintsStatus::Ok, ""},
    {"entry $200\ncode $1100", "entry $300\nlabel $300 x\n\ndata $1000-$1200", 0, kSize, HintsStatus::Contradiction,
     "b.hints:4: data $00001000-$00001200 contradicts code $00001100 of a.hints:2"},
    {"data $1000-$1200\nentry $2000\nentry $1100\nentry $1010", "", 0, kSize, HintsStatus::Contradiction,
     "a.hints:3: entry $00001100 contradicts data $00001000-$00001200 of a.hints:1"},
    {"data $1000-$1200", "data $1100-$1300\ncode $F00-$1002", 0, kSize, HintsStatus::Contradiction,
     "b.hints:2: code $00000F00-$00001002 contradicts data $00001000-$00001200 of a.hints:1"},
    {"table $1180 longs 4", "data $1100-$1300\ndata $1000-$1200", 0, kSize, HintsStatus::Contradiction,
     "b.hints:1: data $00001100-$00001300 contradicts table $00001180 of a.hints:1"},
    {"number $224 1\nnumber $300\naddress $224 1", "", 0, kSize, HintsStatus::Contradiction,
     "a.hints:3: address $00000224 operand 1 contradicts number $00000224 operand 1 of a.hints:1"},
    {"address $224\nlabel $224 x", "number $224", 0, kSize, HintsStatus::Contradiction,
     "b.hints:1: number $00000224 contradicts address $00000224 of a.hints:1"},
    // No contradictions: labels, comments and entries twice over, data
    // ranges over each other, a value's hint in data, the operands apart, code
    // where data ends.
    {"label $200 a\ncomment $200 one\nentry $200\ndata $1000-$1200\nnumber $1000",
     "label $200 b\ncomment $200 two\nentry $200\ndata $1100-$1300\naddress $224\nnumber $224 1\nnumber $224 2\n"
     "entry $1300\ncode $F00-$1000",
     0, kSize, HintsStatus::Ok, ""},
};

TEST(CheckHints, Cases) {
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.first + " | " + row.second);
    Hints hints;
    ASSERT_TRUE(ReadHints(row.first, "a.hints", HintSource::Hints, hints).ok());
    ASSERT_TRUE(ReadHints(row.second, "b.hints", HintSource::Hints, hints).ok());
    const HintsError error = CheckHints(hints, row.base, row.size);
    EXPECT_EQ(error.status, row.status);
    EXPECT_EQ(error.message, row.message);
    if (!row.message.empty()) {
      EXPECT_EQ(error.file, row.message.substr(0, 7));
      EXPECT_EQ(error.line, std::stoi(row.message.substr(8)));
    }
  }
}

// What no file gives: a range that ends where it starts, a table of no
// entries, a third operand, a hint of no file.
TEST(CheckHints, MadeHints) {
  Hint range;
  range.kind = HintKind::Data;
  range.start = 0x1000;
  range.end = 0x1000;
  range.line = 7;
  Hint table;
  table.kind = HintKind::Table;
  table.start = 0x2000;
  Hint value;
  value.kind = HintKind::Address;
  value.start = 0x2000;
  value.operand = 3;
  Hint lost;
  lost.kind = HintKind::Entry;
  lost.start = 0x400000;
  lost.file = 4;
  const std::pair<Hint, std::string> cases[] = {
      {range, "made:7: the range $00001000-$00001000 ends before it starts"},
      {table, "made:0: table $00002000 counts 0 entries, not 1 to 65536"},
      {value, "made:0: address $00002000 operand 3 names no operand (1, 2, or 0 for the value wherever it is)"},
      {lost, "hints:0: $00400000 lies outside" + kImage},
  };
  for (const auto& [hint, message] : cases) {
    Hints hints;
    hints.files.push_back({"made", HintSource::Hints});
    hints.hints.push_back(hint);
    EXPECT_EQ(CheckHints(hints, 0, kSize).message, message);
  }
}

// A symbol list and an emulator's list describe the whole machine: their
// places in RAM are passed over, where a hints file's are refused. An odd
// place inside the image is refused from any list.
TEST(CheckHints, ToolListsOutsideTheImage) {
  Hints hints;
  ASSERT_TRUE(ReadHints("00ff0000 T ram_routine\n00ff8000 B buffer\n00000200 T main\n", "game.sym",
                        HintSource::Symbols, hints).ok());
  ASSERT_TRUE(ReadHints("FF0010\n000200\n", "game.log", HintSource::Executed, hints).ok());
  EXPECT_TRUE(CheckHints(hints, 0, kSize).ok());

  ASSERT_TRUE(ReadHints("000201\n", "odd.log", HintSource::Executed, hints).ok());
  EXPECT_EQ(CheckHints(hints, 0, kSize).message, "odd.log:1: entry $00000201" + kOdd);

  Hints typed;
  ASSERT_TRUE(ReadHints("entry $FF0010\n", "a.hints", HintSource::Hints, typed).ok());
  EXPECT_EQ(CheckHints(typed, 0, kSize).message, "a.hints:1: $00FF0010 lies outside" + kImage);
}

}  // namespace

}  // namespace varodine
