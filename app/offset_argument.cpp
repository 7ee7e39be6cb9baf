/*
 * Turns a decimal argument into a 32-bit offset by summing its digits in 64 bits and clamping at
 * the end.
 */
#include "app/offset_argument.h"

#include <cctype>
#include <limits>

namespace varodine {

std::int32_t ConvertOffset(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';

  // Accumulate the magnitude, stopping once it is past every 32-bit value.
  constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    // Further digits are skipped once past 2,147,483,648, so the magnitude stays below
    // 21,474,836,490 however long the text. That bound itself is still exact, which "-2147483648"
    // needs.
    if (magnitude <= kBeyond) magnitude = magnitude * 10 + (*text - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace varodine
