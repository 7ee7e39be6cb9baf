// The hints file: one directive a line (see varodine/hints.h for the
// format). Directive names and table forms are taken in either case; a `#`
// ends a line wherever it stands, also inside a comment's text. Each
// directive is a row of kDirectives: the words it wants, in order, and how
// many of them a line must give; ReadLine checks the count and each word,
// and adds the line's hint.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "hints/reading.h"
#include "varodine/code_map.h"

namespace varodine::hints_internal {

namespace {

struct Directive {
  std::string_view name;
  HintKind kind;
  std::string_view usage;                  // for the messages
  std::array<std::string_view, 3> pieces;  // the words after the name, "" past the last
  std::size_t needed;                      // how many of them a line must give
  // Counts the used pieces by looking for the last filled one, so a row must fill them from the
  // front: number, with ADDRESS and OPERAND, gives 2. The result is at least 1, since each
  // directive takes a place.
  std::size_t most() const { return pieces[2].empty() ? (pieces[1].empty() ? 1 : 2) : 3; }
};

constexpr std::array<Directive, 8> kDirectives = {{
    {"entry", HintKind::Entry, "entry ADDRESS", {"ADDRESS"}, 1},
    {"code", HintKind::Code, "code ADDRESS or code START-END", {"ADDRESS"}, 1},
    {"data", HintKind::Data, "data START-END", {"START-END"}, 1},
    {"table", HintKind::Table, "table ADDRESS FORM COUNT", {"ADDRESS", "FORM", "COUNT"}, 3},
    {"number", HintKind::Number, "number ADDRESS [OPERAND]", {"ADDRESS", "OPERAND"}, 1},
    {"address", HintKind::Address, "address ADDRESS [OPERAND]", {"ADDRESS", "OPERAND"}, 1},
    {"label", HintKind::Label, "label ADDRESS NAME", {"ADDRESS", "NAME"}, 2},
    {"comment", HintKind::Comment, "comment ADDRESS TEXT", {"ADDRESS", "TEXT"}, 2},
}};

// ReadTable casts the index found here to HintTableForm, so the order must stay that of its
// enumerators.
constexpr std::array<std::string_view, 3> kTableForms = {"words", "longs", "branches"};

// The pointer leads into kDirectives, which outlives every Line that refers to the row. Null means
// no row has that name.
const Directive* FindDirective(std::string_view name) {
  for (const Directive& directive : kDirectives) {
    if (SameWord(name, directive.name)) return &directive;
  }
  return nullptr;
}

// One line's words and where it stands, for its hint and its messages.
struct Line {
  HintSheet& sheet;
  std::int32_t number;
  const Directive& directive;
  // Views into the text being read, so a hint that keeps a word must copy it into a string; a word
  // not given stays empty.
  std::array<std::string_view, 3> words;

  HintsError Refuse(HintsStatus status, std::string_view what) const {
    return Refusal(status, sheet.name, number, what);
  }
  HintsError Unreadable(std::string_view what) const { return Refuse(HintsStatus::Unreadable, what); }
  HintsError NoAddress(std::string_view word) const {
    return Unreadable(Quoted(word) + " is no address ($hex or 0xhex, at most 8 digits)");
  }
};

// The line's first word: an address, or for code and data a range START-END.
HintsError ReadPlace(const Line& line, Hint& hint) {
  const std::string_view word = line.words[0];
  const std::size_t dash = word.find('-');
  const bool ranges = line.directive.kind == HintKind::Code || line.directive.kind == HintKind::Data;
  // Only code and data split at a dash. For the other directives a word such as $10-$20 goes whole
  // to ReadPrefixedAddress.
  if (dash == std::string_view::npos || !ranges) {
    if (!ReadPrefixedAddress(word, hint.start)) return line.NoAddress(word);
    if (line.directive.kind == HintKind::Data) {
      return line.Unreadable("data takes a range START-END (the end excluded), not the single address " +
                             Quoted(word));
    }
    // A single place covers one address, and hint.range is left unset. For $ffffffff the sum wraps
    // to 0, but CheckHints takes the end of such a hint from its start, in 64 bits.
    hint.end = hint.start + 1;
    return {};
  }
  // The split is at the first dash, so a second one stays in the end's half; a missing half is
  // passed on as an empty word.
  if (!ReadPrefixedAddress(word.substr(0, dash), hint.start) || !ReadPrefixedAddress(word.substr(dash + 1), hint.end)) {
    return line.Unreadable(Quoted(word) + " is no range (START-END, each $hex or 0xhex, at most 8 digits)");
  }
  if (hint.end == hint.start) {
    return line.Refuse(HintsStatus::BadRange, "the range " + std::string(word) + " is empty (its end is excluded)");
  }
  if (hint.end < hint.start) {
    return line.Refuse(HintsStatus::BadRange, "the range " + std::string(word) + " ends before it starts");
  }
  // CheckHints uses the end of a code hint only when this is set; a data hint counts as a range by
  // its kind.
  hint.range = true;
  return {};
}

HintsError ReadTable(const Line& line, Hint& hint) {
  const std::string_view form = line.words[1];
  std::size_t k = 0;
  while (k < kTableForms.size() && !SameWord(form, kTableForms[k])) ++k;
  if (k == kTableForms.size()) return line.Unreadable(Quoted(form) + " is no table form (words, longs, branches)");
  hint.form = static_cast<HintTableForm>(k);
  const std::string_view count = line.words[2];
  std::int32_t value = 0;
  // Six digits keep value at 999999 or less, so the sum below cannot overflow. The limit counts
  // leading zeros too: 000012 passes as 12, 0000012 is refused.
  bool digits = !count.empty() && count.size() <= 6;
  for (const char c : count) {
    // Once a character is no digit, digits stays false and value stops growing: 12x ends with
    // value 12 and is refused below.
    digits = digits && c >= '0' && c <= '9';
    if (digits) value = value * 10 + (c - '0');
  }
  if (!digits || value < 1 || value > kMostTableEntries) {
    return line.Unreadable(Quoted(count) + " is no table count (a decimal number from 1 to 65536)");
  }
  hint.count = value;
  return {};
}

HintsError ReadOperand(const Line& line, Hint& hint) {
  const std::string_view operand = line.words[1];
  if (operand.empty()) return {};  // the value wherever it is
  if (operand != "1" && operand != "2") return line.Unreadable(Quoted(operand) + " is no operand (1 or 2)");
  // The test above leaves only "1" or "2", so the subtraction gives 1 or 2.
  hint.operand = operand[0] - '0';
  return {};
}

// A name that does not fit is an error here, whereas ReadSymbols passes over such names in a
// symbol list.
HintsError ReadLabel(const Line& line, Hint& hint) {
  const std::string_view name = line.words[1];
  if (!IsAssemblerName(name)) {
    return line.Unreadable(Quoted(name) +
                           " is no label name (a letter, '_' or '.' first, then letters, digits, '_' or '.')");
  }
  if (name.size() > static_cast<std::size_t>(kMaxLabelLength)) {
    return line.Unreadable("the label " + Quoted(name) + " is longer than " + std::to_string(kMaxLabelLength) +
                           " characters");
  }
  hint.text = std::string(name);
  return {};
}

// Splits the line into words by its directive's row, checks their number, then builds the hint.
// The sheet gains a hint only if every step succeeds.
HintsError ReadLine(std::string_view text, std::int32_t number, HintSheet& sheet) {
  std::string_view rest = WithoutComment(text);
  const std::string_view name = NextWord(rest);
  if (name.empty()) return {};  // a blank line, or a comment alone
  const Directive* directive = FindDirective(name);
  if (directive == nullptr) {
    return Refusal(HintsStatus::Unreadable, sheet.name, number,
                   Quoted(name) + " is no directive (entry, code, data, table, number, address, label, comment)");
  }
  Line line{sheet, number, *directive, {}};
  // A comment's text is the rest of the line, blanks inside it kept.
  std::size_t given = 0;
  // Stops at the first missing word, so given is both the count of words and the index of the
  // piece that is lacking: "table $1000 words" ends with 2, and the message names COUNT. A
  // comment's text empties rest, so the check for extra words finds nothing after it.
  for (; given < directive->most(); ++given) {
    const bool textPiece = directive->kind == HintKind::Comment && given == 1;
    line.words[given] = textPiece ? Trimmed(std::exchange(rest, {})) : NextWord(rest);
    if (line.words[given].empty()) break;
  }
  if (given < directive->needed) {
    return line.Unreadable(std::string(directive->name) + " lacks its " + std::string(directive->pieces[given]) + " (" +
                           std::string(directive->usage) + ")");
  }
  if (const std::string_view extra = NextWord(rest); !extra.empty()) {
    const bool ranges = directive->kind == HintKind::Code || directive->kind == HintKind::Data;
    // Blanks around the dash split a range into several words. In "data $100 - $200" the extra
    // word begins with the dash, in "data $100- $200" the first word ends with it; both get the
    // message about blanks.
    if (ranges && (extra.starts_with('-') || line.words[0].ends_with('-'))) {
      return line.Unreadable("a range is written without blanks around its '-' (" + std::string(directive->usage) +
                             ")");
    }
    return line.Unreadable(Quoted(extra) + " is more than " + std::string(directive->name) + " takes (" +
                           std::string(directive->usage) + ")");
  }

  Hint hint;
  hint.kind = directive->kind;
  hint.file = sheet.file;
  hint.line = number;
  // The place comes first for every kind, so a bad address is reported before a bad form, count,
  // operand or name.
  HintsError error = ReadPlace(line, hint);
  if (error.ok()) {
    switch (directive->kind) {
      case HintKind::Table:
        error = ReadTable(line, hint);
        break;
      case HintKind::Number:
      case HintKind::Address:
        error = ReadOperand(line, hint);
        break;
      case HintKind::Label:
        error = ReadLabel(line, hint);
        break;
      case HintKind::Comment:
        hint.text = std::string(line.words[1]);
        break;
      case HintKind::Entry:
      case HintKind::Code:
      case HintKind::Data:
        break;
    }
  }
  // Reached with a complete hint only; on an error the half-filled one is dropped.
  if (error.ok()) sheet.hints.push_back(std::move(hint));
  return error;
}

}  // namespace

// Stops at the first line refused. Hints of earlier lines are then still in the sheet, which
// ReadHints discards without adding them to the caller's.
HintsError ReadDirectives(std::string_view text, HintSheet& sheet) {
  LineReader lines(text);
  for (std::string_view line; lines.Next(line);) {
    HintsError error = ReadLine(line, lines.number(), sheet);
    if (!error.ok()) return error;
  }
  return {};
}

}  // namespace varodine::hints_internal
