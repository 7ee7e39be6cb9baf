#include "listing/large_pages.h"

#include "text/text_buffer.h"

#include <cstdint>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace varodine {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {

// What a mapping of `bytes` takes: whole pages of the system's, so that the
// end of it that is given back lies at a page boundary (the system gives
// back no part of a page, and would leave it all mapped).
std::size_t MappedLength(std::size_t bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t pageBytes = page > 0 ? static_cast<std::size_t>(page) : 4096;
  return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

}  // namespace
#endif

void* MapLargePages(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePageBytes) return nullptr;
  const std::size_t length = MappedLength(bytes);
  // A large page more than that, so that the memory can begin at a boundary
  // of one; the rest is given back.
  void* mapped = mmap(nullptr, length + kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t end = begin + length + kLargePageBytes;
  const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  if (first > begin) munmap(mapped, first - begin);
  if (end > first + length) munmap(reinterpret_cast<void*>(first + length), end - (first + length));
  static_cast<void>(madvise(reinterpret_cast<void*>(first), length, MADV_HUGEPAGE));
  return reinterpret_cast<void*>(first);
#else
  static_cast<void>(bytes);
  return nullptr;
#endif
}

void AdviseLargePages(void* memory, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto begin = reinterpret_cast<std::uintptr_t>(memory);
  if (memory == nullptr || bytes < kLargePageBytes || begin > UINTPTR_MAX - bytes) return;
  const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kLargePageBytes - 1);
  if (last > first) static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#else
  static_cast<void>(memory);
  static_cast<void>(bytes);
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
  heap_ = UninitializedChars(bytes);
  data_ = heap_.get();
}

LargePageBuffer::~LargePageBuffer() { Free(); }

LargePageBuffer::LargePageBuffer(LargePageBuffer&& other) noexcept { *this = std::move(other); }

LargePageBuffer& LargePageBuffer::operator=(LargePageBuffer&& other) noexcept {
  if (this != &other) {
    Free();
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
