/*
 * Pins how a command line becomes a request, an image path and an output path, calling the reader
 * directly with string literals, so no file need exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/checksum_arguments.h"

namespace varodine {

namespace {

// The list starts at the first real argument: unlike a usual argv, it holds no program name, so
// count and pointers cover user arguments alone.
ChecksumArguments Read(const std::vector<const char*>& arguments) {
  return ReadChecksumArguments(static_cast<int>(arguments.size()), arguments.data());
}

// The request and both paths of each command line that is read whole; the
// wrong ones are the program tests' (with their messages).
TEST(ChecksumArguments, RequestAndPaths) {
  struct Case {
    std::vector<const char*> arguments;
    ChecksumRequest request;
    const char* image;
    const char* output;
  };
  // An option's value is taken unread: in "-o --check game.bin", "--check" becomes the output path
  // and the request stays Renew.
  const Case cases[] = {
      {{"game.bin"}, ChecksumRequest::Renew, "game.bin", nullptr},
      {{"--check", "game.bin"}, ChecksumRequest::Check, "game.bin", nullptr},
      {{"game.bin", "--check", "--check"}, ChecksumRequest::Check, "game.bin", nullptr},
      {{"game.bin", "-o", "new.bin"}, ChecksumRequest::Renew, "game.bin", "new.bin"},
      {{"--output", "new.bin", "game.bin"}, ChecksumRequest::Renew, "game.bin", "new.bin"},
      {{"-o", "--check", "game.bin"}, ChecksumRequest::Renew, "game.bin", "--check"},
      {{"--", "--check"}, ChecksumRequest::Renew, "--check", nullptr},
      {{"-"}, ChecksumRequest::Renew, "-", nullptr},
  };
  for (const Case& c : cases) {
    const ChecksumArguments read = Read(c.arguments);
    SCOPED_TRACE(c.arguments.front());
    ASSERT_EQ(read.request, c.request) << read.error;
    EXPECT_STREQ(read.imagePath, c.image);
    // A null expectation matches only a null path, so an empty string would fail here.
    EXPECT_STREQ(read.outputPath, c.output);
  }
}

// Order decides: "--help" before "--bogus" gives Help, the reverse gives Wrong, and after "--" it
// is a plain path.
TEST(ChecksumArguments, HelpAndVersionEndTheReading) {
  EXPECT_EQ(Read({"--help", "--bogus"}).request, ChecksumRequest::Help);
  EXPECT_EQ(Read({"game.bin", "--check", "-o", "new.bin", "--version", "extra"}).request, ChecksumRequest::Version);
  EXPECT_EQ(Read({"--bogus", "--help"}).request, ChecksumRequest::Wrong);
  EXPECT_EQ(Read({"--", "--help"}).request, ChecksumRequest::Renew);
}

}  // namespace

}  // namespace varodine
