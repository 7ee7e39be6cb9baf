#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/image.h"

// Appends listing lines, each a tab and the decoded instruction's text, from
// `cursor` on until the listing ends or `listing` holds at least `blockBytes`
// bytes. The listing ends when the cursor reaches the end of the image, or
// when a line has taken it to `endOffset` or past it (an `endOffset` of 0 or
// less means no end). Returns true while lines remain, so that a caller can
// write each block and call again with the same cursor.
bool AppendListingBlock(const Image& image, std::int32_t& cursor, std::int32_t endOffset, std::string& listing,
                        std::size_t blockBytes);

// The whole listing of the image from `startOffset` to `endOffset`, exactly
// the bytes that the program writes (before any text-mode line-end
// translation).
std::string ListImage(const Image& image, std::int32_t startOffset, std::int32_t endOffset);
