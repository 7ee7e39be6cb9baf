/*
 * Runs the disassembler as a separate process and checks its console bytes, exit code and output
 * file. FrontEnd gives a test its own directory with an eight-byte image and a free path for the
 * listing; RefusedRun first puts an older listing at that path, to show that a refusal leaves it
 * alone. Tests hand arguments to RunProgram and wrap expected text in Console or Listing, which
 * fit the line ends to the build under test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console_messages.h"
#include "run_program.h"

namespace varodine {

namespace {

const std::string kUsage =
    "Standard Format: Varodine.exe [Flags] \"S.bin\" \"D.asm\" [Start] [End]\n\n"
    "\"S.bin\" is the binary program you are disassembling.\n"
    "\"D.asm\" is the file you would like the disassembly saved to.\n"
    "[Start] and [End] are decimal numbers for where to start and stop parsing.\n\n"
    "Do not include any brackets or quotes for the files or offsets.\n"
    "No flags are currently available, but will be in a future build!\n\n"
    "Press Enter to exit. ";

// nop, an invalid word, moveq.l #$05,d0, rts.
const std::string kWorkedImage("\x4E\x71\xA0\x00\x70\x05\x4E\x75", 8);
// Entry k is the line for the word at offset 2k, as these four instructions take one word each.
// Tests that start or stop partway pick the entries their range covers: a start of 4 gives entries
// 2 and 3.
const std::string kWorkedLines[] = {
    "\tnop\t; offset $00000000\n",
    "\tdc.w $A000\t; Invalid Opcode\t; offset $00000002\n",
    "\tmoveq.l #$05,d0\t; offset $00000004\n",
    "\trts\t; offset $00000006\n",
};

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDirectory();
    input_ = dir_ + "/in.bin";
    // Only named here, not created, so that a later FileExists(output_) tells whether the program
    // made the file.
    output_ = dir_ + "/out.asm";
    WriteFileBytes(input_, kWorkedImage);
  }
  void TearDown() override { RemoveScratchDirectory(dir_); }

  std::string dir_, input_, output_;
};

TEST_F(FrontEnd, NoArgumentShowsUsage) {
  // The default standard input is /dev/null, so a program that waits for Enter gets end of file at
  // once and the run does not hang.
  const ProgramRun run = RunProgram({});
  EXPECT_EQ(run.console, Console(kUsage));
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(FrontEnd, WorkedExampleWithoutOffsets) {
  const ProgramRun run = RunProgram({input_, output_});
  EXPECT_EQ(run.console, Console(kParsed));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[0] + kWorkedLines[1] + kWorkedLines[2] + kWorkedLines[3]));
}

TEST_F(FrontEnd, WorkedExampleWithStartAndEnd) {
  // The nop at 0 lies before the start. The word at 2 and the moveq at 4 begin below the end of 5,
  // and the rts at 6 begins beyond it.
  const ProgramRun run = RunProgram({input_, output_, "2", "5"});
  EXPECT_EQ(run.console, Console("Starting at offset 2\nEnding at offset 5\n" + kParsed));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[1] + kWorkedLines[2]));
}

TEST_F(FrontEnd, ArgumentsAfterTheFourthAreIgnored) {
  const ProgramRun run = RunProgram({input_, output_, "2", "5", "extra", "more"});
  EXPECT_EQ(run.console, Console("Starting at offset 2\nEnding at offset 5\n" + kParsed));
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[1] + kWorkedLines[2]));
}

TEST_F(FrontEnd, MissingInputCreatesNoOutput) {
  const ProgramRun run = RunProgram({dir_ + "/missing.bin", output_});
  EXPECT_EQ(run.console, Console(kInputFailed));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(FileExists(output_));
}

TEST_F(FrontEnd, DirectoryAsInputTakesTheInputFailurePath) {
  const ProgramRun run = RunProgram({dir_, output_});
  EXPECT_EQ(run.console, Console(kInputFailed));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(FileExists(output_));
}

TEST_F(FrontEnd, MissingOutputArgument) {
  const ProgramRun run = RunProgram({input_});
  EXPECT_EQ(run.console, Console(kOutputFailed));
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(FrontEnd, OutputThatCannotBeOpened) {
  for (const std::string& path : {dir_ + "/no/such/dir/out.asm", dir_}) {
    SCOPED_TRACE(path);
    const ProgramRun run = RunProgram({input_, path});
    EXPECT_EQ(run.console, Console(kOutputFailed));
    EXPECT_EQ(run.exitCode, 1);
  }
}

TEST_F(FrontEnd, EmptyInputGivesAnEmptyListing) {
  WriteFileBytes(input_, "");
  const ProgramRun run = RunProgram({input_, output_});
  EXPECT_EQ(run.console, Console(kParsed));
  EXPECT_EQ(run.exitCode, 0);
  // ReadFileBytes gives an empty string for a missing file as well, so existence is checked apart
  // from the content.
  EXPECT_TRUE(FileExists(output_));
  EXPECT_EQ(ReadFileBytes(output_), "");
}

TEST_F(FrontEnd, ExistingOutputIsReplaced) {
  // Far longer than the one line written next, so old bytes left behind the new text would show in
  // the comparison.
  WriteFileBytes(output_, std::string(5000, 'x'));
  const ProgramRun run = RunProgram({input_, output_, "6"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[3]));
}

TEST_F(FrontEnd, StartAtOrBeyondTheEndListsNothing) {
  for (const char* start : {"8", "9", "100000"}) {
    SCOPED_TRACE(start);
    const ProgramRun run = RunProgram({input_, output_, start});
    EXPECT_EQ(run.console, Console("Starting at offset " + std::string(start) + "\n" + kParsed));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(output_), "");
  }
}

TEST_F(FrontEnd, EndAtOrBelowStartListsOneInstruction) {
  // An end equal to the start and one below it. The moveq at 4 is listed in both cases, and the
  // listing stops before the rts at 6.
  for (const char* end : {"4", "1"}) {
    SCOPED_TRACE(end);
    const ProgramRun run = RunProgram({input_, output_, "4", end});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[2]));
  }
}

TEST_F(FrontEnd, EndOfZeroNegativeOrNotANumberMeansNoEnd) {
  for (const char* end : {"0", "-3", "end"}) {
    SCOPED_TRACE(end);
    const ProgramRun run = RunProgram({input_, output_, "4", end});
    EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[2] + kWorkedLines[3]));
  }
}

TEST_F(FrontEnd, InstructionCrossingTheEndIsListedWhole) {
  // move.l #$00000001,d0 spans offsets 0 to 5; the end at 3 stops after it.
  WriteFileBytes(input_, std::string("\x20\x3C\x00\x00\x00\x01\x4E\x75", 8));
  RunProgram({input_, output_, "0", "3"});
  EXPECT_EQ(ReadFileBytes(output_), Listing("\tmove.l #$00000001,d0\t; offset $00000000\n"));
}

TEST_F(FrontEnd, LastInstructionMayRunPastTheEndOfTheFile) {
  // A long immediate whose last bytes lie beyond the file reads them as zero.
  WriteFileBytes(input_, std::string("\x4E\x71\x20\x3C\x12\x34", 6));
  // The instruction at 2 needs six bytes, offsets 2 to 7, and the file stops at 5. The missing low
  // word makes the immediate $12340000.
  RunProgram({input_, output_});
  EXPECT_EQ(ReadFileBytes(output_),
            Listing("\tnop\t; offset $00000000\n\tmove.l #$12340000,d0\t; offset $00000002\n"));
}

TEST_F(FrontEnd, OddStartListsOddOffsetsAndTheLastByteReadsWithAZero) {
  // From offset 1: moveq (71 A0), then ori.w (00 70) whose index word is
  // the file's last byte and a zero behind it.
  RunProgram({input_, output_, "1"});
  // The bytes pair up as 71A0, 0070, 054E and 7500. In the index word 7500 the leading 7 selects
  // d7 as a word and the low byte 00 is the displacement.
  EXPECT_EQ(ReadFileBytes(output_),
            Listing("\tmoveq.l #$A0,d0\t; offset $00000001\n"
                    "\tori.w #$054E,$00(a0,d7.w)\t; offset $00000003\n"));
}

TEST_F(FrontEnd, WordAtTheLastByteOfAnOddLengthFile) {
  WriteFileBytes(input_, std::string("\x4E\x71\x4E", 3));
  RunProgram({input_, output_});
  EXPECT_EQ(ReadFileBytes(output_), Listing("\tnop\t; offset $00000000\n\tjsr d0\t; offset $00000002\n"));
}

TEST_F(FrontEnd, OffsetTextsConvertLikeDecimalNumbers) {
  // Blanks and a plus sign in front are skipped, reading stops at the first character that is not
  // a digit, and no digits at all give 0. An empty argument still counts as a start, so the offset
  // line is shown for it too.
  const struct {
    const char* argument;
    const char* shown;
  } rows[] = {{"  +6", "6"}, {"6abc", "6"}, {"\t 4", "4"}, {"abc", "0"}, {"", "0"}, {"+", "0"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.argument);
    const ProgramRun run = RunProgram({input_, output_, row.argument});
    EXPECT_EQ(run.console, Console("Starting at offset " + std::string(row.shown) + "\n" + kParsed));
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST_F(FrontEnd, OffsetsBeyondThirtyTwoBitsSaturate) {
  // An enormous start lists nothing; an enormous end means no end.
  ProgramRun run = RunProgram({input_, output_, "99999999999999999999"});
  EXPECT_EQ(run.console, Console("Starting at offset 2147483647\n" + kParsed));
  EXPECT_EQ(ReadFileBytes(output_), "");
  // 4294967302 is 2^32 + 6, whose low 32 bits alone are 6. An end of 6 would give this same
  // one-line listing, so the console text is what tells saturation from truncation.
  run = RunProgram({input_, output_, "6", "4294967302"});
  EXPECT_EQ(run.console, Console("Starting at offset 6\nEnding at offset 2147483647\n" + kParsed));
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[3]));
  run = RunProgram({input_, output_, "6", "-99999999999"});
  EXPECT_EQ(run.console, Console("Starting at offset 6\nEnding at offset -2147483648\n" + kParsed));
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[3]));
}

TEST_F(FrontEnd, StandardInputAsThePipedImage) {
  if (ProgramIsWindowsBuild()) GTEST_SKIP() << "Windows has no /dev/stdin to name standard input by";
  // A pipe has no size to ask for and cannot be rewound, so the image has to be taken in by
  // reading until end of file.
  const ProgramRun run = RunProgramWithPipedInput({"/dev/stdin", output_}, kWorkedImage);
  EXPECT_EQ(run.console, Console(kParsed));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[0] + kWorkedLines[1] + kWorkedLines[2] + kWorkedLines[3]));
}

TEST_F(FrontEnd, StandardInputRedirectedFromTheImageFile) {
  if (ProgramIsWindowsBuild()) GTEST_SKIP() << "Windows has no /dev/stdin to name standard input by";
  const ProgramRun run = RunProgram({"/dev/stdin", output_, "4"}, input_);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(output_), Listing(kWorkedLines[2] + kWorkedLines[3]));
}

// Runs that are refused must leave an existing output file as it was.
class RefusedRun : public FrontEnd {
 protected:
  void SetUp() override {
    // The base comes first because it sets output_, and kPrevious is ready by then as a member
    // initialised with the object.
    FrontEnd::SetUp();
    WriteFileBytes(output_, kPrevious);
  }
  void ExpectRefused(const ProgramRun& run, const std::string& message) {
    EXPECT_EQ(run.console, Console(message));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(output_), kPrevious);
  }
  const std::string kPrevious = "an earlier listing\n";
};

TEST_F(RefusedRun, NegativeStartOffset) {
  for (const char* start : {"-1", "-2", " -99999999999"}) {
    SCOPED_TRACE(start);
    ExpectRefused(RunProgram({input_, output_, start}), kNegativeStart);
  }
  const std::string fresh = dir_ + "/fresh.asm";
  RunProgram({input_, fresh, "-2"});
  EXPECT_FALSE(FileExists(fresh));
}

TEST_F(RefusedRun, InputAndOutputAreTheSameFile) {
  ASSERT_EQ(symlink(input_.c_str(), (dir_ + "/link.bin").c_str()), 0);
  // A hard link has no target to resolve, so comparing path texts or resolved paths would miss it;
  // the two names share just the file's identity.
  ASSERT_EQ(link(input_.c_str(), (dir_ + "/hard.bin").c_str()), 0);
  for (const std::string& path : {input_, dir_ + "/./in.bin", dir_ + "/link.bin", dir_ + "/hard.bin"}) {
    SCOPED_TRACE(path);
    const ProgramRun run = RunProgram({input_, path});
    EXPECT_EQ(run.console, Console(kSameFile));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(input_), kWorkedImage);
  }
  // Named through the link as input, too.
  EXPECT_EQ(RunProgram({dir_ + "/link.bin", input_}).console, Console(kSameFile));
  EXPECT_EQ(ReadFileBytes(input_), kWorkedImage);
}

TEST_F(RefusedRun, InputOfTwoGibibytesOrMore) {
  const std::string sparse = dir_ + "/sparse.bin";
  WriteFileBytes(sparse, "");
  // Extending a file by truncate leaves a hole, so 2^31 bytes take next to no disk space. That is
  // one more than a signed 32-bit number can hold.
  ASSERT_EQ(truncate(sparse.c_str(), 2147483648LL), 0);
  ExpectRefused(RunProgram({sparse, output_}), kTooLarge);
}

TEST_F(RefusedRun, InputWhoseSizeNeedsMoreThanThirtyTwoBits) {
  // 4 GiB and 8 bytes: a size read through 32 bits would look like 8 bytes.
  const std::string sparse = dir_ + "/sparse.bin";
  WriteFileBytes(sparse, "");
  ASSERT_EQ(truncate(sparse.c_str(), 4294967304LL), 0);
  ExpectRefused(RunProgram({sparse, output_}), kTooLarge);
}

TEST_F(FrontEnd, FailedWriteIsReported) {
  if (ProgramIsWindowsBuild()) GTEST_SKIP() << "/dev/full is a Linux device, and Wine's C runtime does not report a failed write to it";
  // Opening /dev/full succeeds and writing fails for lack of space, so this reaches the write
  // failure and not the open failure.
  const ProgramRun run = RunProgram({input_, "/dev/full"});
  EXPECT_EQ(run.console, Console(kWriteFailed));
  EXPECT_EQ(run.exitCode, 1);
}

}  // namespace

namespace {

TEST_F(FrontEnd, BundledExampleGivesItsListing) {
  const std::string examples = VARODINE_EXAMPLES_DIR;
  const ProgramRun run = RunProgram({examples + "/checksum.bin", output_});
  EXPECT_EQ(run.console, Console(kParsed));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(output_), Listing(ReadFileBytes(examples + "/checksum.asm")));
  // The space reserved ahead of the writes is given back at the end.
  struct stat status {};
  ASSERT_EQ(stat(output_.c_str(), &status), 0);
  // st_blocks counts units of 512 bytes. The 64 KiB on top leaves room for rounding to file system
  // blocks: a file of 1000 bytes may occupy up to 66536.
  EXPECT_LE(static_cast<long long>(status.st_blocks) * 512, static_cast<long long>(status.st_size) + 64 * 1024);
}

}  // namespace

}  // namespace varodine
