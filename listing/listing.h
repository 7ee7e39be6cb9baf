#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "listing/word_texts.h"
#include "text/image.h"
#include "varodine/varodine.h"
#include "text/text_buffer.h"

namespace varodine {

// Appends listing lines, each a tab and the decoded instruction's text, from
// `cursor` on until the listing ends or `listing` holds at least `blockBytes`
// bytes. The listing ends when the cursor reaches the end of the image, or
// when a line has taken it to `endOffset` or past it (an `endOffset` of 0 or
// less means no end). Returns true while lines remain, so that a caller can
// write each block and call again with the same cursor.
// With `words`, the lines of the words that it holds are copied from it, by
// the loop built for the processor's best instructions, or (kBaseline) by
// the one for any processor of its kind, which is otherwise run only where
// the others are missing.
enum class LoopInstructions { kBest, kBaseline };
bool AppendListingBlock(const Image& image, std::int32_t& cursor, std::int32_t endOffset, TextBuffer& listing,
                        std::size_t blockBytes, WordTextTable* words = nullptr,
                        LoopInstructions instructions = LoopInstructions::kBest);

// ListImage, the whole listing of the image from `startOffset` to
// `endOffset`, exactly the bytes that the program writes (before any
// text-mode line-end translation), is declared in the public header.

// Takes each block of the listing in order; returns false to stop listing
// (a write that failed).
using ListingSink = std::function<bool(std::string_view block)>;

// The blocks of a listing end at multiples of this many bytes from its
// start, but the last, so that the writes of a file begin and end at such
// offsets (a block may end inside a line). The system's page cache takes
// such a write in large pieces of memory; one that begins or ends inside a
// page costs it a tenth more (measured on Linux with ext4: a whole run is
// 4-5% faster with it, on one processor and on many).
inline constexpr std::size_t kWriteAlignment = std::size_t{64} << 10;

// Input bytes per block that one thread lists at a time.
inline constexpr std::int32_t kListingChunkBytes = 64 * 1024;

// The listing of ListImage, byte for byte, handed to `sink` in blocks, in
// order (each but the last a multiple of kWriteAlignment), one call at a
// time. It and `threads` more threads list chunks of about `chunkBytes`
// input bytes, each thread passing the blocks of the chunks that it listed
// to the sink itself, in turn; with no threads (0) the calling thread lists
// alone. (On Linux, where the process may use two processors, a thread
// begins on the one that the calling thread is not on, and may then run on
// both; the calling thread's are left as they are.)
// Each chunk after the first is listed from a guessed instruction boundary;
// where the true boundaries never meet the guessed ones the chunk is decoded
// again from the true one. Returns false if the sink stopped the listing.
bool ListImageInParallel(const Image& image, std::int32_t startOffset, std::int32_t endOffset, int threads,
                         std::int32_t chunkBytes, const ListingSink& sink);

}  // namespace varodine
