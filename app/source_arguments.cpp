/*
 * Reads options and two paths into a SourceArguments, in one pass from left to right. Until "--"
 * ends the options, an argument is first looked up among the option names. A hit runs its case,
 * which may step `k` over the values it takes; a miss is a path, the "--" itself or an error.
 * Numbers go through ReadNumber, and NumberError turns a failed status into a message. The first
 * error ends the reading through Wrong, while missing paths are found only after the loop.
 */
#include "app/source_arguments.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace varodine {

namespace {

enum class Option : std::uint8_t {
  Base, Entry, NoVectors, PointerScan, Platform, Hints, Symbols, Executed, Linear, Help, Version };

struct OptionName {
  std::string_view name;
  Option option;
};

constexpr OptionName kOptions[] = {
    {"--base", Option::Base},
    {"--entry", Option::Entry},
    {"--no-vectors", Option::NoVectors},
    {"--pointer-scan", Option::PointerScan},
    {"--platform", Option::Platform},
    {"--hints", Option::Hints},
    {"--symbols", Option::Symbols},
    {"--executed", Option::Executed},
    {"--linear", Option::Linear},
    {"--help", Option::Help},
    {"--version", Option::Version},
};

// The names that --platform takes.
struct PlatformChoice {
  std::string_view name;
  Platform platform;
};
constexpr PlatformChoice kPlatforms[] = {
    {"detect", Platform::Detect},
    {"flat", Platform::Flat},
    {"mega-drive", Platform::MegaDrive},
};
// Quoted in the messages about --platform, so it must be kept in step with kPlatforms by hand.
constexpr std::string_view kPlatformNames = "detect, flat or mega-drive";

constexpr std::uint32_t kLargestAddress = std::numeric_limits<std::uint32_t>::max();
// Offsets are stored as signed 32-bit values, so this limit keeps the cast of a --linear bound
// from turning negative.
constexpr std::uint32_t kLargestOffset = std::numeric_limits<std::int32_t>::max();

// Matches whole names only, so "--base=16" is not found and ends as an unknown option. The result
// points into kOptions; null means no option.
const OptionName* FindOption(std::string_view text) {
  for (const OptionName& entry : kOptions) {
    if (entry.name == text) return &entry;
  }
  return nullptr;
}

// `value` starts at `radix`, which no digit can reach, so an unmatched character fails the last
// test. So does a letter in decimal: 'b' gives 11, a digit in radix 16 but -1 in radix 10.
int DigitValue(char c, int radix) {
  int value = radix;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < radix ? value : -1;
}

// Whether an argument after --linear is one of its values: what begins as a
// number does (and must then be one), anything else is left to be read on.
bool LooksLikeNumber(std::string_view text) {
  // A path such as 2.bin straight after --linear is therefore taken for an offset and refused;
  // `--linear -- 2.bin` reads it as a path.
  return !text.empty() && (text.front() == '$' || (text.front() >= '0' && text.front() <= '9'));
}

// "--base: 'xyz' is not a number (decimal, or hexadecimal after 0x or $)".
std::string NumberError(std::string_view option, std::string_view text, NumberStatus status, std::string_view what,
                        std::string_view largest) {
  std::string error{option};
  error += ": '";
  error += text;
  if (status == NumberStatus::NotANumber) {
    error += "' is not ";
    error += what;
    error += " (decimal, or hexadecimal after 0x or $)";
  } else {
    error += "' is above ";
    error += largest;
  }
  return error;
}

// Empties the caller's `arguments` into the result, so it is called only in a return statement.
SourceArguments Wrong(SourceArguments& arguments, std::string error) {
  arguments.request = SourceRequest::Wrong;
  arguments.error = std::move(error);
  return std::move(arguments);
}

}  // namespace

// `value` is written only when the status is Read. A bad digit outranks a number that is too
// large, because the digits are checked to the end.
NumberStatus ReadNumber(std::string_view text, std::uint32_t largest, std::uint32_t& value) {
  int radix = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("$")) {
    radix = 16;
    text.remove_prefix(1);
  }
  // Also catches a bare "0x" or "$", whose prefix was just removed.
  if (text.empty()) return NumberStatus::NotANumber;
  std::uint64_t number = 0;
  bool tooLarge = false;
  for (const char c : text) {
    const int digit = DigitValue(c, radix);
    if (digit < 0) return NumberStatus::NotANumber;
    number = number * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // With the clamp, the largest product is 4294967295 * 16 + 15 = 68719476735, far within 64
    // bits. The flag is needed since a clamped number looks like a valid one.
    if (number > largest) {
      tooLarge = true;
      number = largest;  // keeps the product small; the digits are still checked
    }
  }
  if (tooLarge) return NumberStatus::TooLarge;
  value = static_cast<std::uint32_t>(number);
  return NumberStatus::Read;
}

SourceArguments ReadSourceArguments(int argc, const char* const* argv) {
  SourceArguments arguments;
  bool baseGiven = false;
  bool linearGiven = false;
  bool platformGiven = false;
  bool optionsEnded = false;
  for (int k = 0; k < argc; ++k) {
    const std::string_view text = argv[k];
    // After "--" nothing is looked up, so even "--help" is a path there.
    const OptionName* named = optionsEnded ? nullptr : FindOption(text);
    if (named == nullptr) {
      if (!optionsEnded && text == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && text.size() > 1 && text.front() == '-') {
        return Wrong(arguments, "unknown option '" + std::string(text) + "'");
      } else if (arguments.inputPath == nullptr) {
        arguments.inputPath = argv[k];
      } else if (arguments.outputPath == nullptr) {
        arguments.outputPath = argv[k];
      } else {
        return Wrong(arguments, "unexpected argument '" + std::string(text) + "' after INPUT and OUTPUT");
      }
      continue;
    }
    switch (named->option) {
      case Option::Help:
        // Returns before the checks for missing paths, so --help alone is no error; what follows
        // it is not read.
        arguments.request = SourceRequest::Help;
        return arguments;
      case Option::Version:
        arguments.request = SourceRequest::Version;
        return arguments;
      case Option::NoVectors:
        arguments.map.vectors = false;
        break;
      case Option::PointerScan:
        arguments.map.pointerScan = true;
        break;
      case Option::Hints:
      case Option::Symbols:
      case Option::Executed: {
        if (k + 1 == argc) return Wrong(arguments, std::string(named->name) + " needs a file");
        const HintSource source = named->option == Option::Hints     ? HintSource::Hints
                                  : named->option == Option::Symbols ? HintSource::Symbols
                                                                      : HintSource::Executed;
        // These options may be repeated: the files are kept in the order given, each with the kind
        // its option stands for.
        arguments.hintFiles.emplace_back(argv[++k], source);
        break;
      }
      case Option::Platform: {
        if (platformGiven) return Wrong(arguments, "--platform is given twice");
        if (k + 1 == argc) return Wrong(arguments, "--platform needs a name (" + std::string(kPlatformNames) + ")");
        const std::string_view value = argv[++k];
        const auto* choice = std::find_if(std::begin(kPlatforms), std::end(kPlatforms),
                                          [value](const PlatformChoice& c) { return c.name == value; });
        if (choice == std::end(kPlatforms)) {
          return Wrong(arguments, "--platform: '" + std::string(value) + "' is not a platform (" +
                                      std::string(kPlatformNames) + ")");
        }
        platformGiven = true;
        arguments.map.platform = choice->platform;
        break;
      }
      case Option::Base:
      case Option::Entry: {
        // Only --base is limited to one use; --entry adds an address each time.
        if (named->option == Option::Base && baseGiven) return Wrong(arguments, "--base is given twice");
        if (k + 1 == argc) return Wrong(arguments, std::string(named->name) + " needs an address");
        const std::string_view value = argv[++k];
        std::uint32_t address = 0;
        const NumberStatus status = ReadNumber(value, kLargestAddress, address);
        if (status != NumberStatus::Read) {
          return Wrong(arguments, NumberError(named->name, value, status, "an address", "$FFFFFFFF"));
        }
        if (named->option == Option::Base) {
          baseGiven = true;
          arguments.map.base = address;
        } else {
          // Both lists grow together, so an address and its text as typed share the same index.
          arguments.map.entries.push_back(address);
          arguments.entryTexts.push_back(value);
        }
        break;
      }
      case Option::Linear: {
        if (linearGiven) return Wrong(arguments, "--linear is given twice");
        linearGiven = true;
        arguments.map.linear = true;
        arguments.linearText = "--linear";
        // The first number is the start and the second the end; a bound not given keeps its
        // default. `--linear $200 1024 in.bin` sets 512 and 1024, makes the text "--linear $200
        // 1024" and leaves in.bin to the outer loop.
        std::int32_t* const bounds[] = {&arguments.map.linearStart, &arguments.map.linearEnd};
        for (std::int32_t* bound : bounds) {
          // Looks ahead without moving `k`, so an argument that is no number is still there for
          // the next round.
          if (k + 1 == argc || !LooksLikeNumber(argv[k + 1])) break;
          const std::string_view value = argv[++k];
          std::uint32_t offset = 0;
          const NumberStatus status = ReadNumber(value, kLargestOffset, offset);
          if (status != NumberStatus::Read) {
            return Wrong(arguments, NumberError("--linear", value, status, "an offset", "$7FFFFFFF"));
          }
          *bound = static_cast<std::int32_t>(offset);
          arguments.linearText += ' ';
          arguments.linearText += value;
        }
        break;
      }
    }
  }
  // The input path is filled first, so when it is missing the output is missing too, and the
  // message names both.
  if (arguments.inputPath == nullptr) return Wrong(arguments, "no INPUT and OUTPUT given");
  if (arguments.outputPath == nullptr) return Wrong(arguments, "no OUTPUT given");
  return arguments;
}

}  // namespace varodine
