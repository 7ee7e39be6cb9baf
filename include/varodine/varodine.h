#pragma once

// varodine: raw Motorola 68000 machine code to an assembly listing.
//
// Link the library (CMake: find_package(varodine) and the target
// varodine::varodine; pkg-config: varodine) and compile as C++20.
//
// Every call reads only the image it is given and keeps its working state per
// thread, so threads may decode different images (or the same one) at once.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "varodine/code_map.h"
#include "varodine/instruction.h"
#include "varodine/source.h"

namespace varodine {

// A code image owned by the caller: raw big-endian 68000 code in file order,
// offsets counted from its first byte. Bytes outside it read as zero, so an
// instruction whose extension words run past the end is decoded as if zeros
// followed, and no offset ever reads outside the caller's storage.
using Image = std::span<const std::uint8_t>;

// Decodes the instruction at `cursor` into `text` (emptied first): the
// instruction, a tab, "; offset $" and the cursor as eight hexadecimal digits,
// then "\n". A word that is no instruction gives
// "dc.w $XXXX\t; Invalid Opcode\t; offset $XXXXXXXX\n". Moves the cursor past
// the instruction, forward by an even count of 2 to 10 (never past the largest
// 32-bit offset). A listing line is a tab followed by this text. Reusing one
// `text` for many calls keeps decoding free of heap allocation.
void DecodeInstruction(Image image, std::int32_t& cursor, std::string& text);
std::string DecodeInstruction(Image image, std::int32_t& cursor);

// The listing of the image from `startOffset` on, byte for byte what the
// program writes to its output file, with "\n" line ends. Lines follow one
// another until the end of the image, or until a line has taken the cursor to
// `endOffset` or past it; an `endOffset` of 0 or less means no end. A start at
// or past the end of the image gives an empty listing.
std::string ListImage(Image image, std::int32_t startOffset, std::int32_t endOffset = 0);

// The same listing written to `out` in blocks of about a mebibyte, as the
// program writes it. A file stream opened as text (the default) gets the
// platform's line ends, as the program's file does: carriage return and line
// feed on Windows. Returns false when the stream has failed.
bool WriteListing(Image image, std::int32_t startOffset, std::int32_t endOffset, std::ostream& out);

}  // namespace varodine
