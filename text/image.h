#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace varodine {

// The code image being listed: the input file's bytes in file order. The
// decoder reads it only through ImageByte, so no offset, however far past
// either end, ever leaves the storage that holds it.
using Image = std::span<const std::uint8_t>;

// The byte at `offset`, or 0 for an offset outside the image: bytes past the
// end of the file read as zero, which is what a word at the file's last byte
// or an instruction whose extension words run past the end is listed with.
inline std::uint8_t ImageByte(const Image& image, std::int64_t offset) {
  return static_cast<std::uint64_t>(offset) < image.size() ? image[static_cast<std::size_t>(offset)] : 0;
}

// The `count` bytes (1, 2 or 4) at `offset` as one big-endian number, each byte
// outside the image read as zero: one test of the bounds for all of them.
inline std::uint32_t ImageBytes(const Image& image, std::int64_t offset, int count) {
  std::uint32_t value = 0;
  if (offset >= 0 && static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) <= image.size()) {
    const std::uint8_t* bytes = image.data() + offset;
    for (int k = 0; k < count; ++k) value = value << 8 | bytes[k];
    return value;
  }
  for (int k = 0; k < count; ++k) value = value << 8 | ImageByte(image, offset + k);
  return value;
}

// The four bytes of `value` in the opposite order.
inline constexpr std::uint32_t ByteSwapped(std::uint32_t value) {
  return (value >> 24) | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | (value << 24);
}

// The big-endian word of the two bytes at `bytes`, which the caller knows
// to lie inside the image: one load and a swap.
inline std::uint16_t BigEndianWordAt(const std::uint8_t* bytes) {
  std::uint16_t stored;
  std::memcpy(&stored, bytes, sizeof stored);
  if constexpr (std::endian::native == std::endian::little) stored = static_cast<std::uint16_t>(stored << 8 | stored >> 8);
  return stored;
}

// The big-endian long of the four bytes at `bytes`, likewise.
inline std::uint32_t BigEndianLongAt(const std::uint8_t* bytes) {
  std::uint32_t stored;
  std::memcpy(&stored, bytes, sizeof stored);
  if constexpr (std::endian::native == std::endian::little) stored = ByteSwapped(stored);
  return stored;
}

// A mask of the first `count` (0 to 16) of sixteen bytes in memory order:
// half 0 is the long that memcpy loads from bytes 0 to 7, half 1 the one
// from bytes 8 to 15, whatever the processor's byte order.
inline std::uint64_t FirstBytesMask(std::size_t count, std::size_t half = 0) {
  static constexpr auto kMasks = [] {
    std::array<std::array<std::uint8_t, 16>, 17> masks{};
    for (std::size_t n = 0; n < masks.size(); ++n) {
      for (std::size_t k = 0; k < n; ++k) masks[n][k] = 0xFF;
    }
    return masks;
  }();
  std::uint64_t mask = 0;
  std::memcpy(&mask, kMasks[count].data() + 8 * half, sizeof mask);
  return mask;
}

// Bytes of extension words consumed so far by the instruction being decoded,
// counted from Cursor + 2. Reset to 0 at the start of every instruction. One
// per thread, so that threads may decode different images at once.
extern constinit thread_local std::int32_t ExtensionCount;

// The byte at `k` behind the extension words consumed so far: +2 and +3 are
// the high and low byte of the next extension word.
inline std::uint8_t ExtensionByte(const Image& image, std::int32_t cursor, int k) {
  return ImageByte(image, std::int64_t{cursor} + ExtensionCount + k);
}

}  // namespace varodine
