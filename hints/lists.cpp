// The two lists that other programs write: symbols as nm prints them, and
// the code addresses an emulator ran.
//
// nm: "ADDRESS TYPE NAME", the address in hexadecimal without a prefix (8 or
// 16 digits, its value within 32 bits). Text symbols (T, t) give an entry and
// a label, or a label alone at an odd address (a string inside .text); every
// other type a label, but the undefined and weak ones (U, w, W, v, V), which
// are left out, as are lines without an address (undefined symbols) and the
// header line nm prints for each of several files ("game.o:"). Names the
// assembler would not take as they are (with `$`, `@`), longer than a label
// holds, or its local labels (.L...) are left out too: they are no error.
//
// Executed: one address a line, hexadecimal with or without `0x` or `$`;
// blank lines and `#` comments allowed. Each address once, as an entry at its
// first line.
#include <string>
#include <string_view>
#include <unordered_set>

#include "hints/reading.h"
#include "varodine/code_map.h"

namespace varodine::hints_internal {

namespace {

bool IsSkippedType(char type) { return std::string_view("UwWvV").find(type) != std::string_view::npos; }

bool IsLabelName(std::string_view name) {
  return IsAssemblerName(name) && name.size() <= static_cast<std::size_t>(kMaxLabelLength) && !name.starts_with(".L");
}

}  // namespace

HintsError ReadSymbols(std::string_view text, HintSheet& sheet) {
  LineReader lines(text);
  const auto refuse = [&](const std::string& what) {
    return Refusal(HintsStatus::Unreadable, sheet.name, lines.number(), what);
  };
  for (std::string_view line; lines.Next(line);) {
    const std::vector<std::string_view> words = Words(line, 3);
    if (words.empty()) continue;
    if (words.size() == 1 && words[0].size() > 1 && words[0].ends_with(':')) continue;
    if (words.size() == 2 && words[0].size() == 1) continue;  // no address: undefined
    if (words.size() != 3) {
      return refuse(Quoted(Trimmed(line)) + " is no line of nm (ADDRESS TYPE NAME)");
    }
    std::uint32_t address = 0;
    if (!ReadHexDigits(words[0], 16, address)) {
      return refuse(Quoted(words[0]) + " is no address (hexadecimal, at most 32 bits)");
    }
    const std::string_view type = words[1];
    if (type.size() != 1 || !IsLetter(type[0])) {
      return refuse(Quoted(type) + " is no symbol type (one letter)");
    }
    const std::string_view name = words[2];
    if (IsSkippedType(type[0]) || !IsLabelName(name)) continue;
    if ((type[0] == 'T' || type[0] == 't') && address % 2 == 0) sheet.Add(HintKind::Entry, address, lines.number());
    sheet.Add(HintKind::Label, address, lines.number()).text = std::string(name);
  }
  return {};
}

HintsError ReadExecuted(std::string_view text, HintSheet& sheet) {
  std::unordered_set<std::uint32_t> seen;
  LineReader lines(text);
  const auto refuse = [&](const std::string& what) {
    return Refusal(HintsStatus::Unreadable, sheet.name, lines.number(), what);
  };
  for (std::string_view line; lines.Next(line);) {
    std::string_view rest = WithoutComment(line);
    const std::string_view word = NextWord(rest);
    if (word.empty()) continue;
    std::string_view digits = word;
    TakeHexPrefix(digits);
    std::uint32_t address = 0;
    if (!ReadHexDigits(digits, 8, address)) {
      return refuse(Quoted(word) + " is no address (hexadecimal, at most 8 digits, '0x' or '$' before it allowed)");
    }
    if (const std::string_view extra = NextWord(rest); !extra.empty()) {
      return refuse(Quoted(extra) + " follows the address (one address a line)");
    }
    if (seen.insert(address).second) sheet.Add(HintKind::Entry, address, lines.number());
  }
  return {};
}

}  // namespace varodine::hints_internal
