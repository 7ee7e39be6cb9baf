#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "decoder/large_pages.h"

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

}  // namespace

}  // namespace varodine
