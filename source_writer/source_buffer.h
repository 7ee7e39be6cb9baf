#pragma once

// The source's text, built in one buffer that is reused for the whole
// image: a writer to a stream hands it on in blocks; SourceText keeps it
// whole. Numbers are appended digit by digit, without formatting calls.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace varodine::source_internal {

class SourceBuffer {
 public:
  // `out` null: the text is kept whole (Take gives it).
  explicit SourceBuffer(std::ostream* out, std::size_t expectedBytes) : out_(out) {
    text_.reserve(out_ != nullptr ? kBlockBytes + kLineRoom : expectedBytes);
  }

  void Char(char c) { text_.push_back(c); }
  void Text(std::string_view text) { text_.append(text); }

  // "$" and `digits` upper-case hexadecimal digits.
  void Hex(std::uint32_t value, int digits) {
    text_.push_back('$');
    HexDigits(value, digits);
  }
  void HexDigits(std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text_.push_back(kDigits[(value >> shift) & 15]);
  }
  // "$" and as few digits as the number needs (one at least).
  void ShortHex(std::uint32_t value) { Hex(value, HexDigitCount(value)); }
  // "-$18", "$12": for the fields that the processor sign-extends.
  void SignedHex(std::int32_t value) {
    if (value < 0) text_.push_back('-');
    ShortHex(value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value));
  }
  void Decimal(std::int64_t value) {
    if (value < 0) {
      text_.push_back('-');
      value = -value;
    }
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) text_.push_back(digits[--count]);
  }
  // A line's end; the block goes to the stream when it is full.
  void EndLine() {
    text_.push_back('\n');
    if (out_ != nullptr && text_.size() >= kBlockBytes) Flush();
  }
  void Flush() {
    if (out_ == nullptr || text_.empty()) return;
    out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  std::string Take() { return std::move(text_); }

  static int HexDigitCount(std::uint32_t value) {
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    return digits;
  }

 private:
  static constexpr std::size_t kBlockBytes = 256 * 1024;
  static constexpr std::size_t kLineRoom = 4096;  // more than any line's length
  std::ostream* out_;
  std::string text_;
};

}  // namespace varodine::source_internal
