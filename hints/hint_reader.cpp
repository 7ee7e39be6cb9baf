// ReadHints and the kinds' names: a file's hints are read into a sheet of
// their own and added to the caller's only when the whole file was read, so
// that an error leaves the caller's hints as they were.
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "hints/reading.h"
#include "varodine/hints.h"

namespace varodine {

std::string_view HintKindName(HintKind kind) {
  constexpr std::array<std::string_view, 8> kNames = {"entry",  "code",    "data",  "table",
                                                      "number", "address", "label", "comment"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : "?";
}

HintsError ReadHints(std::string_view text, std::string_view name, HintSource source, Hints& hints) {
  hints_internal::HintSheet sheet;
  sheet.name = name;
  sheet.file = static_cast<std::int32_t>(hints.files.size());
  HintsError error;
  switch (source) {
    case HintSource::Hints:
      error = hints_internal::ReadDirectives(text, sheet);
      break;
    case HintSource::Symbols:
      error = hints_internal::ReadSymbols(text, sheet);
      break;
    case HintSource::Executed:
      error = hints_internal::ReadExecuted(text, sheet);
      break;
  }
  if (!error.ok()) return error;
  hints.files.push_back({std::string(name), source});
  hints.hints.insert(hints.hints.end(), std::make_move_iterator(sheet.hints.begin()),
                     std::make_move_iterator(sheet.hints.end()));
  return error;
}

}  // namespace varodine
