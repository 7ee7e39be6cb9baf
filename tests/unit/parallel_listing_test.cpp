#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "listing/listing.h"

namespace varodine {

namespace {

std::vector<std::uint8_t> ReadImage(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

std::vector<std::uint8_t> Repeated(std::vector<std::uint8_t> words, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), words.begin(), words.end());
  return bytes;
}

std::vector<std::uint8_t> Joined(std::vector<std::vector<std::uint8_t>> pieces) {
  std::vector<std::uint8_t> bytes;
  for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

struct NamedImage {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Every test image, and images made to defeat a listing that starts at a
// guessed boundary.
std::vector<NamedImage> TestImages() {
  const std::vector<std::uint8_t> families = ReadImage(std::string(VARODINE_TEST_DATA_DIR) + "/all_families.bin");
  const std::vector<std::uint8_t> checksum = ReadImage(std::string(VARODINE_TEST_DATA_DIR) + "/../../examples/checksum.bin");
  // addi.b #$06,d0 read at either word of "06 00 06 00": every word starts a
  // four-byte instruction, so a listing begun two bytes off never falls in
  // step.
  const std::vector<std::uint8_t> fourByteRun = Repeated({0x06, 0x00}, 6000);
  // move.l $XXXXXXXX.l,$XXXXXXXX.l: ten-byte instructions whose extension
  // words are instructions of their own at every other boundary.
  const std::vector<std::uint8_t> longMoves = Repeated({0x23, 0xF9, 0x23, 0xF9, 0x23, 0xF9, 0x23, 0xF9, 0x23, 0xF9}, 1500);
  return {
      {"all_families", families},
      {"checksum", checksum},
      {"all_families_repeated", Repeated(families, 40)},
      {"random_even", RandomBytes(20000, 1)},
      {"random_odd_length", RandomBytes(20001, 2)},
      {"random_large", RandomBytes(300000, 3)},
      {"four_byte_run", fourByteRun},
      {"four_byte_run_off_by_two", Joined({{0x4E, 0x71}, fourByteRun})},
      // Off step for a long stretch, then in step: the two meet only after
      // more boundaries than a chunk records.
      {"four_byte_run_then_code", Joined({{0x4E, 0x71}, Repeated({0x06, 0x00}, 700), Repeated(families, 20)})},
      {"random_and_four_byte_runs",
       Joined({RandomBytes(3001, 4), fourByteRun, RandomBytes(5000, 5), {0x4E, 0x71}, fourByteRun})},
      {"long_moves", longMoves},
      {"long_moves_off_by_two", Joined({{0x4E, 0x71}, longMoves})},
      {"invalid_words", Repeated({0xFF, 0xFF}, 5000)},
      {"zeros", std::vector<std::uint8_t>(10000, 0)},
      {"empty", {}},
      {"one_byte", {0x4E}},
  };
}

std::string ListInParallel(const Image& image, std::int32_t start, std::int32_t end, int threads,
                           std::int32_t chunkBytes) {
  std::string listing;
  std::atomic<int> inSink{0};
  const bool passed = ListImageInParallel(image, start, end, threads, chunkBytes, [&](std::string_view block) {
    // One block at a time, from whichever listing thread made it.
    EXPECT_EQ(inSink.fetch_add(1), 0);
    EXPECT_FALSE(block.empty());
    // Only the last block may end between two multiples of the alignment.
    EXPECT_EQ(listing.size() % kWriteAlignment, 0u) << "a block before the last ended at " << listing.size();
    listing += block;
    std::this_thread::yield();
    inSink.fetch_sub(1);
    return true;
  });
  EXPECT_TRUE(passed);
  return listing;
}

struct Split {
  int threads;
  std::int32_t chunkBytes;
};

TEST(ParallelListing, EqualsTheSequentialListingOnEveryTestImage) {
  const Split splits[] = {{0, 64}, {1, 64}, {1, 16}, {2, 16}, {2, 100}, {3, 64}, {4, 1000}, {8, 4096}, {4, kListingChunkBytes}};
  for (const NamedImage& test : TestImages()) {
    const Image image(test.bytes);
    const auto size = static_cast<std::int32_t>(test.bytes.size());
    const std::pair<std::int32_t, std::int32_t> ranges[] = {
        {0, -1}, {1, 0}, {2, -1}, {3, size / 2}, {size / 3, size - 7}, {0, 40}, {10, 5}, {size - 1, -1}, {size, -1}};
    for (const auto& [start, end] : ranges) {
      if (start < 0) continue;
      const std::string expected = ListImage(image, start, end);
      for (const Split& split : splits) {
        EXPECT_EQ(ListInParallel(image, start, end, split.threads, split.chunkBytes), expected)
            << test.name << " from " << start << " to " << end << " with " << split.threads << " threads, chunks of "
            << split.chunkBytes;
      }
    }
  }
}

#ifdef __linux__
// Where the process may use two processors the helper is first placed on
// the one that the caller is not on: the listing is the same, and the
// caller's own processors are left as they were.
TEST(ParallelListing, OnTwoProcessorsLeavesTheCallersProcessorsAlone) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int processor = 0; processor < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++processor) {
    if (CPU_ISSET(processor, &allowed)) CPU_SET(processor, &two);
  }
  if (CPU_COUNT(&two) < 2) GTEST_SKIP() << "one processor only";
  const std::vector<std::uint8_t> bytes = RandomBytes(300000, 7);
  const Image image(bytes);
  const std::string expected = ListImage(image, 0, -1);
  // On a thread of its own, so that the test's other threads keep theirs.
  std::thread confined([&] {
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    for (const int threads : {1, 3}) {
      EXPECT_EQ(ListInParallel(image, 0, -1, threads, 4096), expected) << threads << " threads";
      cpu_set_t after;
      ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
      EXPECT_TRUE(CPU_EQUAL(&after, &two)) << threads << " threads";
    }
  });
  confined.join();
}
#endif

TEST(ParallelListing, StopsWhenTheSinkFails) {
  const std::vector<std::uint8_t> bytes = RandomBytes(200000, 6);
  int blocks = 0;
  const bool passed = ListImageInParallel(Image(bytes), 0, -1, 4, 1000, [&](std::string_view) { return ++blocks < 3; });
  EXPECT_FALSE(passed);
  EXPECT_EQ(blocks, 3);
}

}  // namespace

}  // namespace varodine
