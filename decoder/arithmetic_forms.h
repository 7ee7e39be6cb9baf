#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/image.h"
#include "text/text_buffer.h"

namespace varodine {

// The seven shapes of the texts of lines 8, 9, B, C and D. Rx is the register
// of word bits 11-9, Ry that of bits 2-0, and the effective address is that of
// the second byte. Each returns 0, or OperandFailed once an operand renderer
// has replaced the text with the invalid-word line.

// mnemonic, size suffix, source, ",d", Rx.
int AppendToData(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text);

// mnemonic, size suffix, "d", Rx, ",", destination.
int AppendFromData(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text);

// mnemonic, ".w " for an even first byte or ".l " for an odd one, source, ",a", Rx.
int AppendToAddress(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text);

// mnemonic (which ends in ".w "), word source, ",d", Rx.
int AppendWordMulDiv(const Image& image, std::int32_t& cursor, std::string_view mnemonic, TextBuffer& text);

// Where the suffix of a RegisterPair text comes from: sbcd and abcd carry
// ".b " in the mnemonic, subx and addx take the size field's.
enum PairSuffix { kSuffixInMnemonic, kSuffixFromSizeField };

// mnemonic, suffix, then by word bit 3 "d", Ry, ",d", Rx or "-(a", Ry, "),-(a", Rx, ")".
int AppendRegisterPair(const Image& image, std::int32_t& cursor, std::string_view mnemonic, PairSuffix suffix,
                       TextBuffer& text);

// "cmpm", size suffix, "(a", Ry, ")+,(a", Rx, ")+".
int AppendMemoryCompare(const Image& image, std::int32_t& cursor, TextBuffer& text);

// "exg.l " and the register pair that the opmode of word bits 7-3 names.
int AppendExchange(const Image& image, std::int32_t cursor, TextBuffer& text);

}  // namespace varodine
