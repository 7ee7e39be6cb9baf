#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/hex_text.h"
#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// "\t; offset $" and the cursor as eight hexadecimal digits, then "\n".
std::string OffsetTrailer(std::int32_t cursor);
// Its shape: every line ends with it, so it is written whole and its digits
// in place.
inline constexpr std::string_view kOffsetTrailer = "\t; offset $00000000\n";
inline constexpr std::size_t kOffsetDigits = kOffsetTrailer.find('0');
// Writes the rest of the offset trailer at `out`, where its characters before
// the digits are already: the eight digits of the cursor and the "\n".
// Returns the trailer's end.
inline char* WriteOffsetTrailerDigits(char* out, std::uint64_t cursorDigits) {
  if constexpr (std::endian::native == std::endian::big) {
    cursorDigits = std::uint64_t{ByteSwapped(static_cast<std::uint32_t>(cursorDigits))} << 32 |
                   ByteSwapped(static_cast<std::uint32_t>(cursorDigits >> 32));
  }
  std::memcpy(out + kOffsetDigits, &cursorDigits, sizeof cursorDigits);
  out[kOffsetTrailer.size() - 1] = '\n';
  return out + kOffsetTrailer.size();
}
// The same from the second of two numbers' digits, and the tab that begins
// the next line behind the "\n", with one store of sixteen bytes where the
// processor has them: the six bytes behind the tab are overwritten later, so
// they must be room. Returns the trailer's end, where the tab is.
inline char* WriteOffsetTrailerDigitsAndTab(char* out, DigitsOfTwo digits) {
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i rest = _mm_unpackhi_epi64(digits, _mm_set_epi64x('\n' | '\t' << 8, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kOffsetDigits), rest);
  return out + kOffsetTrailer.size();
#else
  char* end = WriteOffsetTrailerDigits(out, SecondDigits(digits));
  *end = '\t';
  return end;
#endif
}
// Writes the offset trailer of the line at `cursor` at `out` from the eight
// digits of the cursor; returns its end.
inline char* WriteOffsetTrailer(char* out, std::uint64_t cursorDigits) {
  std::memcpy(out, kOffsetTrailer.data(), kOffsetDigits);
  return WriteOffsetTrailerDigits(out, cursorDigits);
}
inline void AppendOffsetTrailer(TextBuffer& text, std::int32_t cursor) {
  WriteOffsetTrailer(text.Extend(kOffsetTrailer.size()), HexDigitsOf(static_cast<std::uint32_t>(cursor)));
}

// "dc.w $XXXX\t; Invalid Opcode" and the offset trailer: the whole line that
// stands for a word that cannot be decoded.
std::string InvalidWordLine(const Image& image, std::int32_t cursor);
void AppendInvalidWordLine(TextBuffer& text, const Image& image, std::int32_t cursor);

// Pieces 1 to 4 of the invalid-word line, without the trailer.
void AppendInvalidWord(TextBuffer& text, const Image& image, std::int32_t cursor);

}  // namespace varodine
