#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace varodine {

// Room for `count` characters, left as the allocator gives it: what is
// written into it decides every byte that is read. (The same as
// std::make_unique_for_overwrite, which not every C++ library has.)
inline std::unique_ptr<char[]> UninitializedChars(std::size_t count) { return std::unique_ptr<char[]>(new char[count]); }

// Room for one listing line: longer than the longest (a tab, a movem of all
// sixteen registers with a program-counter index operand, the trailer: 91
// characters).
inline constexpr std::size_t kLineRoom = 128;

// The text being built: a plain pointer into storage that has room for a
// whole line reserved ahead (ReserveLine), so that each piece of a line is
// written without a test of its length or capacity. The storage is the
// caller's (a line's worth on the stack) or its own, which grows line by
// line. The names of the pieces' operations are those of the standard
// string, so that the handlers read as before.
class TextBuffer {
 public:
  TextBuffer() = default;
  // Over `capacity` bytes of the caller's storage; it grows into storage of
  // its own should a line need more.
  TextBuffer(char* storage, std::size_t capacity) : begin_(storage), end_(storage), limit_(storage + capacity) {}
  TextBuffer(TextBuffer&& other) noexcept { *this = std::move(other); }
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    owned_ = std::move(other.owned_);
    begin_ = std::exchange(other.begin_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    limit_ = std::exchange(other.limit_, nullptr);
    return *this;
  }

  // Makes sure that a whole line fits behind the text.
  void ReserveLine() {
    if (static_cast<std::size_t>(limit_ - end_) < kLineRoom) Grow(size() + kLineRoom);
  }
  // Room for at least `bytes` in all, kept over clear().
  void Reserve(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(limit_ - begin_)) Grow(bytes);
  }

  void operator+=(std::string_view piece) { append(piece.data(), piece.size()); }
  void operator+=(char character) { push_back(character); }
  void push_back(char character) {
    assert(end_ < limit_);
    *end_++ = character;
  }
  void append(const char* piece, std::size_t length) {
    assert(length <= static_cast<std::size_t>(limit_ - end_));
    std::memcpy(end_, piece, length);
    end_ += length;
  }
  // The first `length` of the `copied` characters at `piece`, which are all
  // copied at once (a copy of a fixed size is a few stores): `copied` must
  // fit in the room reserved.
  void AppendCopyOf(const char* piece, std::size_t length, std::size_t copied) {
    assert(length <= copied && copied <= static_cast<std::size_t>(limit_ - end_));
    std::memcpy(end_, piece, copied);
    end_ += length;
  }
  // `length` more characters at the end, returned for the caller to write.
  char* Extend(std::size_t length) {
    assert(length <= static_cast<std::size_t>(limit_ - end_));
    char* at = end_;
    end_ += length;
    return at;
  }
  // The end of the text and the room behind it, for a writer that puts
  // several lines through its own pointer, then sets the end it reached.
  char* end() { return end_; }
  std::size_t room() const { return static_cast<std::size_t>(limit_ - end_); }
  void SetEnd(char* end) {
    assert(begin_ <= end && end <= limit_);
    end_ = end;
  }
  // Cuts the text back to its first `length` characters.
  void resize(std::size_t length) {
    assert(length <= size());
    end_ = begin_ + length;
  }
  void clear() { end_ = begin_; }

  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  bool empty() const { return end_ == begin_; }
  const char* data() const { return begin_; }
  char* data() { return begin_; }
  char& operator[](std::size_t at) { return begin_[at]; }
  std::string_view view() const { return {begin_, size()}; }

 private:
  void Grow(std::size_t bytes) {
    const std::size_t capacity = std::max(bytes, 2 * static_cast<std::size_t>(limit_ - begin_));
    std::unique_ptr<char[]> grown = UninitializedChars(capacity);
    const std::size_t length = size();
    if (length > 0) std::memcpy(grown.get(), begin_, length);
    owned_ = std::move(grown);
    begin_ = owned_.get();
    end_ = begin_ + length;
    limit_ = begin_ + capacity;
  }

  std::unique_ptr<char[]> owned_;
  char* begin_ = nullptr;
  char* end_ = nullptr;
  char* limit_ = nullptr;
};

}  // namespace varodine
