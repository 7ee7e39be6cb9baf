#pragma once

// The pieces of text the three hint readers share: lines, words, addresses,
// assembler names, and the one-line messages of their errors. Every reader
// builds the hints of one file in a HintSheet and hands back the first error
// it meets; ReadHints (hint_reader.cpp) adds the sheet to the caller's hints
// only when the whole file was read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varodine/hints.h"

namespace varodine::hints_internal {

// The most entries a table hint counts.
inline constexpr std::int32_t kMostTableEntries = 65536;

// One file's hints as they are read: its name for the messages, the index it
// will have in Hints::files, and what its lines gave so far.
struct HintSheet {
  std::string_view name;
  std::int32_t file = 0;
  std::vector<Hint> hints;

  // A hint of `kind` at the single place `address`, read from `line`.
  Hint& Add(HintKind kind, std::uint32_t address, std::int32_t line);
};

// The lines of a text one after another, without their line ends (LF or
// CR LF) and without a byte order mark before the first.
class LineReader {
 public:
  explicit LineReader(std::string_view text);
  // The next line, false after the last; `number` is its number from 1.
  bool Next(std::string_view& line);
  std::int32_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::int32_t number_ = 0;
  bool done_ = false;
};

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `line` up to its `#`, if it has one.
std::string_view WithoutComment(std::string_view line);
// `text` without the blanks and tabs around it.
std::string_view Trimmed(std::string_view text);
// The first word of `rest` ("" where none is left), and `rest` moved past it.
std::string_view NextWord(std::string_view& rest);
// Up to `most` words of `line`; a word past them counts, so that a caller
// sees that there are more (the vector then has most + 1).
std::vector<std::string_view> Words(std::string_view line, std::size_t most);

// Whether `text` equals the lower-case `name`, taking letters of either case.
bool SameWord(std::string_view text, std::string_view name);

// The value of 1 to `most` hexadecimal digits (either case).
bool ReadHexDigits(std::string_view digits, std::size_t most, std::uint32_t& value);
// Takes `$`, `0x` or `0X` off the front of `word`: whether it was there.
bool TakeHexPrefix(std::string_view& word);
// A hints file's address: $hex, 0xhex or 0Xhex, at most 8 digits.
bool ReadPrefixedAddress(std::string_view word, std::uint32_t& value);

// Whether `name` is a symbol the assembler takes as it is: a letter, `_` or
// `.` first, then letters, digits, `_` and `.`.
bool IsAssemblerName(std::string_view name);

// `$` and the 8 upper-case digits of `address`.
std::string AddressText(std::uint32_t address);
// `text` in single quotes for a message: cut after 40 characters, and
// anything but printable ASCII shown as `?`, so that a message stays one
// readable line whatever the file holds.
std::string Quoted(std::string_view text);

// The error `status` at `line` of the file `name`: "NAME:LINE: what".
HintsError Refusal(HintsStatus status, std::string_view name, std::int32_t line, std::string_view what);

// The three readers, one for each HintSource.
HintsError ReadDirectives(std::string_view text, HintSheet& sheet);
HintsError ReadSymbols(std::string_view text, HintSheet& sheet);
HintsError ReadExecuted(std::string_view text, HintSheet& sheet);

}  // namespace varodine::hints_internal
