#pragma once

#include <string>

// The digit table: the source of every hexadecimal digit and every
// one-character number (register numbers, quick constants) in the listing.
inline constexpr char HexDigits[] = "0123456789ABCDEF";

// Two upper-case hexadecimal digits of the low 8 bits of `value`.
std::string HexByte(int value);
void AppendHexByte(std::string& text, int value);

// The register digit "0" to "7" of a three-bit field.
inline void AppendRegisterDigit(std::string& text, int value) { text.push_back(HexDigits[value & 7]); }

// Only bit n set, for n from 0 to 7.
inline constexpr int BitMask(int n) { return 1 << n; }

// A program-counter or branch target: the low 16 bits of the target offset as
// four digits, whatever the sign or size of the offset.
void AppendTargetDigits(std::string& text, long long target);
