#include "decoder/listing.h"

#include <limits>

#include "decoder/decode_instruction.h"

namespace {

std::int32_t ImageLength(const Image& image) {
  constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(image.size() < kLargest ? image.size() : kLargest);
}

}  // namespace

bool AppendListingBlock(const Image& image, std::int32_t& cursor, std::int32_t endOffset, std::string& listing,
                        std::size_t blockBytes) {
  const std::int32_t imageLength = ImageLength(image);
  if (cursor >= imageLength) return false;
  // One buffer for the whole block keeps the loop free of allocation.
  thread_local std::string instructionText;
  for (;;) {
    DecodeInstruction(image, cursor, instructionText);
    listing += '\t';
    listing += instructionText;
    if (endOffset > 0 && cursor >= endOffset) return false;
    if (cursor >= imageLength) return false;
    if (listing.size() >= blockBytes) return true;
  }
}

std::string ListImage(const Image& image, std::int32_t startOffset, std::int32_t endOffset) {
  std::string listing;
  std::int32_t cursor = startOffset;
  AppendListingBlock(image, cursor, endOffset, listing, std::numeric_limits<std::size_t>::max());
  return listing;
}
