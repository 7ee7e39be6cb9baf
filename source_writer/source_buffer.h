#pragma once

// The source's text, built in one buffer that is reused for the whole
// image: a writer to a stream hands it on in blocks; SourceText keeps it
// whole. Numbers are appended digit by digit, without formatting calls.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace varodine::source_internal {

class SourceBuffer {
 public:
  // `out` null: the text is kept whole (Take gives it).
  SourceBuffer(std::ostream* out, std::size_t expectedBytes) : out_(out) {
    text_.resize((out_ != nullptr ? kBlockBytes : std::max(expectedBytes, kLineRoom)) + kLineRoom);
    cursor_ = text_.data();
  }

  // A line has room for kLineRoom characters when it starts: Char and the
  // numbers write without a check, Text (of any length) checks.
  void Char(char c) { *cursor_++ = c; }
  void Text(std::string_view text) {
    const std::size_t size = text.size();
    if (size > Room()) MakeRoom(size);
    const char* from = text.data();
    // Most texts are a few characters: two copies of fixed size that
    // overlap, inside the text, rather than a call.
    if (size >= 8 && size <= 16) {
      std::memcpy(cursor_, from, 8);
      std::memcpy(cursor_ + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
      std::memcpy(cursor_, from, 4);
      std::memcpy(cursor_ + size - 4, from + size - 4, 4);
    } else if (size < 4) {
      for (std::size_t k = 0; k < size; ++k) cursor_[k] = from[k];
    } else {
      std::memcpy(cursor_, from, size);
    }
    cursor_ += size;
  }

  // Room for `bytes` characters written at the cursor it gives; Advance
  // moves past those written.
  char* Reserve(std::size_t bytes) {
    if (bytes > Room()) MakeRoom(bytes);
    return cursor_;
  }
  void Advance(std::size_t bytes) { cursor_ += bytes; }

  // "$" and `digits` upper-case hexadecimal digits.
  void Hex(std::uint32_t value, int digits) {
    *cursor_++ = '$';
    HexDigits(value, digits);
  }
  void HexDigits(std::uint32_t value, int digits) {
    int k = digits;
    for (; k >= 2; k -= 2) {
      std::memcpy(cursor_ + k - 2, &kByteDigits[2 * (value & 0xFF)], 2);
      value >>= 8;
    }
    if (k == 1) cursor_[0] = kByteDigits[2 * (value & 15) + 1];
    cursor_ += digits;
  }
  // Two digits of a byte, from a table of all 256.
  void HexByte(std::uint8_t byte) {
    std::memcpy(cursor_, &kByteDigits[2 * byte], 2);
    cursor_ += 2;
  }
  // "$" and as few digits as the number needs (one at least).
  void ShortHex(std::uint32_t value) { Hex(value, HexDigitCount(value)); }
  // "-$18", "$12": for the fields that the processor sign-extends.
  void SignedHex(std::int32_t value) {
    if (value < 0) *cursor_++ = '-';
    ShortHex(value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value));
  }
  void Decimal(std::int64_t value) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
      *cursor_++ = '-';
      magnitude = 0 - magnitude;
    }
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) *cursor_++ = digits[--count];
  }
  // A line's end: the next line gets its room (the block goes to the
  // stream when it is full).
  void EndLine() {
    *cursor_++ = '\n';
    if (Room() < kLineRoom) MakeRoom(kLineRoom);
  }
  void Flush() {
    if (out_ == nullptr) return;
    out_->write(text_.data(), static_cast<std::streamsize>(cursor_ - text_.data()));
    cursor_ = text_.data();
  }
  std::string Take() {
    text_.resize(static_cast<std::size_t>(cursor_ - text_.data()));
    cursor_ = text_.data();
    return std::move(text_);
  }

  static int HexDigitCount(std::uint32_t value) {
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    return digits;
  }

 private:
  static constexpr std::array<char, 512> kByteDigits = [] {
    std::array<char, 512> digits{};
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
      digits[static_cast<std::size_t>(2 * byte)] = kDigits[byte >> 4];
      digits[static_cast<std::size_t>(2 * byte + 1)] = kDigits[byte & 15];
    }
    return digits;
  }();
  static constexpr std::size_t kBlockBytes = 256 * 1024;
  // More than any line but its Text parts needs.
  static constexpr std::size_t kLineRoom = 1024;

  std::size_t Room() const { return text_.size() - static_cast<std::size_t>(cursor_ - text_.data()); }
  // Room for `bytes` and a line after them: the stream takes the block, or
  // the text grows.
  void MakeRoom(std::size_t bytes) {
    Flush();
    const auto used = static_cast<std::size_t>(cursor_ - text_.data());
    if (text_.size() - used < bytes + kLineRoom) {
      text_.resize(std::max(2 * text_.size(), used + bytes + kLineRoom));
      cursor_ = text_.data() + used;
    }
  }

  std::ostream* out_;
  std::string text_;
  char* cursor_ = nullptr;
};

}  // namespace varodine::source_internal
