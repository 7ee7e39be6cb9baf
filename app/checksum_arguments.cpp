/*
 * Turns the words after the program's name into one ChecksumArguments in a single pass. What an
 * option asks for is noted on the way, and the clash of --check with an output is tested only
 * after the loop, so the order of the two does not matter. Errors leave through Wrong, which sets
 * the request and its message together.
 */
#include "app/checksum_arguments.h"

#include <string_view>
#include <utility>

namespace varodine {

namespace {

// Moves the caller's result out, so the caller must return at once and not read `arguments` again.
ChecksumArguments Wrong(ChecksumArguments& arguments, std::string error) {
  arguments.request = ChecksumRequest::Wrong;
  arguments.error = std::move(error);
  return std::move(arguments);
}

}  // namespace

ChecksumArguments ReadChecksumArguments(int argc, const char* const* argv) {
  ChecksumArguments arguments;
  bool check = false;
  // The output option as it was typed, once it is given.
  std::string_view outputOption;
  bool optionsEnded = false;
  for (int k = 0; k < argc; ++k) {
    const std::string_view text = argv[k];
    // A lone "-" or an empty argument counts as a path.
    if (optionsEnded || text.size() < 2 || text.front() != '-') {
      if (arguments.imagePath != nullptr) {
        return Wrong(arguments, "unexpected argument '" + std::string(text) + "' after IMAGE");
      }
      arguments.imagePath = argv[k];
    } else if (text == "--") {
      optionsEnded = true;
    } else if (text == "--help") {
      arguments.request = ChecksumRequest::Help;
      return arguments;
    } else if (text == "--version") {
      arguments.request = ChecksumRequest::Version;
      return arguments;
    } else if (text == "--check") {
      check = true;
    } else if (text == "-o" || text == "--output") {
      if (!outputOption.empty()) return Wrong(arguments, "-o (--output) is given twice");
      if (k + 1 == argc) return Wrong(arguments, std::string(text) + " needs a file name");
      outputOption = text;
      // Takes the next argument whatever it looks like: `-o --check` names a file "--check".
      arguments.outputPath = argv[++k];
    } else {
      return Wrong(arguments, "unknown option '" + std::string(text) + "'");
    }
  }
  if (arguments.imagePath == nullptr) return Wrong(arguments, "no IMAGE given");
  if (check && arguments.outputPath != nullptr) {
    return Wrong(arguments, "--check writes nothing: it takes no " + std::string(outputOption));
  }
  if (check) arguments.request = ChecksumRequest::Check;
  return arguments;
}

}  // namespace varodine
