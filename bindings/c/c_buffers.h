#pragma once

// What the C interface's calls share: texts copied into fixed C arrays, and a
// stream that writes into a caller's buffer without passing its end.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <streambuf>
#include <string_view>

#include "varodine/varodine_c.h"

namespace varodine::c_interface {

// Copies `text` into a C buffer of `size` bytes with its NUL, cut short if it
// ever had to be.
template <std::size_t size>
void CopyText(std::string_view text, char (&buffer)[size]) {
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// A stream buffer over the caller's buffer that takes the first `room` bytes
// written and counts all of them.
class CallerBuffer final : public std::streambuf {
 public:
  CallerBuffer(char* buffer, std::size_t room) : buffer_(buffer), room_(room) {}

  std::size_t Written() const { return written_; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const auto bytes = static_cast<std::size_t>(count);
    if (written_ < room_) std::memcpy(buffer_ + written_, data, std::min(bytes, room_ - written_));
    written_ += bytes;
    return count;
  }

  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    const char one = traits_type::to_char_type(byte);
    xsputn(&one, 1);
    return byte;
  }

 private:
  char* buffer_;
  std::size_t room_;
  std::size_t written_ = 0;
};

// Ends a text written through a CallerBuffer the way varodine_listing does:
// the NUL behind what fit, the length, and whether it all fit.
inline int FinishText(char* buffer, std::size_t capacity, std::size_t written, std::size_t* length) {
  const std::size_t room = capacity > 0 ? capacity - 1 : 0;
  if (capacity > 0) buffer[std::min(written, room)] = '\0';
  if (length != nullptr) *length = written;
  return written < capacity ? VARODINE_OK : VARODINE_ERROR_BUFFER;
}

}  // namespace varodine::c_interface
