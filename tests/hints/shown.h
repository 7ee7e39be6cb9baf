#pragma once

// Hints as one line of text each, so that a table row states the hints a
// line gives in the form the hints file writes them.

#include <cstdio>
#include <string>
#include <vector>

#include "varodine/hints.h"

namespace varodine::hints_test {

inline std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%X", static_cast<unsigned>(value));
  return text;
}

// "entry $200", "code $1000-$1200", "table $2000 longs 4", "number $224 0",
// "label $200 main", "comment $200 Start here".
inline std::string Shown(const Hint& hint) {
  std::string text(HintKindName(hint.kind));
  text.append(" ").append(Hex(hint.start));
  if (hint.range) text.append("-").append(Hex(hint.end));
  switch (hint.kind) {
    case HintKind::Table: {
      static constexpr const char* kForms[] = {"words", "longs", "branches"};
      text.append(" ").append(kForms[static_cast<int>(hint.form)]).append(" ").append(std::to_string(hint.count));
      break;
    }
    case HintKind::Number:
    case HintKind::Address:
      text.append(" ").append(std::to_string(hint.operand));
      break;
    case HintKind::Label:
    case HintKind::Comment:
      text.append(" ").append(hint.text);
      break;
    default:
      break;
  }
  return text;
}

inline std::vector<std::string> Shown(const std::vector<Hint>& hints) {
  std::vector<std::string> lines;
  for (const Hint& hint : hints) lines.push_back(Shown(hint));
  return lines;
}

// Everything of `hints`, where each came from included, to see that nothing
// of it changed.
inline std::vector<std::string> Whole(const Hints& hints) {
  std::vector<std::string> lines;
  for (const HintFile& file : hints.files) {
    lines.push_back(file.name + " " + std::to_string(static_cast<int>(file.source)));
  }
  for (const Hint& hint : hints.hints) {
    lines.push_back(Shown(hint) + " @" + std::to_string(hint.file) + ":" + std::to_string(hint.line) + " end " +
                    Hex(hint.end));
  }
  return lines;
}

}  // namespace varodine::hints_test
