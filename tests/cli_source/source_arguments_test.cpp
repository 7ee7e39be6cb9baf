/*
 * Checks the reading of the command line without starting the program. Each argument list goes
 * through Read into ReadSourceArguments, and the resulting request, paths, map options and kept
 * texts are compared with values written out by hand. Number parsing is checked directly through
 * ReadNumber. The lists hold no program name, so their first element is already a real argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/source_arguments.h"

namespace varodine {

namespace {

// The vector is often a temporary that is gone before the result is checked. The texts it points
// to are string literals, which live as long as the process, so pointers and views to them in the
// result stay valid.
SourceArguments Read(const std::vector<const char*>& arguments) {
  return ReadSourceArguments(static_cast<int>(arguments.size()), arguments.data());
}

// Each option reaches its own field of the map's options, and only it.
TEST(SourceArguments, EachOptionSetsItsField) {
  struct Case {
    std::vector<const char*> arguments;
    MapOptions map;
  };
  // Starts from the defaults and changes what the lambda sets, so a stray change to another field
  // fails the comparison.
  const auto with = [](auto set) {
    MapOptions map;
    set(map);
    return map;
  };
  const Case cases[] = {
      {{"in", "out"}, MapOptions{}},
      {{"in", "out", "--base", "0xFC0000"}, with([](MapOptions& m) { m.base = 0xFC0000; })},
      {{"in", "out", "--no-vectors"}, with([](MapOptions& m) { m.vectors = false; })},
      {{"in", "out", "--pointer-scan"}, with([](MapOptions& m) { m.pointerScan = true; })},
      {{"in", "out", "--pointer-scan", "--pointer-scan"}, with([](MapOptions& m) { m.pointerScan = true; })},
      {{"in", "out", "--entry", "2", "--entry", "$10", "--entry", "2"},
       with([](MapOptions& m) { m.entries = {2, 0x10, 2}; })},
      {{"in", "out", "--linear"}, with([](MapOptions& m) { m.linear = true; })},
      {{"in", "out", "--platform", "flat"}, with([](MapOptions& m) { m.platform = Platform::Flat; })},
      {{"--platform", "mega-drive", "in", "out"}, with([](MapOptions& m) { m.platform = Platform::MegaDrive; })},
      {{"in", "out", "--platform", "detect"}, with([](MapOptions& m) { m.platform = Platform::Detect; })},
      {{"in", "out", "--linear", "6"}, with([](MapOptions& m) {
         // One number after --linear is the start; the end keeps its default.
         m.linear = true;
         m.linearStart = 6;
       })},
      {{"--linear", "0x7FFFFFFF", "2147483647", "in", "out"}, with([](MapOptions& m) {
         // The largest offset accepted, once in each notation. After two numbers the range is full
         // and the next words are the files.
         m.linear = true;
         m.linearStart = 0x7FFFFFFF;
         m.linearEnd = 0x7FFFFFFF;
       })},
      {{"--base", "4294967295", "in", "--entry", "0xfffffffe", "out"}, with([](MapOptions& m) {
         m.base = 0xFFFFFFFF;
         m.entries = {0xFFFFFFFE};
       })},
  };
  for (const Case& c : cases) {
    const SourceArguments read = Read(c.arguments);
    SCOPED_TRACE(c.arguments.size());
    // A refused reading leaves the test here, so its paths are not compared.
    ASSERT_EQ(read.request, SourceRequest::Write) << read.error;
    EXPECT_STREQ(read.inputPath, "in");
    EXPECT_STREQ(read.outputPath, "out");
    EXPECT_EQ(read.map.base, c.map.base);
    EXPECT_EQ(read.map.entries, c.map.entries);
    EXPECT_EQ(read.map.vectors, c.map.vectors);
    EXPECT_EQ(read.map.pointerScan, c.map.pointerScan);
    EXPECT_EQ(read.map.platform, c.map.platform);
    EXPECT_EQ(read.map.linear, c.map.linear);
    EXPECT_EQ(read.map.linearStart, c.map.linearStart);
    EXPECT_EQ(read.map.linearEnd, c.map.linearEnd);
    // One text is kept per entry, repeats included: 2, $10, 2 must give three.
    EXPECT_EQ(read.entryTexts.size(), read.map.entries.size());
  }
}

// Messages name the values as they were typed.
TEST(SourceArguments, EntriesAndRangeKeepTheirText) {
  const SourceArguments read = Read({"in", "out", "--entry", "0x10", "--linear", "$4", "0X20", "--entry", "8"});
  ASSERT_EQ(read.request, SourceRequest::Write) << read.error;
  EXPECT_EQ(read.entryTexts, (std::vector<std::string_view>{"0x10", "8"}));
  EXPECT_EQ(read.linearText, "--linear $4 0X20");
}

TEST(SourceArguments, FilesAfterDoubleDashMayLookLikeOptions) {
  // Behind -- a leading dash means nothing, so --linear becomes the input path, while --no-vectors
  // before it still counts.
  const SourceArguments read = Read({"--no-vectors", "--", "--linear", "-"});
  ASSERT_EQ(read.request, SourceRequest::Write) << read.error;
  EXPECT_STREQ(read.inputPath, "--linear");
  EXPECT_STREQ(read.outputPath, "-");
  EXPECT_FALSE(read.map.linear);
  EXPECT_FALSE(read.map.vectors);
}

// Reading runs from left to right and the first deciding word wins: --help hides the --bogus after
// it, but --bogus before --help is already an error.
TEST(SourceArguments, HelpAndVersionEndTheReading) {
  EXPECT_EQ(Read({"--help", "--bogus"}).request, SourceRequest::Help);
  EXPECT_EQ(Read({"in", "out", "--version", "extra"}).request, SourceRequest::Version);
  EXPECT_EQ(Read({"--bogus", "--help"}).request, SourceRequest::Wrong);
}

TEST(SourceArguments, Numbers) {
  struct Case {
    const char* text;
    // Inclusive: with 0x7FFFFFFF, 2147483647 is read and $80000000 is too large.
    std::uint32_t largest;
    NumberStatus status;
    std::uint32_t value;
  };
  // Syntax outranks size: the long run of nines is TooLarge, but with an x at its end it is
  // NotANumber, so the text has to be scanned to its end even after an overflow.
  const Case cases[] = {
      {"0", 0xFFFFFFFF, NumberStatus::Read, 0},
      {"4294967295", 0xFFFFFFFF, NumberStatus::Read, 0xFFFFFFFF},
      {"4294967296", 0xFFFFFFFF, NumberStatus::TooLarge, 0},
      {"0xFFFFFFFF", 0xFFFFFFFF, NumberStatus::Read, 0xFFFFFFFF},
      {"$abcdef", 0xFFFFFFFF, NumberStatus::Read, 0xABCDEF},
      {"0X0000000000000010", 0xFFFFFFFF, NumberStatus::Read, 0x10},
      {"2147483647", 0x7FFFFFFF, NumberStatus::Read, 0x7FFFFFFF},
      {"$80000000", 0x7FFFFFFF, NumberStatus::TooLarge, 0},
      {"99999999999999999999999999", 0xFFFFFFFF, NumberStatus::TooLarge, 0},
      {"99999999999999999999999999x", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"0x", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"$", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"1f", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"$1g", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"0b101", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"-1", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
      {"1 ", 0xFFFFFFFF, NumberStatus::NotANumber, 0},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so finding it afterwards proves that a refused text leaves the
    // variable alone.
    std::uint32_t value = 12345;
    EXPECT_EQ(ReadNumber(c.text, c.largest, value), c.status) << c.text;
    EXPECT_EQ(value, c.status == NumberStatus::Read ? c.value : 12345u) << c.text;
  }
}

}  // namespace

}  // namespace varodine
