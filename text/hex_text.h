#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#if defined(__GNUC__)
#include <immintrin.h>
#endif
#endif

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// The digit table: the source of every hexadecimal digit and every
// one-character number (register numbers, quick constants) in the listing.
inline constexpr char HexDigits[] = "0123456789ABCDEF";

// The two digits of every byte value side by side, made from the digit
// table: those of value v at 2v and 2v + 1. Numbers are most of a listing's
// text, so they are copied a byte's pair at a time.
inline constexpr std::array<char, 512> HexPairs = [] {
  std::array<char, 512> pairs{};
  for (int value = 0; value < 256; ++value) {
    pairs[2 * value] = HexDigits[value >> 4];
    pairs[2 * value + 1] = HexDigits[value & 0xF];
  }
  return pairs;
}();

// Two upper-case hexadecimal digits of the low 8 bits of `value`.
std::string HexByte(int value);
inline void AppendHexByte(TextBuffer& text, int value) { text.append(&HexPairs[2 * (value & 0xFF)], 2); }

// The same two digits written at `out`, which has room for them.
inline void WriteHexByte(char* out, int value) { std::memcpy(out, &HexPairs[2 * (value & 0xFF)], 2); }

// The four digits of a 16-bit value, and the eight of a 32-bit one, most
// significant first.
inline void WriteHexWord(char* out, std::uint32_t value) {
  WriteHexByte(out, static_cast<int>(value >> 8));
  WriteHexByte(out + 2, static_cast<int>(value));
}
inline void WriteHexLong(char* out, std::uint32_t value) {
  WriteHexWord(out, value >> 16);
  WriteHexWord(out + 4, value);
}

// Appends an operand's shape, such as "$0000(a0)", and returns where it begins,
// so that its digits can be written in place: one append for the whole
// operand instead of one for each piece.
inline char* AppendShape(TextBuffer& text, std::string_view shape) {
  char* at = text.Extend(shape.size());
  std::memcpy(at, shape.data(), shape.size());
  return at;
}

// The register digit "0" to "7" of a three-bit field.
inline void AppendRegisterDigit(TextBuffer& text, int value) { text.push_back(HexDigits[value & 7]); }

// Writes "a" or "d", the register of bits 6-4 and "l" or "w" into the index
// shape "d0.w" at `out`, from the high byte of an index extension word.
inline constexpr void WriteIndexRegister(char* out, std::uint8_t indexByte) {
  out[0] = (indexByte & 0x80) ? 'a' : 'd';
  out[1] = HexDigits[(indexByte >> 4) & 7];
  out[3] = (indexByte & 0x08) ? 'l' : 'w';
}
// The whole index shape of every high byte, made by WriteIndexRegister, for
// a copy of four characters without the writer's three choices.
inline constexpr std::array<std::array<char, 4>, 256> IndexRegisterTexts = [] {
  std::array<std::array<char, 4>, 256> texts{};
  for (int byte = 0; byte < 256; ++byte) {
    texts[byte] = {'d', '0', '.', 'w'};
    WriteIndexRegister(texts[byte].data(), static_cast<std::uint8_t>(byte));
  }
  return texts;
}();

// The quick constant of word bits 11-9 (first-byte bits 3-1) of addq, subq
// and the shifts: 1 to 7 as they stand, and 8 for a field of 0.
inline constexpr int QuickNumber(int first) {
  const int field = (first >> 1) & 7;
  return field == 0 ? 8 : field;
}
inline void AppendQuickDigit(TextBuffer& text, int first) { text.push_back(HexDigits[QuickNumber(first)]); }

// Only bit n set, for n from 0 to 7.
inline constexpr int BitMask(int n) { return 1 << n; }

// A program-counter or branch target: the low 16 bits of the target offset as
// four digits, whatever the sign or size of the offset.
void AppendTargetDigits(TextBuffer& text, long long target);
inline void WriteTargetDigits(char* out, long long target) {
  const int low16 = static_cast<int>(target & 0xFFFF);
  WriteHexByte(out, low16 >> 8);
  WriteHexByte(out + 2, low16);
}

// The eight hexadecimal digits of each of two numbers, most significant
// first, each as the eight bytes of a number in the memory order of a
// little-endian processor: each nibble spread to a byte of its own, then
// turned into its digit of HexDigits ("0" to "9", then "A" to "F"). Two at
// once, since the vector unit takes both in the time of one; they are kept
// as they were made (in a vector, the first's in its low half), so that a
// store of the second's can take them from there.
#if defined(__SSE2__) && defined(__x86_64__)
using DigitsOfTwo = __m128i;
// The nibbles of two numbers' bytes, each in a byte of its own, the high
// nibble of each byte first: the first number's in the low half.
inline __m128i NibblesOf(std::uint32_t first, std::uint32_t second) {
  const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(first)),
                                           _mm_cvtsi32_si128(static_cast<int>(second)));
  // Only the low halves matter: the high ones are zeros.
  const __m128i low = _mm_cvtsi64_si128(0x0F0F0F0F0F0F0F0F);
  return _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(bytes, 4), low), _mm_and_si128(bytes, low));
}
inline DigitsOfTwo DigitsOf(std::uint32_t first, std::uint32_t second) {
  const __m128i nibbles = NibblesOf(ByteSwapped(first), ByteSwapped(second));
  const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '9' - 1));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}
inline std::uint64_t FirstDigits(DigitsOfTwo digits) { return static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)); }
inline std::uint64_t SecondDigits(DigitsOfTwo digits) {
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
}
inline std::uint64_t HexDigitsOf(std::uint32_t value) { return FirstDigits(DigitsOf(value, 0)); }
#if defined(__GNUC__)
// Whether the processor has AVX2 and BMI2 (those made since 2013 or so):
// the listing loop has a build of its own for them.
inline bool HasWideVectors() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"); }
// DigitsOf with their byte shuffle: the nibbles put most significant first,
// then looked up in the digit table, one shuffle each. For code built for
// those processors alone.
[[gnu::target("avx2,bmi2")]] inline DigitsOfTwo DigitsOfByShuffle(std::uint32_t first, std::uint32_t second) {
  const __m128i mostFirst = _mm_shuffle_epi8(NibblesOf(first, second), _mm_setr_epi8(6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9));
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(HexDigits)), mostFirst);
}
#endif
#else
struct DigitsOfTwo {
  std::uint64_t first;
  std::uint64_t second;
};
inline std::uint64_t HexDigitsOf(std::uint32_t value) {
  std::uint64_t spread = ByteSwapped(value);
  spread = (spread | spread << 16) & 0x0000FFFF0000FFFFull;
  spread = (spread | spread << 8) & 0x00FF00FF00FF00FFull;
  spread = (spread >> 4 & 0x000F000F000F000Full) | (spread & 0x000F000F000F000Full) << 8;
  const std::uint64_t letters = (spread + 0x0606060606060606ull) >> 4 & 0x0101010101010101ull;
  return spread + 0x3030303030303030ull + letters * ('A' - '9' - 1);
}
inline DigitsOfTwo DigitsOf(std::uint32_t first, std::uint32_t second) { return {HexDigitsOf(first), HexDigitsOf(second)}; }
inline std::uint64_t FirstDigits(DigitsOfTwo digits) { return digits.first; }
inline std::uint64_t SecondDigits(DigitsOfTwo digits) { return digits.second; }
#endif

}  // namespace varodine
