/*
 * Checks a finished listing against the image it was made from and returns an empty string or a
 * description of the first broken rule. CheckListing walks the text line by line with a cursor
 * that starts at the start offset. CheckLine tests each line's shape, decodes the image again at
 * the cursor and hands back the moved cursor, which is the offset the next line must show in its
 * trailer. A wrong advance in one line therefore cannot go unnoticed, and the listing must stop
 * exactly where the cursor reaches an end.
 */
#include "fuzz/listing_invariants.h"

#include <limits>

#include "decoder/decode_instruction.h"
#include "text/line_text.h"

namespace varodine {

namespace {

constexpr std::int32_t kLargestOffset = std::numeric_limits<std::int32_t>::max();
constexpr std::string_view kTrailerStart = "\t; offset $";
constexpr std::string_view kInvalidMark = "\t; Invalid Opcode";

// Clamped so that the length compares with the 32-bit cursor without a narrowing overflow.
std::int32_t ImageLength(const Image& image) {
  return image.size() < static_cast<std::size_t>(kLargestOffset) ? static_cast<std::int32_t>(image.size())
                                                                  : kLargestOffset;
}

std::string Describe(std::size_t lineNumber, std::int32_t offset, std::string_view line, const std::string& what) {
  return "line " + std::to_string(lineNumber) + " (offset " + std::to_string(offset) + ", \"" + std::string(line) +
         "\"): " + what;
}

// The cursor after an instruction at `offset` that advanced by `step`: the
// decoder stops the cursor at the largest offset rather than wrap.
bool IsAllowedAdvance(std::int32_t offset, std::int32_t moved) {
  // Taken in 64 bits, as the difference of two 32-bit offsets could overflow. From offset
  // 2147483640 a cursor stopped at 2147483647 gives the odd step 7, which only the second test
  // lets through.
  const std::int64_t step = std::int64_t{moved} - offset;
  if (step >= 2 && step <= 10 && step % 2 == 0) return true;
  return moved == kLargestOffset && std::int64_t{kLargestOffset} - offset < 10 && step >= 0;
}

// The rules for one line, decoded at `offset`: its shape, and that it is
// what the decoder gives there.
std::string CheckLine(const Image& image, std::int32_t offset, std::string_view line, std::size_t lineNumber,
                      std::int32_t& moved) {
  if (line.empty() || line.front() != '\t') return Describe(lineNumber, offset, line, "does not begin with a tab");
  const std::string trailer = OffsetTrailer(offset);
  // The size test comes first, as the subtraction would wrap on a line shorter than its trailer.
  if (line.size() < 1 + trailer.size() || line.substr(line.size() - trailer.size()) != trailer) {
    return Describe(lineNumber, offset, line, "does not end with the trailer of its own offset");
  }
  const std::string_view body = line.substr(1, line.size() - 1 - trailer.size());
  if (body.find('\n') != std::string_view::npos) return Describe(lineNumber, offset, line, "holds a line end");
  if (body.find(kTrailerStart) != std::string_view::npos) {
    return Describe(lineNumber, offset, line, "holds a second offset trailer");
  }
  if (body.find(kInvalidMark) != std::string_view::npos) {
    std::string invalid = InvalidWordLine(image, offset);
    // The expected line carries the same trailer, which the body has already lost.
    invalid.resize(invalid.size() - trailer.size());
    if (body != invalid) return Describe(lineNumber, offset, line, "is not the invalid-word line of its word");
  }
  if (offset >= ImageLength(image)) return Describe(lineNumber, offset, line, "begins at or beyond the image end");

  moved = offset;
  std::string decoded;
  DecodeInstruction(image, moved, decoded);
  // The decoder's text has no leading tab but does include the trailer and line end, so all the
  // rest is compared.
  if (line.substr(1) != decoded) {
    return Describe(lineNumber, offset, line, "differs from the decoder's text \"" + decoded + "\"");
  }
  if (!IsAllowedAdvance(offset, moved)) {
    return Describe(lineNumber, offset, line, "moves the cursor to " + std::to_string(moved));
  }
  return {};
}

// An end offset of zero or less sets no end.
bool ReachesTheEnd(std::int32_t cursor, std::int32_t imageLength, std::int32_t endOffset) {
  return cursor >= imageLength || (endOffset > 0 && cursor >= endOffset);
}

}  // namespace

std::string CheckListing(const Image& image, std::int32_t startOffset, std::int32_t endOffset,
                         std::string_view listing) {
  const std::int32_t imageLength = ImageLength(image);
  if (startOffset >= imageLength) {
    return listing.empty() ? std::string() : "a start at or beyond the image end listed something";
  }
  if (listing.empty()) return "a start inside the image listed nothing";
  // The search for line ends below relies on this: a failed find plus one would be 0 and send the
  // walk back to the beginning.
  if (listing.back() != '\n') return "the listing does not end with a line end";

  std::int32_t cursor = startOffset;
  std::size_t lineNumber = 0;
  std::size_t lineBegin = 0;
  while (lineBegin < listing.size()) {
    const std::size_t lineEnd = listing.find('\n', lineBegin) + 1;
    const std::string_view line = listing.substr(lineBegin, lineEnd - lineBegin);
    ++lineNumber;
    std::int32_t moved = cursor;
    std::string fault = CheckLine(image, cursor, line, lineNumber, moved);
    if (!fault.empty()) return fault;
    lineBegin = lineEnd;
    const bool last = lineBegin == listing.size();
    // Tested after the line, so a start of 6 with an end of 2 still requires one line.
    if (last != ReachesTheEnd(moved, imageLength, endOffset)) {
      return Describe(lineNumber, cursor, line,
                      last ? "is the last line, yet the cursor " + std::to_string(moved) + " reaches no end"
                           : "reaches the end at cursor " + std::to_string(moved) + ", yet lines follow");
    }
    cursor = moved;
  }
  return {};
}

}  // namespace varodine
