// The calls that other programs make through <varodine/varodine.h>, each a
// thin layer over the decoder and the listing loop that the program uses.
#include "varodine/varodine.h"

#include "decoder/decode_instruction.h"
#include "decoder/listing.h"

namespace {

// Written in blocks of about this size, as the program writes its file.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

namespace varodine {

void DecodeInstruction(Image image, std::int32_t& cursor, std::string& text) {
  ::DecodeInstruction(image, cursor, text);
}

std::string DecodeInstruction(Image image, std::int32_t& cursor) { return ::DecodeInstruction(image, cursor); }

std::string ListImage(Image image, std::int32_t startOffset, std::int32_t endOffset) {
  return ::ListImage(image, startOffset, endOffset);
}

bool WriteListing(Image image, std::int32_t startOffset, std::int32_t endOffset, std::ostream& out) {
  std::string block;
  block.reserve(kBlockBytes + 256);
  std::int32_t cursor = startOffset;
  bool more = true;
  while (more && out) {
    block.clear();
    more = AppendListingBlock(image, cursor, endOffset, block, kBlockBytes);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return static_cast<bool>(out);
}

}  // namespace varodine
