#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/image.h"

namespace varodine {

// Checks a listing of `image` from `startOffset` to `endOffset` against the
// rules that hold for every input, whatever its bytes:
// - each line is a tab, the text of one instruction and the trailer of its own
//   offset, or a tab and the invalid-word line of the word at that offset;
// - the first line is at the start offset, and every further line lies an
//   even step of 2 to 10 bytes behind the one before it, namely where the
//   decoder leaves the cursor after that line;
// - every line begins inside the image, and the listing stops after the first
//   line whose advance reaches the end of the image, or the end offset when
//   that is greater than 0; nothing at all is listed from a start at or
//   beyond the end of the image.
// Returns the empty string when the listing keeps them all, and otherwise a
// description of the first rule it breaks.
std::string CheckListing(const Image& image, std::int32_t startOffset, std::int32_t endOffset,
                         std::string_view listing);

}  // namespace varodine
