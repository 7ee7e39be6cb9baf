// ReadHints: the hints each good line gives, the exact message and line of
// each error (and the caller's hints untouched by it), nm's real output of
// an assembled file, and the lines' numbers and files across several reads.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shown.h"
#include "varodine/hints.h"

namespace varodine {

namespace {

using hints_test::Shown;
using hints_test::Whole;

// One accepted line and what it must yield, with the expected hints in the text form that Shown
// gives. An empty list means the line is read without error but adds no hint.
struct GoodLine {
  HintSource source;
  std::string line;
  std::vector<std::string> hints;
};

// The longest label that is accepted, at 31 characters. One character more gives an error in a
// hints file, while in a symbol list the line is passed over silently; the tables below hold both
// cases.
const std::string kLongest(31, 'n');

// The same address can be spelled several ways: $200, 0x200 and 0X00000200 all give entry $200,
// and the two ends of a range may mix prefixes. A number without an operand shows operand 0.
// Comment text loses the blanks before it and anything from '#' on, but keeps a tab inside it. In
// symbol lists, T and t give an entry as well as a label only at an even address, so $201 gets the
// label alone; D and A give just the label.
const GoodLine kGoodLines[] = {
    {HintSource::Hints, "entry $200", {"entry $200"}},
    {HintSource::Hints, "ENTRY 0x200", {"entry $200"}},
    {HintSource::Hints, "  Entry\t0X00000200   # the reset code", {"entry $200"}},
    {HintSource::Hints, "entry $ffffffff", {"entry $FFFFFFFF"}},
    {HintSource::Hints, "code $1000", {"code $1000"}},
    {HintSource::Hints, "code $1000-$1200", {"code $1000-$1200"}},
    {HintSource::Hints, "data 0x1000-$1200", {"data $1000-$1200"}},
    {HintSource::Hints, "table $2000 words 12", {"table $2000 words 12"}},
    {HintSource::Hints, "table $2000 LONGS 1", {"table $2000 longs 1"}},
    {HintSource::Hints, "table $2000 branches 65536", {"table $2000 branches 65536"}},
    {HintSource::Hints, "number $224", {"number $224 0"}},
    {HintSource::Hints, "number $224 2", {"number $224 2"}},
    {HintSource::Hints, "address $300 1", {"address $300 1"}},
    {HintSource::Hints, "label $200 main", {"label $200 main"}},
    {HintSource::Hints, "label $200 .loop_1.b", {"label $200 .loop_1.b"}},
    {HintSource::Hints, "label $200 " + kLongest, {"label $200 " + kLongest}},
    {HintSource::Hints, "comment $200   Start here, d0 = count  # not this", {"comment $200 Start here, d0 = count"}},
    {HintSource::Hints, "comment $200 a\tb", {"comment $200 a\tb"}},
    {HintSource::Hints, "", {}},
    {HintSource::Hints, " \t # a comment alone", {}},
    {HintSource::Symbols, "00000200 T main", {"entry $200", "label $200 main"}},
    {HintSource::Symbols, "0000000000000200 t main", {"entry $200", "label $200 main"}},
    {HintSource::Symbols, "00000201 t in_text", {"label $201 in_text"}},
    {HintSource::Symbols, "00002000 D table", {"label $2000 table"}},
    {HintSource::Symbols, "00c00000 A SCREEN", {"label $C00000 SCREEN"}},
    {HintSource::Symbols, "         U external", {}},
    {HintSource::Symbols, "00000200 W weak", {}},
    {HintSource::Symbols, "00000200 t .L12", {}},
    {HintSource::Symbols, "00000200 t x$1", {}},
    {HintSource::Symbols, "00000200 t " + kLongest + "x", {}},
    {HintSource::Symbols, "game.o:", {}},
    {HintSource::Executed, "200", {"entry $200"}},
    {HintSource::Executed, "0x00FF0A", {"entry $FF0A"}},
    {HintSource::Executed, "  $200  # the reset code", {"entry $200"}},
    {HintSource::Executed, "# nothing", {}},
};

TEST(ReadHints, GoodLines) {
  for (const GoodLine& row : kGoodLines) {
    SCOPED_TRACE(row.line);
    Hints hints;
    const HintsError error = ReadHints(row.line, "game", row.source, hints);
    ASSERT_TRUE(error.ok()) << error.message;
    EXPECT_EQ(Shown(hints.hints), row.hints);
    // The file is recorded even when its line gives no hint, so this holds for the rows with an
    // empty list too.
    ASSERT_EQ(hints.files.size(), 1u);
    EXPECT_EQ(hints.files[0].name, "game");
    EXPECT_EQ(hints.files[0].source, row.source);
    for (const Hint& hint : hints.hints) {
      EXPECT_EQ(hint.file, 0);
      EXPECT_EQ(hint.line, 1);
      // A hint for a single address covers one byte: code $1000 ends at $1001. Hints written as
      // START-END are left out, since their end comes from the line, as in code $1000-$1200.
      if (!hint.range) {
        EXPECT_EQ(hint.end, hint.start + 1);
      }
    }
  }
}

// A text that must be refused. It may have several lines, with the faulty one after good or blank
// ones, so that the reported line number is tested as well.
struct BadText {
  HintSource source;
  std::string text;
  HintsStatus status;
  // Must begin with the file's name, a colon and the line number, because the Errors test takes
  // the expected line from here.
  std::string message;
};

// The endings of the bad address message, one for each source. A hints file requires the prefix,
// so a bare 200 is refused there.
const std::string kNoAddress = " is no address ($hex or 0xhex, at most 8 digits)";
// The limit here is on the value, not on the digits: sixteen digits with leading zeros are read,
// as a row of kGoodLines shows, while 100000000 needs 33 bits and is refused.
const std::string kNoNmAddress = " is no address (hexadecimal, at most 32 bits)";
// A prefix is optional in an executed list, so 200, $200 and 0x00FF0A are all read, but nine
// digits are too many.
const std::string kNoListed = " is no address (hexadecimal, at most 8 digits, '0x' or '$' before it allowed)";

const BadText kBadTexts[] = {
    {HintSource::Hints, "entry $200\n\ntabel $300", HintsStatus::Unreadable,
     "game.hints:3: 'tabel' is no directive (entry, code, data, table, number, address, label, comment)"},
    {HintSource::Hints, std::string(50, 'x') + "\x01", HintsStatus::Unreadable,
     "game.hints:1: '" + std::string(40, 'x') + "...' is no directive (entry, code, data, table, number, address, "
     "label, comment)"},
    {HintSource::Hints, "e\x01 $200", HintsStatus::Unreadable,
     "game.hints:1: 'e?' is no directive (entry, code, data, table, number, address, label, comment)"},
    {HintSource::Hints, "entry", HintsStatus::Unreadable, "game.hints:1: entry lacks its ADDRESS (entry ADDRESS)"},
    {HintSource::Hints, "data # $1000-$1200", HintsStatus::Unreadable,
     "game.hints:1: data lacks its START-END (data START-END)"},
    {HintSource::Hints, "table $2000 words", HintsStatus::Unreadable,
     "game.hints:1: table lacks its COUNT (table ADDRESS FORM COUNT)"},
    {HintSource::Hints, "label $200", HintsStatus::Unreadable,
     "game.hints:1: label lacks its NAME (label ADDRESS NAME)"},
    {HintSource::Hints, "comment $200   # all of it a comment", HintsStatus::Unreadable,
     "game.hints:1: comment lacks its TEXT (comment ADDRESS TEXT)"},
    {HintSource::Hints, "entry $200 $300", HintsStatus::Unreadable,
     "game.hints:1: '$300' is more than entry takes (entry ADDRESS)"},
    {HintSource::Hints, "number $224 1 2", HintsStatus::Unreadable,
     "game.hints:1: '2' is more than number takes (number ADDRESS [OPERAND])"},
    {HintSource::Hints, "data $1000 - $1200", HintsStatus::Unreadable,
     "game.hints:1: a range is written without blanks around its '-' (data START-END)"},
    {HintSource::Hints, "code $1000- $1200", HintsStatus::Unreadable,
     "game.hints:1: a range is written without blanks around its '-' (code ADDRESS or code START-END)"},
    {HintSource::Hints, "entry 200", HintsStatus::Unreadable, "game.hints:1: '200'" + kNoAddress},
    {HintSource::Hints, "entry $", HintsStatus::Unreadable, "game.hints:1: '$'" + kNoAddress},
    {HintSource::Hints, "entry $12G4", HintsStatus::Unreadable, "game.hints:1: '$12G4'" + kNoAddress},
    {HintSource::Hints, "entry 0x123456789", HintsStatus::Unreadable, "game.hints:1: '0x123456789'" + kNoAddress},
    {HintSource::Hints, "entry $200-$300", HintsStatus::Unreadable, "game.hints:1: '$200-$300'" + kNoAddress},
    {HintSource::Hints, "data $1000", HintsStatus::Unreadable,
     "game.hints:1: data takes a range START-END (the end excluded), not the single address '$1000'"},
    {HintSource::Hints, "code $1000-", HintsStatus::Unreadable,
     "game.hints:1: '$1000-' is no range (START-END, each $hex or 0xhex, at most 8 digits)"},
    {HintSource::Hints, "data $1000-1200", HintsStatus::Unreadable,
     "game.hints:1: '$1000-1200' is no range (START-END, each $hex or 0xhex, at most 8 digits)"},
    {HintSource::Hints, "entry $200\n\n\n\ndata $1200-$1000", HintsStatus::BadRange,
     "game.hints:5: the range $1200-$1000 ends before it starts"},
    {HintSource::Hints, "code 0x1000-0x1000", HintsStatus::BadRange,
     "game.hints:1: the range 0x1000-0x1000 is empty (its end is excluded)"},
    {HintSource::Hints, "table $2000 words12 4", HintsStatus::Unreadable,
     "game.hints:1: 'words12' is no table form (words, longs, branches)"},
    {HintSource::Hints, "table $2000 words 0", HintsStatus::Unreadable,
     "game.hints:1: '0' is no table count (a decimal number from 1 to 65536)"},
    {HintSource::Hints, "table $2000 words 65537", HintsStatus::Unreadable,
     "game.hints:1: '65537' is no table count (a decimal number from 1 to 65536)"},
    {HintSource::Hints, "table $2000 words $10", HintsStatus::Unreadable,
     "game.hints:1: '$10' is no table count (a decimal number from 1 to 65536)"},
    {HintSource::Hints, "number $224 3", HintsStatus::Unreadable, "game.hints:1: '3' is no operand (1 or 2)"},
    {HintSource::Hints, "address $224 0", HintsStatus::Unreadable, "game.hints:1: '0' is no operand (1 or 2)"},
    {HintSource::Hints, "label $200 9lives", HintsStatus::Unreadable,
     "game.hints:1: '9lives' is no label name (a letter, '_' or '.' first, then letters, digits, '_' or '.')"},
    {HintSource::Hints, "label $200 a$b", HintsStatus::Unreadable,
     "game.hints:1: 'a$b' is no label name (a letter, '_' or '.' first, then letters, digits, '_' or '.')"},
    {HintSource::Hints, "label $200 " + kLongest + "x", HintsStatus::Unreadable,
     "game.hints:1: the label '" + kLongest + "x' is longer than 31 characters"},
    {HintSource::Symbols, "00000200 T main\r\nnonsense", HintsStatus::Unreadable,
     "game.hints:2: 'nonsense' is no line of nm (ADDRESS TYPE NAME)"},
    {HintSource::Symbols, "00000200 T main extra", HintsStatus::Unreadable,
     "game.hints:1: '00000200 T main extra' is no line of nm (ADDRESS TYPE NAME)"},
    {HintSource::Symbols, "0000020g T main", HintsStatus::Unreadable, "game.hints:1: '0000020g'" + kNoNmAddress},
    {HintSource::Symbols, "100000000 T main", HintsStatus::Unreadable, "game.hints:1: '100000000'" + kNoNmAddress},
    {HintSource::Symbols, "00000200 TT main", HintsStatus::Unreadable,
     "game.hints:1: 'TT' is no symbol type (one letter)"},
    {HintSource::Executed, "200\nzz", HintsStatus::Unreadable, "game.hints:2: 'zz'" + kNoListed},
    {HintSource::Executed, "123456789", HintsStatus::Unreadable, "game.hints:1: '123456789'" + kNoListed},
    {HintSource::Executed, "200 300", HintsStatus::Unreadable,
     "game.hints:1: '300' follows the address (one address a line)"},
};

TEST(ReadHints, Errors) {
  for (const BadText& row : kBadTexts) {
    SCOPED_TRACE(row.text);
    Hints hints;
    // Hints from an earlier file are put in first, so that a failed read has something it could
    // damage.
    ASSERT_TRUE(ReadHints("entry $100\nlabel $100 first", "first.hints", HintSource::Hints, hints).ok());
    // The snapshot covers the file list as well as the hints. A refused text must therefore leave
    // neither its own name behind nor the good lines read before the bad one.
    const std::vector<std::string> before = Whole(hints);
    const HintsError error = ReadHints(row.text, "game.hints", row.source, hints);
    EXPECT_EQ(error.status, row.status);
    EXPECT_EQ(error.message, row.message);
    EXPECT_EQ(error.file, "game.hints");
    // The first colon ends the file's name, and stoi stops at the next one: "game.hints:3:
    // 'tabel'..." gives 3.
    EXPECT_EQ(error.line, std::stoi(row.message.substr(row.message.find(':') + 1)));
    EXPECT_EQ(Whole(hints), before);
  }
}

// The files in the order read, each hint with its file and line; an
// executed list's repeated addresses once, at their first line.
TEST(ReadHints, FilesAndLines) {
  Hints hints;
  ASSERT_TRUE(ReadHints("\xEF\xBB\xBF# the game\r\n\r\nentry $200\r\nlabel $200 main", "game.hints", HintSource::Hints,
                        hints)
                  .ok());
  // An empty text still takes a place in the file list, so the hints of run.log carry file index
  // 2.
  ASSERT_TRUE(ReadHints("", "empty.hints", HintSource::Hints, hints).ok());
  // 0x300 repeats 300 in another spelling and is dropped like the second 200. Repeats are dropped
  // within this list only: the entry at $200 from game.hints stays beside the one from here.
  ASSERT_TRUE(ReadHints("200\n300\n# again\n200\n0x300\n400\n", "run.log", HintSource::Executed, hints).ok());
  // In "@2:6", 2 is the index of the file and 6 the line. The number after a file's name goes with
  // its source rather than its position, so both hints files show 0.
  EXPECT_EQ(Whole(hints), (std::vector<std::string>{
                              "game.hints 0", "empty.hints 0", "run.log 2",
                              "entry $200 @0:3 end $201", "label $200 main @0:4 end $201",
                              "entry $200 @2:1 end $201", "entry $300 @2:2 end $301", "entry $400 @2:6 end $401"}));
}

TEST(ReadHints, KindNames) {
  // The order matters: each name's index is cast to HintKind, so moving an enumerator makes this
  // fail.
  const std::vector<std::string> names = {"entry", "code", "data", "table", "number", "address", "label", "comment"};
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(HintKindName(static_cast<HintKind>(k)), names[k]);
}

// nm's own output of tests/hints/symbols.s: each symbol's hints at the line
// nm printed it on, whatever order nm sorts them in.
TEST(ReadHints, NmOutput) {
#ifndef VARODINE_HINTS_NM
  // Without the macro there is no nm output to read, so the test is skipped rather than failed.
  GTEST_SKIP() << "binutils-m68k-linux-gnu not found";
#else
  std::ifstream file(VARODINE_HINTS_NM, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened also reads as empty, and ReadHints accepts an empty text, so the
  // test has to stop here.
  ASSERT_FALSE(text.empty()) << VARODINE_HINTS_NM;
  Hints hints;
  const HintsError error = ReadHints(text, "symbols.nm", HintSource::Symbols, hints);
  ASSERT_TRUE(error.ok()) << error.message;
  // start, table and buffer all stand at $0, so an address does not identify a symbol; the loop
  // below finds each one by its line instead. odd_label, at $17, gets no entry.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"start", {"entry $0", "label $0 start"}},
      {"local_loop", {"entry $6", "label $6 local_loop"}},
      {"helper", {"entry $8", "label $8 helper"}},
      {"message", {"entry $16", "label $16 message"}},
      {"odd_label", {"label $17 odd_label"}},
      {"table", {"label $0 table"}},
      {"counter", {"label $4 counter"}},
      {"buffer", {"label $0 buffer"}},
      {"SCREEN", {"label $C00000 SCREEN"}},
  };
  std::size_t matched = 0;
  for (const auto& [name, shown] : expected) {
    SCOPED_TRACE(name);
    // The blank before the name and the line end after it make the whole name match, not a part of
    // a longer one.
    const std::size_t at = text.find(" " + name + "\n");
    ASSERT_NE(at, std::string::npos);
    const auto before = text.substr(0, at);
    const auto line = 1 + static_cast<std::int32_t>(std::count(before.begin(), before.end(), '\n'));
    std::vector<Hint> onLine;
    for (const Hint& hint : hints.hints) {
      if (hint.line == line) onLine.push_back(hint);
    }
    EXPECT_EQ(Shown(onLine), shown);
    // Adds up the hints that belong to expected symbols, so that the total can show whether
    // another line gave any.
    matched += onLine.size();
  }
  // Nothing of the undefined, weak, local, too long or unusual names.
  EXPECT_EQ(matched, hints.hints.size());
#endif
}

}  // namespace

}  // namespace varodine
