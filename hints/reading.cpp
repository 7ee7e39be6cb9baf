// The text pieces of the hint readers (see reading.h).
#include "hints/reading.h"

#include <array>
#include <cstdio>

namespace varodine::hints_internal {

namespace {

// Cuts a hints text into lines, words and numbers, and builds the messages for what cannot be
// read. The line and word functions copy no characters: they return views into the caller's text,
// which must outlive them. A line from LineReader can be narrowed by WithoutComment and Trimmed,
// split by NextWord or Words, and its words turned into values by the hex functions. Those report
// failure only by returning false; Refusal makes the error with its file and line.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  const char lower = Lower(c);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

// The reference points into the `hints` vector, so fill in the remaining fields before the next
// Add, which may move the elements.
Hint& HintSheet::Add(HintKind kind, std::uint32_t address, std::int32_t line) {
  Hint& hint = hints.emplace_back();
  hint.kind = kind;
  hint.start = address;
  hint.end = address + 1;
  hint.file = file;
  hint.line = line;
  return hint;
}

LineReader::LineReader(std::string_view text) : rest_(text) {
  if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
}

// An empty text still gives one empty line, number 1, because `number_` is 0 on the first call.
// "a\n" gives only "a", while "a\n\nb" gives "a", "" and "b".
bool LineReader::Next(std::string_view& line) {
  // A text that ends with its line end has no line after it.
  if (done_ || (rest_.empty() && number_ > 0)) return false;
  const std::size_t end = rest_.find('\n');
  if (end == std::string_view::npos) {
    line = rest_;
    rest_ = {};
    done_ = true;
  } else {
    line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
  }
  if (line.ends_with('\r')) line.remove_suffix(1);
  ++number_;
  return true;
}

// Without a `#`, find returns npos, which substr takes as "to the end", so the whole line comes
// back.
std::string_view WithoutComment(std::string_view line) { return line.substr(0, line.find('#')); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view NextWord(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

std::vector<std::string_view> Words(std::string_view line, std::size_t most) {
  std::vector<std::string_view> words;
  // `<=` lets one word past `most` in: with `most` 2, "a b c d" gives a, b and c. `line` is a
  // copy, so the caller's view does not move.
  for (std::string_view word = NextWord(line); !word.empty() && words.size() <= most; word = NextWord(line)) {
    words.push_back(word);
  }
  return words;
}

// Only `text` is folded to lower case, so a `name` with an upper-case letter never matches.
bool SameWord(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (Lower(text[k]) != name[k]) return false;
  }
  return true;
}

bool ReadHexDigits(std::string_view digits, std::size_t most, std::uint32_t& value) {
  if (digits.empty() || digits.size() > most) return false;
  std::uint64_t read = 0;
  for (const char c : digits) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    read = read << 4 | static_cast<std::uint64_t>(digit);
  }
  // Eight digits always fit; this matters only when `most` is larger. Nine digits such as
  // 000000200 then pass, and 100000000 is refused. `value` is written only on success.
  if (read > UINT32_MAX) return false;
  value = static_cast<std::uint32_t>(read);
  return true;
}

// A lone "$" returns true and leaves `word` empty, which ReadHexDigits then refuses.
bool TakeHexPrefix(std::string_view& word) {
  const std::size_t length = word.starts_with('$') ? 1 : word.starts_with("0x") || word.starts_with("0X") ? 2 : 0;
  word.remove_prefix(length);
  return length > 0;
}

bool ReadPrefixedAddress(std::string_view word, std::uint32_t& value) {
  return TakeHexPrefix(word) && ReadHexDigits(word, 8, value);
}

bool IsAssemblerName(std::string_view name) {
  if (name.empty() || !(IsLetter(name.front()) || name.front() == '_' || name.front() == '.')) return false;
  for (const char c : name) {
    if (!(IsLetter(c) || IsDigit(c) || c == '_' || c == '.')) return false;
  }
  return true;
}

std::string AddressText(std::uint32_t address) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "$%08X", static_cast<unsigned>(address));
  return text.data();
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kMost = 40;
  std::string quoted = "'";
  for (std::size_t k = 0; k < text.size() && k < kMost; ++k) {
    const char c = text[k];
    quoted += c >= ' ' && c <= '~' ? c : '?';
  }
  if (text.size() > kMost) quoted += "...";
  quoted += '\'';
  return quoted;
}

HintsError Refusal(HintsStatus status, std::string_view name, std::int32_t line, std::string_view what) {
  HintsError error;
  error.status = status;
  error.file = std::string(name);
  error.line = line;
  error.message = error.file + ":" + std::to_string(line) + ": " + std::string(what);
  return error;
}

}  // namespace varodine::hints_internal
