#pragma once

#include <cstddef>
#include <memory>

namespace varodine {

// The size of the system's large pages where it has them (2 MiB on Linux).
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// `bytes` of zeroed memory that begins at a boundary of a large page, with a
// hint that the system put it on large pages (it keeps small ones where it
// has no large page to give): one fault and one entry of the processor's
// cache of page addresses for each 2 MiB touched, and a quick free. Null
// where the system has no such hint (not Linux) or the memory cannot be
// mapped. Freed with UnmapLargePages, given the same `bytes`.
void* MapLargePages(std::size_t bytes);
void UnmapLargePages(void* memory, std::size_t bytes);

// A hint that the system put the large pages that lie whole inside the
// memory from `memory` to `memory + bytes` (of the caller's, mapped
// already, not yet touched) on large pages: one fault for each 2 MiB first
// touched there instead of 512. Nothing where the system has no such hint
// or the memory holds no whole large page.
void AdviseLargePages(void* memory, std::size_t bytes);

// `items` with room for `count` (reserve), the room advised onto large
// pages: for the lists of a large image, filled once.
template <class Items>
void ReserveOnLargePages(Items& items, std::size_t count) {
  items.reserve(count);
  AdviseLargePages(items.data(), items.capacity() * sizeof(*items.data()));
}

// A buffer of `bytes` on large pages (MapLargePages), or on the heap where
// there are none; freed when it goes.
class LargePageBuffer {
 public:
  LargePageBuffer() = default;
  explicit LargePageBuffer(std::size_t bytes);
  ~LargePageBuffer();
  LargePageBuffer(LargePageBuffer&& other) noexcept;
  LargePageBuffer& operator=(LargePageBuffer&& other) noexcept;

  char* data() const { return data_; }
  // Whether it lies on the mapping (zeroed when made), not on the heap.
  bool mapped() const { return mappedBytes_ != 0; }

 private:
  void Free();

  char* data_ = nullptr;
  std::size_t mappedBytes_ = 0;  // 0: on the heap, or none
  std::unique_ptr<char[]> heap_;
};

}  // namespace varodine
