// The calls that other programs make through <varodine/varodine.h>, each a
// thin layer over the decoder and the listing loop that the program uses.
#include "varodine/varodine.h"

#include "decoder/decode_instruction.h"
#include "decoder/listing.h"

namespace varodine {

void DecodeInstruction(Image image, std::int32_t& cursor, std::string& text) {
  ::DecodeInstruction(image, cursor, text);
}

std::string DecodeInstruction(Image image, std::int32_t& cursor) { return ::DecodeInstruction(image, cursor); }

std::string ListImage(Image image, std::int32_t startOffset, std::int32_t endOffset) {
  return ::ListImage(image, startOffset, endOffset);
}

// On the caller's thread alone: a library call starts no threads of its own.
bool WriteListing(Image image, std::int32_t startOffset, std::int32_t endOffset, std::ostream& out) {
  ListImageInParallel(image, startOffset, endOffset, 1, kListingChunkBytes, [&out](std::string_view block) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return static_cast<bool>(out);
  });
  return static_cast<bool>(out);
}

}  // namespace varodine
