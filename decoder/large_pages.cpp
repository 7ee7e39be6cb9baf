/*
 * Provides buffers aligned to large pages where the system grants them, and plain heap memory
 * otherwise. A nonzero mappedBytes_ marks a mapping; with zero, heap_ owns whatever data_ points
 * to.
 */
#include "decoder/large_pages.h"

#include <cstdint>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace varodine {

void* MapLargePages(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Keeps the enlarged size from wrapping around; zero is refused because a mapping of zero bytes
  // would not be recognised in Free.
  if (bytes == 0 || bytes > SIZE_MAX - kLargePageBytes) return nullptr;
  // A large page more than asked for, so that the memory can begin at a
  // boundary of one; the rest is given back.
  void* mapped = mmap(nullptr, bytes + kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t end = begin + bytes + kLargePageBytes;
  // Rounds up, which needs a power of two: with pages of 0x200000, a begin of 0x500000 gives
  // 0x600000.
  const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  if (first > begin) munmap(mapped, first - begin);
  if (end > first + bytes) munmap(reinterpret_cast<void*>(first + bytes), end - (first + bytes));
  // Only advice: the memory is usable if it is declined.
  static_cast<void>(madvise(reinterpret_cast<void*>(first), bytes, MADV_HUGEPAGE));
  return reinterpret_cast<void*>(first);
#else
  static_cast<void>(bytes);
  return nullptr;
#endif
}

void UnmapLargePages(void* memory, std::size_t bytes) {
#ifdef __linux__
  if (memory != nullptr) munmap(memory, bytes);
#else
  static_cast<void>(memory);
  static_cast<void>(bytes);
#endif
}

LargePageBuffer::LargePageBuffer(std::size_t bytes) {
  data_ = static_cast<char*>(MapLargePages(bytes));
  if (data_ != nullptr) {
    mappedBytes_ = bytes;
    return;
  }
  // Left uninitialised, unlike a fresh anonymous mapping, so callers cannot count on zeros.
  heap_ = std::make_unique_for_overwrite<char[]>(bytes);
  data_ = heap_.get();
}

LargePageBuffer::~LargePageBuffer() { Free(); }

LargePageBuffer::LargePageBuffer(LargePageBuffer&& other) noexcept { *this = std::move(other); }

LargePageBuffer& LargePageBuffer::operator=(LargePageBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    // Emptying the source keeps its destructor from unmapping this memory; a heap block keeps its
    // address when heap_ moves, so data_ stays valid.
    data_ = std::exchange(other.data_, nullptr);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    heap_ = std::move(other.heap_);
  }
  return *this;
}

void LargePageBuffer::Free() {
  if (mappedBytes_ != 0) UnmapLargePages(data_, mappedBytes_);
  heap_.reset();
  data_ = nullptr;
  mappedBytes_ = 0;
}

}  // namespace varodine
