/*
 * Runs the built program as a separate process and compares its exit code, console streams and
 * output file with what the library gives for the same bytes and options. The fixture puts a copy
 * of the example image into a scratch directory for each test; RunSource works on the paths there,
 * while ExpectedSource and ReportLine compute the expected file and report in this process.
 * Failures are also checked for what they leave behind. Wrong arguments, refused entries or ranges
 * and bad hint lines end with exit code 2, files that cannot be read or written with 1.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../cli/run_program.h"
#include "run_source.h"
#include "varodine/hints.h"
#include "varodine/source.h"

namespace varodine {

namespace {

// Ends the errors about the command line itself; errors about files, entries outside the image and
// hint lines come without it.
const std::string kUsageHint = " (varodine-source --help shows the usage)";

// The whole of standard error for one failure, so comparing for equality also proves that nothing
// else was printed there.
std::string Error(const std::string& message) { return Listing("varodine-source: " + message + "\n"); }

// The space left at the end does no harm, since the text only labels failures.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) joined += argument + " ";
  return joined;
}

// What the program must write for `bytes` with `map`: the library's source of
// the same image and options, named by the input's file name; and its report.
struct Expected {
  std::string source;
  SourceResult result;
};

// Makes the same library call in this process that the program is expected to make. The tests
// therefore show that options and bytes reach the library and that its text reaches the file, not
// that the text itself is right. The report's counts come from the same call, so source and counts
// belong together.
Expected ExpectedSource(const std::string& bytes, const MapOptions& map, std::string_view inputName) {
  SourceOptions options;
  options.map = map;
  options.inputName = inputName;
  Expected expected;
  const Image image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  expected.source = Listing(SourceText(image, options, &expected.result));
  return expected;
}

// "1 label", "0 labels".
std::string Counted(std::int64_t count, const std::string& one) {
  if (count == 1) return "1 " + one;
  // The plural s goes to the first word: 2 with "line of code" gives "2 lines of code". For
  // "label" find returns npos and substr(0, npos) takes the whole word; the test for npos is then
  // needed because substr(npos) would throw std::out_of_range.
  const std::size_t noun = one.find(' ');
  return std::to_string(count) + " " + one.substr(0, noun) + "s" + (noun == std::string::npos ? "" : one.substr(noun));
}

// The path stands as it was typed, and counts of zero are still listed, as "0 labels".
std::string ReportLine(const std::string& outputPath, const SourceResult& result) {
  return Listing(outputPath + ": " + Counted(result.codeLines, "line of code") + ", " +
                 Counted(result.dataLines, "line of data") + ", " +
                 Counted(result.keptWords, "instruction kept as dc.w") + ", " + Counted(result.labels, "label") + "\n");
}

class SourceProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory of its own for each test keeps an output of one test from passing for that of
    // another. The input has to be called checksum.bin, because that name goes into the source and
    // the expected text uses it.
    dir_ = MakeScratchDirectory();
    input_ = dir_ + "/checksum.bin";
    output_ = dir_ + "/out.s";
    image_ = ReadFileBytes(VARODINE_EXAMPLES_DIR "/checksum.bin");
    // Without this an example that cannot be read would turn the tests into comparisons of empty
    // images. A fatal failure here makes GoogleTest skip the test's body, but TearDown still runs.
    ASSERT_FALSE(image_.empty());
    WriteFileBytes(input_, image_);
  }
  void TearDown() override { RemoveScratchDirectory(dir_); }

  // Runs the program on the example with `options` around the two files and
  // expects the library's source for `map`, and the report.
  void ExpectWritten(const std::vector<std::string>& arguments, const MapOptions& map) {
    // The arguments are passed on unchanged, so they must already name input_ and output_. The
    // input must also still hold image_: a test that rewrites it, such as ReportOfOneLine, has to
    // do its own comparison.
    const SourceRun run = RunSource(arguments);
    const Expected expected = ExpectedSource(image_, map, "checksum.bin");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReportLine(output_, expected.result));
    EXPECT_EQ(ReadFileBytes(output_), expected.source);
  }

  // output_ is only a path: SetUp does not create the file, which lets the failure tests demand
  // that it is absent.
  std::string dir_, input_, output_, image_;
};

TEST_F(SourceProgram, HelpShowsEveryOptionAndNeedsNoFiles) {
  // Help is given after two valid files and also before an unknown option that is never reached.
  // The second list names output_, which must not be created either.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {input_, output_, "--help"}, {"--help", "--frobnicate"}}) {
    const SourceRun run = RunSource(arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(Listing("Usage: varodine-source INPUT OUTPUT [OPTION]...\n"))) << run.out;
    for (const char* option : {"--base ADDRESS", "--entry ADDRESS", "--no-vectors", "--pointer-scan",
                               "--hints FILE", "--symbols FILE", "--executed FILE", "--platform NAME",
                               "--linear [START [END]]", "--help", "--version", "never waits for Enter",
                               "m68k-linux-gnu-as -m68000 --mri"}) {
      // Only the presence of each text is checked; the order and the wording around them are free.
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
  }
  EXPECT_FALSE(FileExists(output_));
}

TEST_F(SourceProgram, VersionIsThePackagesVersion) {
  const SourceRun run = RunSource({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // The version is joined to its neighbours at compile time, so the macro has to be a string
  // literal.
  EXPECT_EQ(run.out, Listing("varodine-source " VARODINE_VERSION "\n"));
}

// Each wrong option or value: one line naming it on standard error, exit
// code 2, nothing on standard output and no output file.
TEST_F(SourceProgram, WrongOptionsAndValuesAreNamed) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string in = input_;
  const std::string out = output_;
  // A few rows show how words are split. --base=0x10 is not cut at the equals sign and is unknown
  // as a whole. The word after --base is its value even with a leading dash, so -1 is a bad
  // address and not an unknown option. --linear takes at most two numbers, which makes the 3 in "1
  // 2 3" an extra argument.
  const Case cases[] = {
      {{}, "no INPUT and OUTPUT given"},
      {{in}, "no OUTPUT given"},
      {{"--base", "0x10"}, "no INPUT and OUTPUT given"},
      {{in, out, "extra"}, "unexpected argument 'extra' after INPUT and OUTPUT"},
      {{in, out, "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x", in, out}, "unknown option '-x'"},
      {{in, out, "--base=0x10"}, "unknown option '--base=0x10'"},
      {{in, out, "--Base", "0"}, "unknown option '--Base'"},
      {{in, out, "--base"}, "--base needs an address"},
      {{in, out, "--entry"}, "--entry needs an address"},
      {{in, out, "--base", "xyz"}, "--base: 'xyz' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", "12abc"}, "--base: '12abc' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", "0x"}, "--base: '0x' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", "$"}, "--base: '$' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", "-1"}, "--base: '-1' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", "+1"}, "--base: '+1' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", " 1"}, "--base: ' 1' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", ""}, "--base: '' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--base", "0x100000000"}, "--base: '0x100000000' is above $FFFFFFFF"},
      {{in, out, "--base", "4294967296"}, "--base: '4294967296' is above $FFFFFFFF"},
      {{in, out, "--base", "$FFFFFFFFFFFFFFFFFFFF"}, "--base: '$FFFFFFFFFFFFFFFFFFFF' is above $FFFFFFFF"},
      {{in, out, "--base", "1", "--base", "2"}, "--base is given twice"},
      {{in, out, "--entry", "0", "--entry", "0xG"},
       "--entry: '0xG' is not an address (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--linear", "12x"}, "--linear: '12x' is not an offset (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--linear", "0", "$"}, "--linear: '$' is not an offset (decimal, or hexadecimal after 0x or $)"},
      {{in, out, "--linear", "0x80000000"}, "--linear: '0x80000000' is above $7FFFFFFF"},
      {{in, out, "--linear", "0", "2147483648"}, "--linear: '2147483648' is above $7FFFFFFF"},
      {{in, out, "--linear", "1", "2", "3"}, "unexpected argument '3' after INPUT and OUTPUT"},
      {{in, out, "--linear", "--linear"}, "--linear is given twice"},
      {{in, out, "--platform"}, "--platform needs a name (detect, flat or mega-drive)"},
      {{in, out, "--platform", "genesis"}, "--platform: 'genesis' is not a platform (detect, flat or mega-drive)"},
      {{in, out, "--platform", "flat", "--platform", "flat"}, "--platform is given twice"},
      {{"--", in, out, "--help"}, "unexpected argument '--help' after INPUT and OUTPUT"},
  };
  for (const Case& c : cases) {
    const SourceRun run = RunSource(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.error;
    EXPECT_EQ(run.out, "") << c.error;
    EXPECT_EQ(run.err, Error(c.error + kUsageHint));
    // One path serves all the cases without any removal between them, because no run may create
    // it.
    EXPECT_FALSE(FileExists(output_)) << c.error;
  }
}

TEST_F(SourceProgram, FileRefusals) {
  struct Case {
    std::string input, output, error;
  };
  const std::string missing = dir_ + "/missing.bin";
  // A directory as input gets the same message as a missing file. The path with /./ differs from
  // input_ as text but leads to the same file, so comparing the two strings would not find it; the
  // message repeats the output as typed.
  const Case cases[] = {
      {missing, output_, "input file failed to open: " + missing},
      {dir_, output_, "input file failed to open: " + dir_},
      {input_, input_, "input and output are the same file: " + input_},
      {input_, dir_ + "/./checksum.bin", "input and output are the same file: " + dir_ + "/./checksum.bin"},
      {input_, dir_, "failed to open output file: " + dir_},
      {input_, dir_ + "/no-such-folder/out.s", "failed to open output file: " + dir_ + "/no-such-folder/out.s"},
  };
  for (const Case& c : cases) {
    // The exit code alone would not be enough: opening the output for writing before finding that
    // it is the input would empty the user's file and could still end with 1.
    const std::string inputBefore = FileState(input_);
    const SourceRun run = RunSource({c.input, c.output});
    EXPECT_EQ(run.exitCode, 1) << c.error;
    EXPECT_EQ(run.out, "") << c.error;
    EXPECT_EQ(run.err, Error(c.error));
    EXPECT_EQ(FileState(input_), inputBefore) << c.error;
    EXPECT_FALSE(FileExists(output_)) << c.error;
  }
}

// An entry or range that the map refuses is named as it was typed, with the
// map's reason, exit code 2; a new output is not left behind.
TEST_F(SourceProgram, EntriesAndRangesOutsideTheImageAreNamed) {
  struct Case {
    std::vector<std::string> options;
    std::string named;
    MapStatus status;
  };
  // With no --base the size is the first address behind the image, so it is the nearest entry that
  // must be refused.
  const std::string size = std::to_string(image_.size());
  // 0x1000 is 4096, past the end of the example. Once --base moves the image there, entry 0 lies
  // below it, and 0x1003 lies inside but is odd. In the row with three entries only the last is
  // wrong, so the message has to pick that one rather than the first.
  const Case cases[] = {
      {{"--entry", "0x1000"}, "--entry 0x1000", MapStatus::EntryOutsideImage},
      {{"--entry", "0", "--entry", "$2", "--entry", size}, "--entry " + size, MapStatus::EntryOutsideImage},
      {{"--base", "0x1000", "--entry", "0"}, "--entry 0", MapStatus::EntryOutsideImage},
      {{"--base", "0x1000", "--entry", "0x1003"}, "--entry 0x1003", MapStatus::EntryOdd},
      {{"--linear", "4", "4096"}, "--linear 4 4096", MapStatus::RangeOutsideImage},
      {{"--linear", "$1000"}, "--linear $1000", MapStatus::RangeOutsideImage},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{input_, output_};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const SourceRun run = RunSource(arguments);
    EXPECT_EQ(run.exitCode, 2) << c.named;
    EXPECT_EQ(run.out, "") << c.named;
    // The reason is asked from the library, so rewording it there needs no change here.
    EXPECT_EQ(run.err, Error(c.named + ": " + std::string(MapStatusText(c.status))));
    EXPECT_FALSE(FileExists(output_)) << c.named;
  }
}

// Hints from files: the library's source of the hints as read, the header
// naming the files; a file's error names it and its line, and the output is
// not made.
TEST_F(SourceProgram, HintsFromFiles) {
  const std::string hints = dir_ + "/checksum.hints";
  const std::string symbols = dir_ + "/checksum.sym";
  const std::string executed = dir_ + "/checksum.log";
  WriteFileBytes(hints, "# the example's checksum\nlabel $000000 start\ncomment $000000 Sums the words\n");
  // The second symbol lies far outside the example and must not stop the run, unlike the entry in
  // far.hints below.
  WriteFileBytes(symbols, "00000000 T checksum_start\n00FF0000 B ram_table\n");
  WriteFileBytes(executed, "0x000000\n");
  MapOptions map;
  // The files are read into one map.hints in the order the command line below names them. The
  // order counts: start and checksum_start both name address 0, and the later one wins.
  for (const auto& [path, source] : {std::pair{hints, HintSource::Hints}, std::pair{symbols, HintSource::Symbols},
                                     std::pair{executed, HintSource::Executed}}) {
    const std::string text = ReadFileBytes(path);
    // Messages and the source's header show a file without its folder. A path without a slash
    // would stay whole, since npos + 1 is 0.
    const std::string name = path.substr(path.rfind('/') + 1);
    ASSERT_TRUE(ReadHints(text, name, source, map.hints).ok()) << path;
  }
  ExpectWritten({input_, output_, "--hints", hints, "--symbols", symbols, "--executed", executed}, map);
  const std::string source = ReadFileBytes(output_);
  for (const char* line : {"; Hints:        checksum.hints (hints), checksum.sym (symbols), checksum.log (executed "
                           "addresses)\n",
                           "; Sums the words\n", "\nchecksum_start", "\nstart\tequ checksum_start\n"}) {
    EXPECT_NE(source.find(Listing(line)), std::string::npos) << line;  // the later file's name wins, the other an equate
  }
  // The cases below demand that no output exists, so the one from the successful run has to go
  // first.
  std::remove(output_.c_str());

  struct Case {
    std::vector<std::string> options;
    std::string message;
    int exitCode = 2;  // a file that cannot be read: 1, as the input
  };
  WriteFileBytes(dir_ + "/bad.hints", "entry $000000\ntabel $0002 words 3\n");
  WriteFileBytes(dir_ + "/far.hints", "\n\nentry $00100000\n");
  WriteFileBytes(dir_ + "/backwards.hints", "data $000010-$000008\n");
  WriteFileBytes(dir_ + "/both.hints", "address $000004\n# the typing's word turned twice\nnumber $000004\n");
  WriteFileBytes(dir_ + "/data.hints", "data $000000-$000008\n");
  const Case cases[] = {
      {{"--hints", dir_ + "/bad.hints"},
       "bad.hints:2: 'tabel' is no directive (entry, code, data, table, number, address, label, comment)"},
      {{"--hints", dir_ + "/far.hints"}, "far.hints:3: $00100000 lies outside the image ($00000000 to $"},
      {{"--hints", dir_ + "/backwards.hints"}, "backwards.hints:1: the range $000010-$000008 ends before it starts"},
      {{"--hints", dir_ + "/both.hints"},
       "both.hints:3: number $00000004 contradicts address $00000004 of both.hints:1"},
      // Two files: the later one's line is the one named.
      {{"--hints", dir_ + "/data.hints", "--executed", executed},
       "checksum.log:1: entry $00000000 contradicts data $00000000-$00000008 of data.hints:1"},
      {{"--hints", dir_ + "/missing.hints"}, "hints file failed to open: " + dir_ + "/missing.hints", 1},
      {{"--hints"}, "--hints needs a file" + kUsageHint},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{input_, output_};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const SourceRun run = RunSource(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    // Only the start is compared, because some messages go on with text that depends on the image,
    // such as the upper bound after the last $ for far.hints.
    EXPECT_TRUE(run.err.starts_with(Listing("varodine-source: " + c.message))) << run.err;
    EXPECT_FALSE(FileExists(output_)) << c.message;
  }
}

// On every failure an existing output keeps its bytes, mode and time.
TEST_F(SourceProgram, ExistingOutputIsLeftAsItWasOnEveryFailure) {
  const std::vector<std::vector<std::string>> runs = {
      {dir_ + "/missing.bin", output_},
      {dir_, output_},
      {input_, output_, "--entry", "0x1000"},
      {input_, output_, "--entry", "3"},
      {input_, output_, "--linear", "0", "0x1000"},
      {input_, output_, "--base", "zero"},
      {input_, output_, "extra"},
      {input_, output_, "--hints", dir_ + "/bad.hints"},
      {input_, output_, "--hints", dir_ + "/missing.hints"},
  };
  // The list above holds only paths, so the file may be written after it, but it must exist before
  // the first run; otherwise that row would repeat the missing.hints one.
  WriteFileBytes(dir_ + "/bad.hints", "entry $000000\ncode $000002-$000002\n");
  WriteFileBytes(output_, "an earlier source\n");
  // Has to be taken after the last write to output_. One state serves all the runs, because none
  // of them may change it.
  const std::string before = FileState(output_);
  for (const std::vector<std::string>& arguments : runs) {
    const SourceRun run = RunSource(arguments);
    EXPECT_NE(run.exitCode, 0) << arguments[0];
    EXPECT_EQ(FileState(output_), before) << run.err;
  }
}

// The success path: the file holds the library's source of the image with
// the options as given, and nothing else.
TEST_F(SourceProgram, WritesTheLibrarysSource) {
  struct Case {
    std::vector<std::string> options;
    MapOptions map;
  };
  const auto based = [](std::uint32_t base) {
    MapOptions map;
    map.base = base;
    return map;
  };
  MapOptions entries;
  // 0xFC0000 is 16515072, the decimal form given to --base below, and the second entry lies 0x1C,
  // or 28, bytes into the image.
  entries.base = 0xFC0000;
  entries.entries = {0xFC0000, 0xFC001C};
  entries.vectors = false;
  entries.pointerScan = true;
  // 4096, 0x1000, 0X1000 and $1000 are one base in four spellings. With base 4294967295 only the
  // image's first byte has an address that fits in 32 bits, and the program must still write what
  // the library gives.
  const Case cases[] = {
      {{}, MapOptions{}},
      {{"--base", "4096"}, based(4096)},
      {{"--base", "0x1000"}, based(0x1000)},
      {{"--base", "0X1000"}, based(0x1000)},
      {{"--base", "$1000"}, based(0x1000)},
      {{"--base", "0xfFfFf000"}, based(0xFFFFF000)},
      {{"--base", "$7FFFF000"}, based(0x7FFFF000)},
      {{"--base", "4294967295"}, based(0xFFFFFFFF)},
      {{"--base", "0"}, based(0)},
      {{"--base", "16515072", "--entry", "$FC0000", "--no-vectors", "--entry", "0xfc001c", "--pointer-scan"}, entries},
  };
  // The output is not removed between cases, so from the second one on the program also has to
  // replace an earlier file.
  for (const Case& c : cases) {
    std::vector<std::string> arguments{input_, output_};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(Joined(c.options));
    ExpectWritten(arguments, c.map);
  }
}

TEST_F(SourceProgram, LinearWithAndWithoutStartAndEnd) {
  // An end of 0 stands for no end: "--linear 4" expects linear(4, 0), and "--linear 0 0" gives the
  // same options as --linear alone.
  const auto linear = [](std::int32_t start, std::int32_t end, bool vectors = true) {
    MapOptions map;
    map.linear = true;
    map.linearStart = start;
    map.linearEnd = end;
    map.vectors = vectors;
    return map;
  };
  struct Case {
    std::vector<std::string> arguments;
    MapOptions map;
  };
  // When --linear stands before the files, a path ends its numbers, so with none, one or two
  // offsets the next two words are still input and output. $4 with 0x14 is the same range as 4
  // with 20.
  const Case cases[] = {
      {{input_, output_, "--linear"}, linear(0, 0)},
      {{input_, output_, "--linear", "4"}, linear(4, 0)},
      {{input_, output_, "--linear", "4", "20"}, linear(4, 20)},
      {{input_, output_, "--linear", "$4", "0x14"}, linear(4, 20)},
      {{input_, output_, "--linear", "0", "0"}, linear(0, 0)},
      {{"--linear", "16", input_, output_}, linear(16, 0)},
      {{"--linear", input_, output_}, linear(0, 0)},
      {{"--linear", "2", "0x20", "--no-vectors", input_, output_}, linear(2, 32, false)},
      {{"--", input_, output_}, MapOptions{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    ExpectWritten(c.arguments, c.map);
  }
}

// A lone rts: one line of code, or one of data, named so in the report.
TEST_F(SourceProgram, ReportOfOneLine) {
  // The input no longer matches image_ from here on, so the expected source is made from these two
  // bytes.
  const std::string rts("\x4E\x75", 2);
  WriteFileBytes(input_, rts);
  MapOptions linear;
  linear.linear = true;
  MapOptions unreached;
  unreached.vectors = false;
  const std::pair<std::string, MapOptions> runs[] = {{"--linear", linear}, {"--no-vectors", unreached}};
  for (const auto& [option, map] : runs) {
    const Expected expected = ExpectedSource(rts, map, "checksum.bin");
    // Guards the example itself: if the library split the two bytes differently, the search for
    // the singular below would fail for a misleading reason.
    ASSERT_EQ(expected.result.codeLines + expected.result.dataLines, 1) << option;
    const SourceRun run = RunSource({input_, output_, option});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, ReportLine(output_, expected.result));
    // ReportLine shares its wording with Counted, so the singular is also looked for as plain
    // text.
    EXPECT_NE(run.out.find(" 1 line of "), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileBytes(output_), expected.source);
  }
}

// A source of several blocks, over an existing longer file: the file is
// emptied first and written whole.
TEST_F(SourceProgram, LongSourceReplacesAnExistingOutput) {
  // The seed is fixed and the C++ standard defines the generator's sequence, so each run tests the
  // same bytes.
  std::mt19937 random(22);
  std::string bytes(160 * 1024, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  WriteFileBytes(input_, bytes);
  MapOptions map;
  map.linear = true;
  const Expected expected = ExpectedSource(bytes, map, "checksum.bin");
  // Makes sure that the 160 KiB of input really grow to more than 1 MiB of text, the size this
  // test depends on.
  ASSERT_GT(expected.source.size(), std::size_t{1} << 20);
  // The old file is 4096 bytes longer than the new source. If it were not emptied, a tail of x
  // would remain and the comparison would fail.
  WriteFileBytes(output_, std::string(expected.source.size() + 4096, 'x'));
  const SourceRun run = RunSource({input_, output_, "--linear"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ReportLine(output_, expected.result));
  // EXPECT_TRUE keeps a failure from printing both texts, each over a megabyte long.
  EXPECT_TRUE(ReadFileBytes(output_) == expected.source);
}

// The same refusals and source through the file system's other paths
// (POSIX only: links, modes, users, special files).
class SourceProgramPosix : public SourceProgram {};

TEST_F(SourceProgramPosix, SameFileThroughLinksIsRefused) {
  // Resolving paths would reveal the symbolic link but not the hard link, which is an equal second
  // name of the file. Only comparing the files themselves finds both.
  ASSERT_EQ(symlink(input_.c_str(), (dir_ + "/soft.s").c_str()), 0);
  ASSERT_EQ(link(input_.c_str(), (dir_ + "/hard.s").c_str()), 0);
  const std::string before = FileState(input_);
  for (const std::string& output : {dir_ + "/soft.s", dir_ + "/hard.s"}) {
    const SourceRun run = RunSource({input_, output});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, Error("input and output are the same file: " + output));
    EXPECT_EQ(FileState(input_), before);
  }
}

TEST_F(SourceProgramPosix, UnwritableOutputIsRefused) {
  const std::string locked = dir_ + "/locked";
  // Mode 0555 has no write permission, but that does not stop root, so the run below goes through
  // an unprivileged user. That user must still be able to enter the scratch directory (0755) and
  // read the input (0644), or the refusal would come from the wrong file.
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(input_.c_str(), 0644), 0);
  const ProgramRun run = RunProgramAsUnprivilegedUser({input_, locked + "/out.s"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(FileState(locked), "directory:");
}

TEST_F(SourceProgramPosix, UnreadableInputIsRefused) {
  // With 0777 any user could create the output here, so the refusal can only come from the input,
  // whose mode 0200 lets nobody read it. The output must then be absent, which shows that the
  // input is tried first or that nothing is left behind.
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(chmod(input_.c_str(), 0200), 0);
  const ProgramRun run = RunProgramAsUnprivilegedUser({input_, output_});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.console, "");
  EXPECT_FALSE(FileExists(output_));
}

// A tool for scripts: it never waits for Enter, so it reads nothing of its
// standard input (here a file, whose offset would show any read).
TEST_F(SourceProgramPosix, NeverReadsStandardInput) {
  const std::string keys = dir_ + "/keys.txt";
  // The line ends are there so that a wait for Enter would be satisfied and move the offset,
  // instead of meeting the end of the file at once.
  WriteFileBytes(keys, "\n\n\n");
  // One run for each way to end: success, a refused entry, a missing input, a wrong option, help
  // and version.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{input_, output_}, {input_, output_, "--linear"}, {input_, output_, "--entry", "1"},
        {dir_ + "/missing.bin", output_}, {"--bad"}, {"--help"}, {"--version"}}) {
    const SourceRun run = RunSource(arguments, keys);
    EXPECT_EQ(run.inputRead, 0) << Joined(arguments);
    // SourceRun starts with exitCode -1, so another value shows that the run filled it in.
    EXPECT_NE(run.exitCode, -1);
  }
}

// Sparse files: refused by their size before any byte is read.
TEST_F(SourceProgramPosix, InputOf2GiBOrMoreIsTooLarge) {
  const std::string sparse = dir_ + "/sparse.bin";
  const std::string fresh = dir_ + "/fresh.s";
  WriteFileBytes(output_, "an earlier source\n");
  const std::string before = FileState(output_);
  // 1 << 31 is exactly 2 GiB, the smallest size refused. The second size would become 8 if it were
  // cut to 32 bits, and would then pass for a tiny file. Shifting an off_t rather than an int
  // keeps both values from overflowing where off_t has 64 bits.
  for (const off_t size : {off_t{1} << 31, (off_t{1} << 32) + 8}) {
    // truncate needs an existing file, and emptying it first drops the size of the round before.
    WriteFileBytes(sparse, "");
    ASSERT_EQ(truncate(sparse.c_str(), size), 0);
    // An existing output must keep its state, and a new one must not appear.
    for (const std::string& output : {output_, fresh}) {
      const SourceRun run = RunSource({sparse, output});
      EXPECT_EQ(run.exitCode, 1) << size;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, Error("input file is too large (2 GiB or more): " + sparse));
    }
    EXPECT_EQ(FileState(output_), before);
    EXPECT_FALSE(FileExists(fresh));
  }
}

TEST_F(SourceProgramPosix, FullDiskIsAFailedWrite) {
  // On Linux /dev/full can be opened, but writing to it fails for lack of space, so the message
  // must be the one for writing and not for opening. A short source may sit in a buffer until it
  // is flushed or closed, so an error that appears only then has to count too.
  const SourceRun run = RunSource({input_, "/dev/full"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, Error("failed to write output file: /dev/full"));
}

TEST_F(SourceProgramPosix, InputFromStandardInputIsNamedStdin) {
  // RunSource connects input_ as standard input, and the path leads back to it. The source is
  // named after the path's last part, stdin, not after the file behind it.
  const SourceRun run = RunSource({"/dev/stdin", output_}, input_);
  const Expected expected = ExpectedSource(image_, MapOptions{}, "stdin");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, ReportLine(output_, expected.result));
  EXPECT_EQ(ReadFileBytes(output_), expected.source);
}

TEST_F(SourceProgramPosix, OutputThroughALinkToAMissingFile) {
  const std::string target = dir_ + "/target.s";
  // The link points to a file that does not exist yet, so opening output_ for writing creates
  // target.
  ASSERT_EQ(symlink(target.c_str(), output_.c_str()), 0);
  // The refused run has to come first, while the target is still missing: it must neither create
  // the target nor remove the link.
  const SourceRun refused = RunSource({input_, output_, "--entry", "0x1000"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_FALSE(FileExists(target));
  EXPECT_EQ(FileState(output_), "link to " + target);
  const SourceRun run = RunSource({input_, output_});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(target), ExpectedSource(image_, MapOptions{}, "checksum.bin").source);
  // The link survives the successful run, so the source was written through it and not put in its
  // place.
  EXPECT_EQ(FileState(output_), "link to " + target);
}

}  // namespace

}  // namespace varodine
