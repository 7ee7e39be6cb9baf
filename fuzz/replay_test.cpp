// Every seed and every past finding of the fuzzer, replayed through the same
// checks in every build the tests run in, with or without the fuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_case.h"

namespace varodine {

namespace {

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void ExpectEveryInputKeepsTheRules(const std::vector<std::filesystem::path>& files) {
  for (const auto& path : files) {
    const std::vector<std::uint8_t> input = ReadBytes(path);
    EXPECT_EQ(CheckFuzzCase(ReadFuzzCase(input.data(), input.size())), "") << path;
  }
}

TEST(FuzzReplay, SeedCorpus) {
  const std::vector<std::filesystem::path> files = FilesIn(VARODINE_FUZZ_DIR "/corpus");
  EXPECT_GE(files.size(), 400u);
  ExpectEveryInputKeepsTheRules(files);
}

// Every input that the fuzzer ever found a fault with, kept in regressions/.
TEST(FuzzReplay, PastFindings) {
  const std::vector<std::filesystem::path> files = FilesIn(VARODINE_FUZZ_DIR "/regressions");
  if (files.empty()) GTEST_SKIP() << "no finding kept yet";
  ExpectEveryInputKeepsTheRules(files);
}

}  // namespace

}  // namespace varodine
