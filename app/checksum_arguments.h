#pragma once

#include <cstdint>
#include <string>

namespace varodine {

// What the command line of varodine-checksum asks for.
enum class ChecksumRequest : std::uint8_t {
  Renew,    // write the sum into IMAGE's header (or into a copy at OUT)
  Check,    // --check: compare the header's checksum with the sum, write nothing
  Help,     // --help: the usage text
  Version,  // --version
  Wrong,    // a wrong option or a missing argument: `error` says which
};

struct ChecksumArguments {
  ChecksumRequest request = ChecksumRequest::Renew;
  const char* imagePath = nullptr;
  // -o or --output: where the renewed image goes; null for IMAGE itself.
  const char* outputPath = nullptr;
  // Wrong: one line, without the program's name and without a line end.
  std::string error;
};

// Reads the arguments after the program's name, left to right. --help and
// --version end the reading where they stand; the first wrong argument gives
// Wrong.
ChecksumArguments ReadChecksumArguments(int argc, const char* const* argv);

}  // namespace varodine
