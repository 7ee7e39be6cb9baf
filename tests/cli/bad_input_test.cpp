// What the program does with every kind of bad input, bad output and bad
// offset: the exact console text and exit code, what became of every file
// involved, and that every listing it writes keeps the listing rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/listing_invariants.h"
#include "text/hex_text.h"
#include "console_messages.h"
#include "run_program.h"

namespace varodine {

namespace {


// nop, an invalid word, moveq.l #$05,d0, rts: lines at offsets 0, 2, 4, 6.
const std::string kWorkedImage("\x4E\x71\xA0\x00\x70\x05\x4E\x75", 8);
const std::string kLine[] = {
    "\tnop\t; offset $00000000\n",
    "\tdc.w $A000\t; Invalid Opcode\t; offset $00000002\n",
    "\tmoveq.l #$05,d0\t; offset $00000004\n",
    "\trts\t; offset $00000006\n",
};
const std::string kWholeListing = kLine[0] + kLine[1] + kLine[2] + kLine[3];

// What an earlier run left in the output file.
const std::string kPrevious = "an earlier listing\n";

// The largest input accepted, one byte short of 2 GiB.
constexpr std::int64_t kLargestInput = 2147483647;

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

std::string StartLine(std::int32_t offset) { return "Starting at offset " + std::to_string(offset) + "\n"; }
std::string EndLine(std::int32_t offset) { return "Ending at offset " + std::to_string(offset) + "\n"; }

// Feeds `bytes` into the FIFO at `path` from a child process once a reader
// has opened it, giving up after 20 seconds without one so that no test
// waits for ever.
pid_t FeedFifo(const std::string& path, const std::string& bytes) {
  const pid_t child = fork();
  if (child != 0) return child;
  int fd = -1;
  for (int tries = 0; tries < 2000 && fd < 0; ++tries) {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) usleep(10000);
  }
  if (fd < 0) _exit(1);
  fcntl(fd, F_SETFL, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) _exit(1);
    done += static_cast<std::size_t>(put);
  }
  close(fd);
  _exit(0);
}

int WaitForChild(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A sparse file of `size` zero bytes, with `tail` written at its end.
void MakeSparseFile(const std::string& path, std::int64_t size, const std::string& tail = "") {
  WriteFileBytes(path, "");
  ASSERT_EQ(truncate(path.c_str(), size), 0);
  if (tail.empty()) return;
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), size - static_cast<std::int64_t>(tail.size())),
            static_cast<ssize_t>(tail.size()));
  close(fd);
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDirectory();
    // Open to every user, so that an unprivileged run meets the modes of the
    // files themselves.
    chmod(dir_.c_str(), 0755);
    input_ = dir_ + "/in.bin";
    output_ = dir_ + "/out.asm";
    WriteFileBytes(input_, kWorkedImage);
    WriteFileBytes(output_, kPrevious);
  }
  void TearDown() override { RemoveScratchDirectory(dir_); }

  // The state of the scratch directory (its entries) and of the given paths.
  using Snapshot = std::vector<std::pair<std::string, std::string>>;
  Snapshot Take(std::vector<std::string> paths) const {
    paths.push_back(dir_);
    paths.push_back(input_);
    paths.push_back(output_);
    Snapshot snapshot;
    for (const std::string& path : paths) snapshot.emplace_back(path, FileState(path));
    return snapshot;
  }
  static void ExpectUnchanged(const Snapshot& before) {
    for (const auto& [path, state] : before) EXPECT_EQ(FileState(path), state) << path;
  }

  // A refused run: its message, exit code 1, and nothing changed.
  static void ExpectRefused(const ProgramRun& run, const std::string& message, const Snapshot& before) {
    EXPECT_EQ(run.console, Console(message));
    EXPECT_EQ(run.exitCode, 1);
    ExpectUnchanged(before);
  }

  // A run that listed `image` from `start` to `end` into `output`: the
  // console, exit code 0, exactly `listing` in the output, and a listing that
  // keeps the rules.
  static void ExpectListed(const ProgramRun& run, const std::string& offsetLines, const std::string& output,
                           const std::string& image, std::int32_t start, std::int32_t end,
                           const std::string& listing) {
    EXPECT_EQ(run.console, Console(offsetLines + kParsed));
    EXPECT_EQ(run.exitCode, 0);
    const std::string written = ReadFileBytes(output);
    EXPECT_EQ(written, listing);
    const std::vector<std::uint8_t> bytes = Bytes(image);
    EXPECT_EQ(CheckListing(Image(bytes), start, end, written), "");
  }

  std::string dir_, input_, output_;
};

// Input side.

TEST_F(BadInput, InputMissing) {
  const Snapshot before = Take({});
  ExpectRefused(RunProgram({dir_ + "/missing.bin", output_}), kInputFailed, before);
  ExpectRefused(RunProgram({dir_ + "/missing.bin", dir_ + "/fresh.asm"}), kInputFailed, before);
}

TEST_F(BadInput, InputIsADirectory) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  WriteFileBytes(dir_ + "/sub/inside.bin", kWorkedImage);
  const Snapshot before = Take({dir_ + "/sub", dir_ + "/sub/inside.bin"});
  ExpectRefused(RunProgram({dir_ + "/sub", output_}), kInputFailed, before);
  ExpectRefused(RunProgram({dir_ + "/sub", dir_ + "/fresh.asm", "2"}), kInputFailed, before);
}

TEST_F(BadInput, UnprivilegedRunListsWhatItMayRead) {
  // The control for the permission cases: the same user, allowed, lists.
  const std::string open = dir_ + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  chmod(open.c_str(), 0777);
  const ProgramRun run = RunProgramAsUnprivilegedUser({input_, open + "/out.asm"});
  ExpectListed(run, "", open + "/out.asm", kWorkedImage, 0, -1, kWholeListing);
}

TEST_F(BadInput, InputUnreadable) {
  ASSERT_EQ(chmod(input_.c_str(), 0), 0);
  ASSERT_EQ(chmod(output_.c_str(), 0666), 0);
  const std::string open = dir_ + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  chmod(open.c_str(), 0777);
  const Snapshot before = Take({open});
  ExpectRefused(RunProgramAsUnprivilegedUser({input_, output_}), kInputFailed, before);
  ExpectRefused(RunProgramAsUnprivilegedUser({input_, open + "/fresh.asm"}), kInputFailed, before);
}

TEST_F(BadInput, InputIsAFifo) {
  const std::string fifo = dir_ + "/image.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  pid_t feeder = FeedFifo(fifo, kWorkedImage);
  ProgramRun run = RunProgram({fifo, output_, "2"});
  EXPECT_EQ(WaitForChild(feeder), 0);
  ExpectListed(run, StartLine(2), output_, kWorkedImage, 2, -1, kLine[1] + kLine[2] + kLine[3]);

  // A writer that sends nothing gives an empty image and an empty listing.
  feeder = FeedFifo(fifo, "");
  run = RunProgram({fifo, output_});
  EXPECT_EQ(WaitForChild(feeder), 0);
  ExpectListed(run, "", output_, "", 0, -1, "");
}

TEST_F(BadInput, InputIsStandardInput) {
  // From /dev/null: an empty image.
  ExpectListed(RunProgram({"/dev/stdin", output_}), "", output_, "", 0, -1, "");

  // Redirected from the output file itself: that is the same file.
  WriteFileBytes(output_, kPrevious);
  const Snapshot before = Take({});
  ExpectRefused(RunProgram({"/dev/stdin", output_}, output_), kSameFile, before);
}

TEST_F(BadInput, InputIsClosedStandardInput) {
  // There is nothing to open, and the wait for Enter does not hang.
  const Snapshot before = Take({});
  ExpectRefused(RunProgramWithClosedInput({"/dev/stdin", output_}), kInputFailed, before);
  ExpectRefused(RunProgramWithClosedInput({"/dev/stdin", dir_ + "/fresh.asm"}), kInputFailed, before);
}

TEST_F(BadInput, InputIsDevZeroStopsAtTheSizeLimit) {
  const Snapshot before = Take({});
  ExpectRefused(RunProgram({"/dev/zero", output_}), kTooLarge, before);
}

TEST_F(BadInput, InputEmpty) {
  WriteFileBytes(input_, "");
  ExpectListed(RunProgram({input_, output_}), "", output_, "", 0, -1, "");
  WriteFileBytes(output_, kPrevious);
  ExpectListed(RunProgram({input_, output_, "0", "4"}), StartLine(0) + EndLine(4), output_, "", 0, 4, "");
}

TEST_F(BadInput, InputOfOneByte) {
  // The word's second byte and any extension lie past the end and read as 0.
  const struct {
    char byte;
    std::string line;
  } rows[] = {
      {'\x70', "\tmoveq.l #$00,d0\t; offset $00000000\n"},
      {'\xA0', "\tdc.w $A000\t; Invalid Opcode\t; offset $00000000\n"},
      {'\x00', "\tori.b #$00,d0\t; offset $00000000\n"},
      {'\x20', "\tmove.l d0,d0\t; offset $00000000\n"},
      {'\xFF', "\tdc.w $FF00\t; Invalid Opcode\t; offset $00000000\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string image(1, row.byte);
    WriteFileBytes(input_, image);
    ExpectListed(RunProgram({input_, output_}), "", output_, image, 0, -1, row.line);
    ExpectListed(RunProgram({input_, output_, "1"}), StartLine(1), output_, image, 1, -1, "");
  }
}

TEST_F(BadInput, SparseInputOfTwoGibibytes) {
  const std::string sparse = dir_ + "/sparse.bin";
  MakeSparseFile(sparse, kLargestInput + 1);
  const Snapshot before = Take({sparse});
  ExpectRefused(RunProgram({sparse, output_}), kTooLarge, before);
  ExpectRefused(RunProgram({sparse, dir_ + "/fresh.asm", "2147483640"}), kTooLarge, before);
}

TEST_F(BadInput, LargestAcceptedInputListsItsLastBytes) {
  // nop at 0x7FFFFFFB, then a long move whose immediate lies past the end of
  // the file: the cursor would pass the largest offset and stops there.
  const std::string sparse = dir_ + "/sparse.bin";
  MakeSparseFile(sparse, kLargestInput, "\x4E\x71\x20\x3C");
  const ProgramRun run = RunProgram({sparse, output_, "2147483643"});
  EXPECT_EQ(run.console, Console(StartLine(2147483643) + kParsed));
  EXPECT_EQ(run.exitCode, 0);
  const std::string listing = ReadFileBytes(output_);
  EXPECT_EQ(listing,
            "\tnop\t; offset $7FFFFFFB\n"
            "\tmove.l #$00000000,d0\t; offset $7FFFFFFD\n");

  // The rules, against the file mapped rather than read: only the pages that
  // the check looks at are ever touched.
  const int fd = open(sparse.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* mapped = mmap(nullptr, kLargestInput, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  const Image image(static_cast<const std::uint8_t*>(mapped), kLargestInput);
  EXPECT_EQ(CheckListing(image, 2147483643, -1, listing), "");
  munmap(mapped, kLargestInput);
}

TEST_F(BadInput, InputThatShrinksWhileListedIsAFailedRead) {
  if (ProgramIsWindowsBuild()) GTEST_SKIP() << "the Windows build reads its input whole before listing";
  // 16 MiB of nops: far more than is listed ahead of a writer that waits.
  std::string nops;
  for (int i = 0; i < (8 << 20); ++i) nops += "\x4E\x71";
  WriteFileBytes(input_, nops);
  // The listing goes into a FIFO that is read only after the input has
  // shrunk, so the program is still listing when it does.
  const std::string fifo = dir_ + "/listing.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  bool truncated = false;
  const ProgramRun run = RunProgramAndActWhenShown({input_, fifo, "0"}, StartLine(0), [&] {
    truncated = truncate(input_.c_str(), 0) == 0;
    fcntl(reader, F_SETFL, 0);
    char buffer[1 << 16];
    while (read(reader, buffer, sizeof buffer) > 0) {
    }
  });
  close(reader);
  EXPECT_TRUE(truncated);
  EXPECT_EQ(run.console, Console(StartLine(0) + kReadFailed));
  EXPECT_EQ(run.exitCode, 1);
}

// Output side.

TEST_F(BadInput, OutputMissing) {
  const Snapshot before = Take({});
  ExpectRefused(RunProgram({input_}), kOutputFailed, before);
}

TEST_F(BadInput, OutputIsADirectory) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  WriteFileBytes(dir_ + "/sub/kept.asm", kPrevious);
  const Snapshot before = Take({dir_ + "/sub", dir_ + "/sub/kept.asm"});
  ExpectRefused(RunProgram({input_, dir_ + "/sub"}), kOutputFailed, before);
  ExpectRefused(RunProgram({input_, dir_ + "/sub/", "2", "4"}), kOutputFailed, before);
}

TEST_F(BadInput, OutputInAMissingDirectory) {
  const Snapshot before = Take({dir_ + "/no"});
  ExpectRefused(RunProgram({input_, dir_ + "/no/such/out.asm"}), kOutputFailed, before);
  ExpectRefused(RunProgram({input_, dir_ + "/in.bin/out.asm"}), kOutputFailed, before);
}

TEST_F(BadInput, OutputUnwritable) {
  ASSERT_EQ(chmod(output_.c_str(), 0444), 0);
  const std::string closed = dir_ + "/closed";
  ASSERT_EQ(mkdir(closed.c_str(), 0555), 0);
  chmod(closed.c_str(), 0555);
  const Snapshot before = Take({closed});
  ExpectRefused(RunProgramAsUnprivilegedUser({input_, output_}), kOutputFailed, before);
  ExpectRefused(RunProgramAsUnprivilegedUser({input_, closed + "/out.asm"}), kOutputFailed, before);
}

TEST_F(BadInput, OutputIsDevFull) {
  const Snapshot before = Take({});
  ProgramRun run = RunProgram({input_, "/dev/full"});
  ExpectRefused(run, kWriteFailed, before);
  run = RunProgram({input_, "/dev/full", "2", "4"});
  EXPECT_EQ(run.console, Console(StartLine(2) + EndLine(4) + kWriteFailed));
  EXPECT_EQ(run.exitCode, 1);
  ExpectUnchanged(before);
  // With nothing to list nothing is written, so nothing fails.
  run = RunProgram({input_, "/dev/full", "8"});
  EXPECT_EQ(run.console, Console(StartLine(8) + kParsed));
  EXPECT_EQ(run.exitCode, 0);
  ExpectUnchanged(before);
}

TEST_F(BadInput, OutputIsTheInput) {
  ASSERT_EQ(symlink(input_.c_str(), (dir_ + "/link.bin").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "/link.bin").c_str(), (dir_ + "/link2.bin").c_str()), 0);
  ASSERT_EQ(link(input_.c_str(), (dir_ + "/hard.bin").c_str()), 0);
  ASSERT_EQ(symlink(dir_.c_str(), (dir_ + "/here").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  const Snapshot before =
      Take({dir_ + "/link.bin", dir_ + "/link2.bin", dir_ + "/hard.bin", dir_ + "/here", dir_ + "/sub"});
  const std::pair<std::string, std::string> rows[] = {
      {input_, input_},                       // directly
      {input_, dir_ + "/link.bin"},           // through a symbolic link
      {input_, dir_ + "/hard.bin"},           // through a hard link
      {input_, dir_ + "/link2.bin"},          // through a link to a link
      {input_, dir_ + "/here/in.bin"},        // through a linked directory
      {input_, dir_ + "/sub/../in.bin"},      // by a path that climbs back
      {dir_ + "/link.bin", input_},           // the link as the input
      {dir_ + "/hard.bin", dir_ + "/link.bin"},
  };
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in + " -> " + out);
    ExpectRefused(RunProgram({in, out}), kSameFile, before);
    ExpectRefused(RunProgram({in, out, "2", "4"}), kSameFile, before);
  }
}

TEST_F(BadInput, OutputThroughALinkToAMissingFile) {
  // A refused run leaves no file behind where the link points.
  const std::string sparse = dir_ + "/sparse.bin";
  MakeSparseFile(sparse, kLargestInput + 1);
  ASSERT_EQ(symlink((dir_ + "/target.asm").c_str(), (dir_ + "/dangling.asm").c_str()), 0);
  const Snapshot before = Take({sparse, dir_ + "/dangling.asm", dir_ + "/target.asm"});
  ExpectRefused(RunProgram({sparse, dir_ + "/dangling.asm"}), kTooLarge, before);
  ExpectRefused(RunProgram({input_, dir_ + "/dangling.asm", "-2"}), kNegativeStart, before);

  // A run that lists writes through the link.
  const ProgramRun run = RunProgram({input_, dir_ + "/dangling.asm", "6"});
  ExpectListed(run, StartLine(6), dir_ + "/target.asm", kWorkedImage, 6, -1, kLine[3]);
  EXPECT_EQ(FileState(dir_ + "/dangling.asm"), "link to " + dir_ + "/target.asm");
}

// Offsets.

struct OffsetRow {
  std::vector<std::string> offsets;  // the third and fourth arguments
  std::int32_t start;                // as the program converts them
  std::int32_t end;
  std::string listing;               // of the worked image
};

// Names each row by its arguments, with blanks and other bytes shown as codes.
void PrintTo(const OffsetRow& row, std::ostream* out) {
  for (const std::string& offset : row.offsets) {
    *out << "[";
    for (const char c : offset) {
      const unsigned byte = static_cast<unsigned char>(c);
      if (byte > 0x20 && byte < 0x7F) {
        *out << c;
      } else {
        *out << "\\x" << HexByte(static_cast<int>(byte));
      }
    }
    *out << "]";
  }
}

class BadOffsets : public BadInput, public ::testing::WithParamInterface<OffsetRow> {};

TEST_P(BadOffsets, ListLikeTheirDecimalValue) {
  const OffsetRow& row = GetParam();
  std::vector<std::string> arguments = {input_, output_};
  arguments.insert(arguments.end(), row.offsets.begin(), row.offsets.end());
  const Snapshot before = Take({});
  const std::string offsetLines = StartLine(row.start) + (row.offsets.size() > 1 ? EndLine(row.end) : "");
  ExpectListed(RunProgram(arguments), offsetLines, output_, kWorkedImage, row.start, row.end, row.listing);
  EXPECT_EQ(FileState(input_), before[1].second);
  EXPECT_EQ(FileState(dir_), before[0].second);
}

const std::string kFrom2 = kLine[1] + kLine[2] + kLine[3];
const std::string kFrom4 = kLine[2] + kLine[3];

INSTANTIATE_TEST_SUITE_P(Zero, BadOffsets,
                         ::testing::Values(OffsetRow{{"0"}, 0, -1, kWholeListing},
                                           OffsetRow{{"0", "0"}, 0, 0, kWholeListing},
                                           OffsetRow{{"-0"}, 0, -1, kWholeListing},
                                           OffsetRow{{"2", "0"}, 2, 0, kFrom2},
                                           OffsetRow{{"000004", "-0"}, 4, 0, kFrom4}));

INSTANTIATE_TEST_SUITE_P(Huge, BadOffsets,
                         ::testing::Values(OffsetRow{{"2147483647"}, 2147483647, -1, ""},
                                           OffsetRow{{"2147483648"}, 2147483647, -1, ""},
                                           OffsetRow{{"99999999999999999999999999"}, 2147483647, -1, ""},
                                           OffsetRow{{"4", "2147483647"}, 4, 2147483647, kFrom4},
                                           OffsetRow{{"4", "4294967300"}, 4, 2147483647, kFrom4},
                                           OffsetRow{{"4", "-2147483648"}, 4, -2147483648, kFrom4},
                                           OffsetRow{{"4", "-99999999999999999999"}, 4, -2147483648, kFrom4},
                                           OffsetRow{{"8", "9"}, 8, 9, ""},
                                           OffsetRow{{"7"}, 7, -1, "\tmoveq.l #$00,d2\t; offset $00000007\n"}));

INSTANTIATE_TEST_SUITE_P(NotNumbers, BadOffsets,
                         ::testing::Values(OffsetRow{{"abc"}, 0, -1, kWholeListing},
                                           OffsetRow{{"0x6"}, 0, -1, kWholeListing},
                                           OffsetRow{{"6e1"}, 6, -1, kLine[3]},
                                           OffsetRow{{"4.9"}, 4, -1, kFrom4},
                                           OffsetRow{{"", ""}, 0, 0, kWholeListing},
                                           OffsetRow{{"4", "end"}, 4, 0, kFrom4},
                                           OffsetRow{{"4", "2x"}, 4, 2, kLine[2]},
                                           OffsetRow{{"\xC2\xBD", "\xD9\xA3"}, 0, 0, kWholeListing}));

INSTANTIATE_TEST_SUITE_P(SignsAndBlanks, BadOffsets,
                         ::testing::Values(OffsetRow{{"+2"}, 2, -1, kFrom2},
                                           OffsetRow{{" +2"}, 2, -1, kFrom2},
                                           OffsetRow{{"\t\n\v\f\r 2"}, 2, -1, kFrom2},
                                           OffsetRow{{"2 "}, 2, -1, kFrom2},
                                           OffsetRow{{"+-2"}, 0, -1, kWholeListing},
                                           OffsetRow{{"-+2"}, 0, -1, kWholeListing},
                                           OffsetRow{{"- 2"}, 0, -1, kWholeListing},
                                           OffsetRow{{"+ 2"}, 0, -1, kWholeListing},
                                           OffsetRow{{"2", " +5"}, 2, 5, kLine[1] + kLine[2]},
                                           OffsetRow{{"2", " -5"}, 2, -5, kFrom2},
                                           OffsetRow{{"  6", "\t7"}, 6, 7, kLine[3]}));

TEST_F(BadInput, NegativeStartOffsets) {
  const std::string fresh = dir_ + "/fresh.asm";
  const Snapshot before = Take({fresh});
  for (const std::vector<std::string>& offsets : std::vector<std::vector<std::string>>{
           {"-1"}, {"-2"}, {"-2147483648"}, {"-99999999999999999999"}, {" \t-4"}, {"-4", "8"}, {"-6", "-1"}}) {
    SCOPED_TRACE(offsets[0]);
    for (const std::string& output : {output_, fresh}) {
      std::vector<std::string> arguments = {input_, output};
      arguments.insert(arguments.end(), offsets.begin(), offsets.end());
      ExpectRefused(RunProgram(arguments), kNegativeStart, before);
    }
  }
}

TEST_F(BadInput, NegativeStartWithABadInputTellsOfTheInput) {
  const Snapshot before = Take({});
  ExpectRefused(RunProgram({dir_ + "/missing.bin", output_, "-2"}), kInputFailed, before);
  ExpectRefused(RunProgram({input_, dir_ + "/no/out.asm", "-2"}), kOutputFailed, before);
}

TEST_F(BadInput, MoreThanFourArguments) {
  // Arguments after the fourth are ignored, even when they name files.
  const std::string other = dir_ + "/other.bin";
  WriteFileBytes(other, kWorkedImage);
  const Snapshot before = Take({other, dir_ + "/missing.asm"});
  const ProgramRun run =
      RunProgram({input_, output_, "2", "5", other, dir_ + "/missing.asm", "-1", "", "/dev/zero", input_});
  ExpectListed(run, StartLine(2) + EndLine(5), output_, kWorkedImage, 2, 5, kLine[1] + kLine[2]);
  for (const auto& [path, state] : before) {
    if (path != output_) {
      EXPECT_EQ(FileState(path), state) << path;
    }
  }
}

}  // namespace

}  // namespace varodine
