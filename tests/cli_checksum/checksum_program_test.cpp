#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../cli/run_program.h"
#include "../cli_source/run_source.h"
#include "app/checksum_front_end.h"

namespace varodine {

namespace {

const std::string kUsageHint = " (varodine-checksum --help shows the usage)";

// A cartridge: the header with "SEGA" at $100 and `stored` at $18E, then
// `body` from $200 on.
std::string Cartridge(std::uint16_t stored, const std::string& body) {
  std::string image(0x200, '\0');
  image.replace(0x100, 4, "SEGA");
  image[0x18E] = static_cast<char>(stored >> 8);
  image[0x18F] = static_cast<char>(stored & 0xFF);
  return image + body;
}

// "$1A2B".
std::string Word(std::uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "$";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// What a run showed: both streams and the exit code.
struct Outcome {
  std::string out;
  std::string err;
  int exitCode = -1;
};

// One run of the front end in this process, as the program would make it.
Outcome RunInProcess(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"varodine-checksum"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.exitCode = RunVarodineChecksum(static_cast<int>(argv.size()), argv.data(), out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// Bodies whose sums are worked out by hand: none, even and odd lengths, a
// last odd byte, a carry out of the top bit, many words.
struct Body {
  std::string bytes;
  std::uint16_t sum;
};
const Body kBodies[] = {
    {"", 0x0000},
    {std::string("\x12\x34", 2), 0x1234},
    {std::string("\x12\x34\x56", 3), 0x6834},
    {std::string("\x80", 1), 0x8000},
    {std::string("\xFF\xFF\x00\x02", 4), 0x0001},
    {std::string(0x1000, '\x01'), 0x0800},
    {std::string(0x1001, '\x01'), 0x0900},
};

class ChecksumProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDirectory();
    image_ = dir_ + "/game.bin";
    output_ = dir_ + "/renewed.bin";
  }
  void TearDown() override { RemoveScratchDirectory(dir_); }

  std::string dir_, image_, output_;
};

// Checked, renewed in place, checked again and renewed once more: the last
// run leaves the file alone (its bytes, mode and time), no new file is left
// beside it.
TEST_F(ChecksumProgram, RenewsInPlaceThenHolds) {
  for (const Body& body : kBodies) {
    SCOPED_TRACE(body.bytes.size());
    const auto stale = static_cast<std::uint16_t>(body.sum ^ 0xA5A5);
    WriteFileBytes(image_, Cartridge(stale, body.bytes));
    const std::string sums = ": checksum " + Word(stale) + ", the words sum to " + Word(body.sum);

    const Outcome before = RunInProcess({"--check", image_});
    EXPECT_EQ(before.exitCode, 1);
    EXPECT_EQ(before.out, image_ + sums + ": it does not hold\n");
    EXPECT_EQ(ReadFileBytes(image_), Cartridge(stale, body.bytes));

    const Outcome renewed = RunInProcess({image_});
    EXPECT_EQ(renewed.exitCode, 0);
    EXPECT_EQ(renewed.err, "");
    EXPECT_EQ(renewed.out, image_ + ": checksum " + Word(body.sum) + " written (it was " + Word(stale) + ")\n");
    EXPECT_EQ(ReadFileBytes(image_), Cartridge(body.sum, body.bytes));

    const Outcome after = RunInProcess({image_, "--check"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.err, "");
    EXPECT_EQ(after.out, image_ + ": checksum " + Word(body.sum) + ", the words sum to " + Word(body.sum) + ": it holds\n");

    const std::string held = FileState(image_);
    const Outcome again = RunInProcess({image_});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, image_ + ": checksum " + Word(body.sum) + " holds already\n");
    EXPECT_EQ(FileState(image_), held);
    EXPECT_EQ(FileState(dir_), "directory: game.bin");
  }
}

// -o and --output: OUT gets the renewed image (over an existing file too, and
// a copy where the checksum holds), IMAGE keeps its bytes and time. An OUT
// that is IMAGE by another name is renewing in place.
TEST_F(ChecksumProgram, OutputLeavesTheImageAsItWas) {
  const Body& body = kBodies[2];
  struct Case {
    std::vector<std::string> arguments;
    std::uint16_t stored;
    std::string report;
  };
  const std::string written = ": checksum $6834 written (it was $ABCD)\n";
  const Case cases[] = {
      {{image_, "-o", output_}, 0xABCD, output_ + written},
      {{"--output", output_, image_}, 0xABCD, output_ + written},
      {{image_, "-o", output_}, 0x6834, output_ + ": checksum $6834 holds already (copied from " + image_ + ")\n"},
  };
  for (const bool outputExists : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.arguments) + (outputExists ? " over a file" : " new"));
      WriteFileBytes(image_, Cartridge(c.stored, body.bytes));
      if (outputExists) WriteFileBytes(output_, std::string(0x4000, 'x'));
      const std::string before = FileState(image_);
      const Outcome run = RunInProcess(c.arguments);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, c.report);
      EXPECT_EQ(ReadFileBytes(output_), Cartridge(body.sum, body.bytes));
      EXPECT_EQ(FileState(image_), before);
      EXPECT_EQ(FileState(dir_), "directory: game.bin renewed.bin");
      std::filesystem::remove(output_);
    }
  }
  WriteFileBytes(image_, Cartridge(body.sum, body.bytes));
  const std::string held = FileState(image_);
  const Outcome same = RunInProcess({image_, "-o", dir_ + "/./game.bin"});
  EXPECT_EQ(same.exitCode, 0);
  EXPECT_EQ(same.out, dir_ + "/./game.bin: checksum $6834 holds already\n");
  EXPECT_EQ(FileState(image_), held);
}

TEST_F(ChecksumProgram, HelpAndVersion) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {image_, "--check", "--help"}, {"--help", "--frobnicate"}}) {
    const Outcome run = RunInProcess(arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("Usage: varodine-checksum IMAGE [OPTION]...\n")) << run.out;
    for (const char* option : {"--check", "-o, --output OUT", "--help", "--version", "never waits for Enter", "$18E"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
  }
  const Outcome version = RunInProcess({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "varodine-checksum " VARODINE_VERSION "\n");
  EXPECT_FALSE(FileExists(image_));
}

// Every refusal: one line on standard error, exit code 2, nothing on
// standard output, and no file changed, made or left behind.
TEST_F(ChecksumProgram, RefusalsChangeNoFile) {
  const std::string stale = Cartridge(0xABCD, kBodies[2].bytes);
  WriteFileBytes(image_, stale);
  const std::string shortImage = dir_ + "/short.bin";
  WriteFileBytes(shortImage, stale.substr(0, 0x1FF));
  const std::string notSega = dir_ + "/other.bin";
  WriteFileBytes(notSega, std::string(0x100, '\0') + "SEGB" + stale.substr(0x104));
  const std::string empty = dir_ + "/empty.bin";
  WriteFileBytes(empty, "");
  const std::string missing = dir_ + "/missing.bin";
  const std::string noFolder = dir_ + "/no-such-folder/renewed.bin";
  const std::string notMegaDrive = "not a Mega Drive image (no \"SEGA\" at $100, or shorter than $200 bytes): ";

  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string& in = image_;
  const Case cases[] = {
      {{}, "no IMAGE given" + kUsageHint},
      {{"--check"}, "no IMAGE given" + kUsageHint},
      {{"-o", output_}, "no IMAGE given" + kUsageHint},
      {{in, "extra"}, "unexpected argument 'extra' after IMAGE" + kUsageHint},
      {{in, "--frobnicate"}, "unknown option '--frobnicate'" + kUsageHint},
      {{"-x", in}, "unknown option '-x'" + kUsageHint},
      {{in, "--output=" + output_}, "unknown option '--output=" + output_ + "'" + kUsageHint},
      {{in, "-o"}, "-o needs a file name" + kUsageHint},
      {{in, "--output"}, "--output needs a file name" + kUsageHint},
      {{in, "-o", output_, "--output", output_}, "-o (--output) is given twice" + kUsageHint},
      {{in, "--check", "-o", output_}, "--check writes nothing: it takes no -o" + kUsageHint},
      {{"--output", output_, "--check", in}, "--check writes nothing: it takes no --output" + kUsageHint},
      {{missing}, "input file failed to open: " + missing},
      {{missing, "--check"}, "input file failed to open: " + missing},
      {{dir_}, "input file failed to open: " + dir_},
      {{shortImage}, notMegaDrive + shortImage},
      {{notSega, "--check"}, notMegaDrive + notSega},
      {{empty, "-o", output_}, notMegaDrive + empty},
      {{in, "-o", dir_}, "output is not a regular file: " + dir_},
      {{in, "-o", "/dev/null"}, "output is not a regular file: /dev/null"},
      {{in, "-o", noFolder}, "failed to create a new file beside the output file: " + noFolder},
  };
  const std::string folderBefore = FileState(dir_);
  const std::string imageBefore = FileState(image_);
  for (const Case& c : cases) {
    const Outcome run = RunInProcess(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.error;
    EXPECT_EQ(run.out, "") << c.error;
    EXPECT_EQ(run.err, "varodine-checksum: " + c.error + "\n");
    EXPECT_EQ(FileState(dir_), folderBefore) << c.error;
    EXPECT_EQ(FileState(image_), imageBefore) << c.error;
  }
}

// The file system's other paths (POSIX only: links, modes, users).
class ChecksumProgramPosix : public ChecksumProgram {};

// Through a link the file it names is renewed and the link stays; the file
// keeps its mode.
TEST_F(ChecksumProgramPosix, LinkStaysAndModeIsKept) {
  const std::string link = dir_ + "/link.bin";
  WriteFileBytes(image_, Cartridge(0, kBodies[1].bytes));
  ASSERT_EQ(chmod(image_.c_str(), 0640), 0);
  ASSERT_EQ(symlink("game.bin", link.c_str()), 0);
  const Outcome run = RunInProcess({link});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, link + ": checksum $1234 written (it was $0000)\n");
  EXPECT_EQ(FileState(link), "link to game.bin");
  EXPECT_EQ(ReadFileBytes(image_), Cartridge(0x1234, kBodies[1].bytes));
  struct stat status {};
  ASSERT_EQ(stat(image_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(FileState(dir_), "directory: game.bin link.bin");
}

// A write that fails halfway (here at a file size limit, as on a full disk)
// leaves the image whole and no new file; a file that happens to have the
// new file's name is not touched.
TEST_F(ChecksumProgramPosix, FailedWriteLeavesTheImageWhole) {
  const std::string body(0x10000, '\x01');
  WriteFileBytes(image_, Cartridge(0, body));
  WriteFileBytes(image_ + ".new", "someone's own file");
  const std::string image = FileState(image_);
  const std::string folder = FileState(dir_);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit saved = limit;
  limit.rlim_cur = 0x1000;
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const Outcome run = RunInProcess({image_});
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "varodine-checksum: failed to write output file: " + image_ + "\n");
  EXPECT_EQ(FileState(image_), image);
  EXPECT_EQ(FileState(dir_), folder);

  const Outcome renewed = RunInProcess({image_});
  EXPECT_EQ(renewed.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(image_), Cartridge(0x8000, body));
  EXPECT_EQ(ReadFileBytes(image_ + ".new"), "someone's own file");
  EXPECT_EQ(FileState(dir_), folder);
}

// As a user who may not read the image, or may not make a file in its
// folder: refused, the image as it was.
TEST_F(ChecksumProgramPosix, UnreadableImageAndLockedFolderAreRefused) {
  WriteFileBytes(image_, Cartridge(0, kBodies[1].bytes));
  const std::pair<mode_t, mode_t> modes[] = {{0200, 0777}, {0666, 0555}};  // the image's, the folder's
  for (const auto& [imageMode, folderMode] : modes) {
    ASSERT_EQ(chmod(image_.c_str(), imageMode), 0);
    ASSERT_EQ(chmod(dir_.c_str(), folderMode), 0);
    const std::string image = FileState(image_);
    const std::string folder = FileState(dir_);
    const ProgramRun run = RunProgramAsUnprivilegedUser({image_});
    EXPECT_EQ(run.exitCode, 2) << image;
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(FileState(image_), image);
    EXPECT_EQ(FileState(dir_), folder);
  }
}

// The built program says what the front end says, to the byte and with the
// same exit code and file after, and never reads its standard input (here a
// file, whose offset would show any read).
TEST_F(ChecksumProgram, TheProgramRunsTheFrontEnd) {
  const std::string keys = dir_ + "/keys.txt";
  WriteFileBytes(keys, "\n\n\n");
  const std::string stale = Cartridge(0xABCD, kBodies[2].bytes);
  const std::vector<std::string> runs[] = {
      {image_}, {"--check", image_}, {image_, "-o", output_}, {dir_ + "/missing.bin"}, {"--bad"}, {"--help"}, {"--version"},
  };
  const auto reset = [&] {
    WriteFileBytes(image_, stale);
    std::filesystem::remove(output_);
  };
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    reset();
    const Outcome expected = RunInProcess(arguments);
    const std::string imageAfter = ReadFileBytes(image_);
    const std::string outputAfter = ReadFileBytes(output_);
    reset();
    const SourceRun run = RunSource(arguments, keys);
    EXPECT_EQ(run.exitCode, expected.exitCode);
    EXPECT_EQ(run.out, Listing(expected.out));
    EXPECT_EQ(run.err, Listing(expected.err));
    EXPECT_EQ(ReadFileBytes(image_), imageAfter);
    EXPECT_EQ(ReadFileBytes(output_), outputAfter);
    EXPECT_EQ(run.inputRead, 0);
  }
}

}  // namespace

}  // namespace varodine
