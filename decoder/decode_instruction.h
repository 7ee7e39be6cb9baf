#pragma once

#include <cstdint>
#include <string>

#include "text/image.h"

// Decodes the instruction at `cursor` into `instructionText` (emptied first):
// the instruction's text and its offset trailer, or the invalid-word line.
// Moves the cursor past the instruction, forward by an even count of 2 to 10.
// Reusing one `instructionText` for many calls keeps decoding free of heap
// allocation.
void DecodeInstruction(const Image& image, std::int32_t& cursor, std::string& instructionText);

// The same appended to `listing` instead of replacing it, so that a listing
// is built in one buffer without copying each line.
void AppendInstruction(const Image& image, std::int32_t& cursor, std::string& listing);

// The same, returning the text of one listing line (without its leading tab).
std::string DecodeInstruction(const Image& image, std::int32_t& cursor);
