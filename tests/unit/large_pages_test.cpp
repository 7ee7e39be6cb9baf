#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "listing/large_pages.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace varodine {

namespace {

bool AllZero(const char* memory, std::size_t bytes) {
  return std::all_of(memory, memory + bytes, [](char byte) { return byte == 0; });
}

// Mapped where the system has large pages: zeroed, writable to its last
// byte, at a boundary of a large page; nothing for no bytes.
TEST(LargePages, MapZeroedMemoryAtALargePageBoundary) {
  EXPECT_EQ(MapLargePages(0), nullptr);
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, kLargePageBytes, 2 * kLargePageBytes + 3}) {
    auto* memory = static_cast<char*>(MapLargePages(bytes));
#ifdef __linux__
    ASSERT_NE(memory, nullptr) << bytes;
#else
    if (memory == nullptr) continue;
#endif
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kLargePageBytes, 0u) << bytes;
    EXPECT_TRUE(AllZero(memory, bytes)) << bytes;
    std::fill(memory, memory + bytes, 'x');
    EXPECT_EQ(memory[bytes - 1], 'x');
    UnmapLargePages(memory, bytes);
  }
}

#ifdef __linux__
// Freed, the memory leaves nothing mapped behind it, whatever its size: no
// page of it, nor the page after it, which was mapped with it to find the
// large page's boundary (mincore fails on every page that is not mapped).
TEST(LargePages, UnmappingGivesBackEveryPage) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (const std::size_t bytes : {std::size_t{1}, page + 1, kLargePageBytes, kLargePageBytes + 100}) {
    void* memory = MapLargePages(bytes);
    ASSERT_NE(memory, nullptr) << bytes;
    UnmapLargePages(memory, bytes);
    const std::size_t spanned = (bytes + page - 1) / page * page + page;
    unsigned char resident = 0;
    std::size_t stillMapped = 0;
    for (std::size_t at = 0; at < spanned; at += page) {
      errno = 0;
      if (mincore(static_cast<char*>(memory) + at, page, &resident) == 0 || errno != ENOMEM) ++stillMapped;
    }
    EXPECT_EQ(stillMapped, 0u) << bytes;
  }
}
#endif

// A buffer holds what is written to it, and so does the one it is moved
// to, on large pages or on the heap.
TEST(LargePages, BufferKeepsItsBytesWhenMoved) {
  constexpr std::size_t kBytes = kLargePageBytes + 100;
  LargePageBuffer buffer(kBytes);
  ASSERT_NE(buffer.data(), nullptr);
  std::fill(buffer.data(), buffer.data() + kBytes, 'a');
  buffer.data()[kBytes - 1] = 'z';
  LargePageBuffer moved(std::move(buffer));
  EXPECT_EQ(buffer.data(), nullptr);
  ASSERT_NE(moved.data(), nullptr);
  EXPECT_EQ(moved.data()[0], 'a');
  EXPECT_EQ(moved.data()[kBytes - 1], 'z');
  LargePageBuffer other(16);
  other = std::move(moved);
  EXPECT_EQ(other.data()[kBytes - 1], 'z');
}

// Advising memory changes none of its bytes, whatever its place and size
// (less than a large page, not at a boundary of one, none at all), and a
// list reserved on large pages has its room and keeps what is put in it.
TEST(LargePages, AdvisedMemoryKeepsItsBytes) {
  AdviseLargePages(nullptr, 0);
  AdviseLargePages(nullptr, 4 * kLargePageBytes);
  std::vector<std::uint8_t> bytes(3 * kLargePageBytes + 5, 0x5A);
  for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{4095}}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{100}, kLargePageBytes, 2 * kLargePageBytes + 3}) {
      AdviseLargePages(bytes.data() + at, count);
    }
  }
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0x5A; }));

  std::vector<std::uint32_t> items;
  ReserveOnLargePages(items, kLargePageBytes);
  EXPECT_GE(items.capacity(), kLargePageBytes);
  for (std::uint32_t k = 0; k < kLargePageBytes; ++k) items.push_back(k * 3);
  EXPECT_EQ(items[kLargePageBytes - 1], (kLargePageBytes - 1) * 3);
  EXPECT_TRUE(std::all_of(items.begin(), items.end(), [k = 0u](std::uint32_t item) mutable { return item == 3 * k++; }));
}

}  // namespace

}  // namespace varodine
