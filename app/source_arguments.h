#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "varodine/code_map.h"

namespace varodine {

// What the command line of varodine-source asks for.
enum class SourceRequest : std::uint8_t {
  Write,    // write the source of INPUT to OUTPUT
  Help,     // --help: the usage text
  Version,  // --version
  Wrong,    // a wrong option or value: `error` says which
};

struct SourceArguments {
  SourceRequest request = SourceRequest::Write;
  const char* inputPath = nullptr;
  const char* outputPath = nullptr;
  MapOptions map;
  // Each --entry's value as it was typed, in the order of map.entries, and
  // --linear with its values: messages name them so.
  std::vector<std::string_view> entryTexts;
  std::string linearText;
  // --hints, --symbols and --executed files, in the order given (a later
  // one wins).
  std::vector<std::pair<const char*, HintSource>> hintFiles;
  // Wrong: one line, without the program's name and without a line end.
  std::string error;
};

// Reads the arguments after the program's name, left to right. --help and
// --version end the reading where they stand; the first wrong argument gives
// Wrong.
SourceArguments ReadSourceArguments(int argc, const char* const* argv);

enum class NumberStatus : std::uint8_t { Read, NotANumber, TooLarge };

// A number as the options take it: decimal digits, or hexadecimal digits
// after "0x", "0X" or "$"; no sign, no blanks. TooLarge above `largest`.
NumberStatus ReadNumber(std::string_view text, std::uint32_t largest, std::uint32_t& value);

}  // namespace varodine
