#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varodine {

// One fuzzer input taken apart. Its layout:
//   byte 0      flags: bit 0 set takes the start offset as written (cleared
//               to non-negative), clear takes it modulo the image length + 11;
//               bit 1 set takes the end offset as written, clear takes it
//               modulo the image length + 11 (0 then means no end); bits 2
//               to 7 choose the block size of the split listing, 1 + 8 * n;
//   bytes 1-4   start offset, big-endian;
//   bytes 5-8   end offset, big-endian;
//   the rest    the image.
// A shorter input reads as if zeros filled its header, with an empty image.
// The program refuses a negative start before listing anything, so none is
// made here.
struct FuzzCase {
  std::vector<std::uint8_t> image;
  std::int32_t startOffset = 0;
  std::int32_t endOffset = 0;
  std::size_t blockBytes = 1;
};

inline constexpr std::size_t kFuzzHeaderBytes = 9;

FuzzCase ReadFuzzCase(const std::uint8_t* data, std::size_t size);

// The input for `image` listed from `startOffset` to `endOffset` with the
// offsets as written (`startOffset` not negative).
std::vector<std::uint8_t> MakeFuzzInput(const std::vector<std::uint8_t>& image, std::int32_t startOffset,
                                        std::int32_t endOffset);

// Lists the case's image through the program's listing code, with the image
// alone in its storage, inside a larger buffer of other bytes, followed by
// zeros, and split into blocks, and checks what holds for every input: the
// rules of CheckListing, that bytes around the image are never read, that
// bytes past its end read as zeros, and that a listing written in blocks is
// the listing written at once. Returns "" or the first fault found.
std::string CheckFuzzCase(const FuzzCase& fuzzCase);

}  // namespace varodine
