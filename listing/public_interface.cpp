// The stream form of the listing that other programs call through
// <varodine/varodine.h>; DecodeInstruction and ListImage are the decoder's
// and the listing loop's own.
#include "varodine/varodine.h"

#include "listing/listing.h"

namespace varodine {

// On the caller's thread alone: a library call starts no threads of its own.
bool WriteListing(Image image, std::int32_t startOffset, std::int32_t endOffset, std::ostream& out) {
  ListImageInParallel(image, startOffset, endOffset, 0, kListingChunkBytes, [&out](std::string_view block) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return static_cast<bool>(out);
  });
  return static_cast<bool>(out);
}

}  // namespace varodine
