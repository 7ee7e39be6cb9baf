/*
 * These tests drive the loading, output file and offset conversion functions through real files
 * and a failing stream, and compare what comes back with what is on the disk. The output tests
 * follow one OutputFile from open to close: opening creates a missing file but leaves an existing
 * one as it was, truncation is a step of its own before the first write, and the end is either an
 * abandon or a close. The struct itself carries the state between the calls, and the tests read it
 * next to the file's real size.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/offset_argument.h"

namespace varodine {

namespace {

// A stream that yields `good` bytes and then fails, as a disk error would.
struct FailingSource {
  std::size_t good;
};

// The read callback of the cookie stream. A return of 0 would mean end of file, so the failure has
// to be -1; with 3000 good bytes the reader gets them in one or more pieces and only then meets
// the error.
ssize_t ReadThenFail(void* cookie, char* buffer, std::size_t size) {
  auto* source = static_cast<FailingSource*>(cookie);
  if (source->good == 0) return -1;
  const std::size_t got = size < source->good ? size : source->good;
  for (std::size_t i = 0; i < got; ++i) buffer[i] = 0x4E;
  source->good -= got;
  return static_cast<ssize_t>(got);
}

TEST(LoadImage, ReadErrorIsReportedNotListed) {
  FailingSource source{3000};
  cookie_io_functions_t functions{};
  functions.read = ReadThenFail;
  std::FILE* stream = fopencookie(&source, "rb", functions);
  ASSERT_NE(stream, nullptr);
  std::vector<std::uint8_t> image;
  EXPECT_EQ(LoadImage(stream, image), LoadStatus::ReadFailed);
  std::fclose(stream);
}

TEST(LoadImage, RegularFileReadWhole) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The string stops at the literal's NUL and holds four bytes. The fifth byte written below is
  // the terminator that data() has behind them.
  const std::string bytes = "\x4E\x71\x4E\x75\x00";
  std::fwrite(bytes.data(), 1, 5, file);
  std::fflush(file);
  std::vector<std::uint8_t> image;
  EXPECT_EQ(LoadImage(file, image), LoadStatus::Loaded);
  EXPECT_EQ(image, (std::vector<std::uint8_t>{0x4E, 0x71, 0x4E, 0x75, 0x00}));
  std::fclose(file);
}

// A refused run removes the output file only if it created it, and then the
// file itself, also where the output path is a link to a missing file.
TEST(AbandonOutputFile, RemovesOnlyWhatTheRunCreated) {
  std::string pattern = (std::filesystem::temp_directory_path() / "varodine-files-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // The paths are compared as text below, so links in the temporary directory's own path are
  // resolved first.
  const std::filesystem::path dir = std::filesystem::canonical(pattern);
  std::ofstream(dir / "old.asm") << "kept\n";
  std::filesystem::create_symlink(dir / "target.asm", dir / "link.asm");

  OutputFile existing = OpenOutputFile((dir / "old.asm").c_str());
  ASSERT_NE(existing.stream, nullptr);
  EXPECT_EQ(existing.createdPath, "");
  AbandonOutputFile(existing);
  // Five bytes left show both that the open did not truncate and that the abandon did not remove.
  EXPECT_EQ(std::filesystem::file_size(dir / "old.asm"), 5u);

  OutputFile fresh = OpenOutputFile((dir / "new.asm").c_str());
  ASSERT_NE(fresh.stream, nullptr);
  EXPECT_EQ(fresh.createdPath, (dir / "new.asm").string());
  AbandonOutputFile(fresh);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.asm"));

  OutputFile linked = OpenOutputFile((dir / "link.asm").c_str());
  ASSERT_NE(linked.stream, nullptr);
  EXPECT_EQ(linked.createdPath, (dir / "target.asm").string());
  AbandonOutputFile(linked);
  EXPECT_FALSE(std::filesystem::exists(dir / "target.asm"));
  // is_symlink looks at the link itself, which now leads nowhere again; exists would follow it.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.asm"));

  std::filesystem::remove_all(dir);
}

// The output's space on the disk is reserved ahead of the writes, beyond
// the file's end, so that its size is always what was written; the close
// gives back what the listing did not use.
TEST(WriteOutputBlock, ReservesAheadBeyondTheEndAndTheCloseGivesTheRestBack) {
  std::string pattern = (std::filesystem::temp_directory_path() / "varodine-files-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path path = std::filesystem::path(pattern) / "out.asm";
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::string block(10 * kMiB, ' ');
  for (std::size_t i = 0; i < block.size(); i += 40) block[i] = '\n';

  OutputFile output = OpenOutputFile(path.c_str());
  ASSERT_NE(output.stream, nullptr);
  ASSERT_TRUE(TruncateOutputFile(output));
  for (std::size_t k = 1; k <= 3; ++k) {
    ASSERT_TRUE(WriteOutputBlock(output, block));
    EXPECT_EQ(output.written, k * block.size());
    // Holds without a flush by the test, and shows that reserved space does not count in the size.
    EXPECT_EQ(std::filesystem::file_size(path), k * block.size());
    if (output.reserving) {
      EXPECT_GE(output.reserved, output.written);
    }
  }
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // Reserved 16 MiB at a time, where the file system can (ext4, tmpfs).
  if (output.reserving) {
    // st_blocks counts units of 512 bytes. Writing 30 MiB in steps of 16 MiB takes two
    // reservations, hence 32 MiB.
    EXPECT_GE(static_cast<std::uint64_t>(status.st_blocks) * 512, 32 * kMiB);
  }
  ASSERT_TRUE(CloseOutputFile(output));
  EXPECT_EQ(output.stream, nullptr);
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), 30 * kMiB);
  // The 64 KiB are slack for the file system's own rounding; unreturned space would be 2 MiB and
  // fail.
  EXPECT_LE(static_cast<std::uint64_t>(status.st_blocks) * 512, 30 * kMiB + 64 * 1024);
  std::ifstream written(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(written), {}};
  EXPECT_TRUE(bytes == block + block + block);
  std::filesystem::remove_all(pattern);
}

// Leading white space and one sign are taken, then digits up to the first other character; without
// digits the result is 0. Leading zeros do not count towards the overflow, so 24 digits can still
// give 12.
TEST(ConvertOffset, DecimalTextWithSaturation) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    const char* text;
    std::int32_t value;
  } rows[] = {{"0", 0}, {"42", 42}, {"  +42x", 42}, {"\n-17", -17}, {"x1", 0}, {"", 0}, {"-", 0}, {"+-1", 0},
              {"2147483647", kMax}, {"2147483648", kMax}, {"-2147483648", kMin}, {"-2147483649", kMin},
              {"000000000000000000000012", 12}, {"123456789012345678901234567890", kMax}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ConvertOffset(row.text), row.value);
  }
}

}  // namespace

}  // namespace varodine
