#pragma once

#include <string>
#include <vector>

namespace varodine {

// What one run of varodine-source showed: both console streams and its exit
// code.
struct SourceRun {
  std::string out;
  std::string err;
  int exitCode = -1;
  // How far the program moved the offset of the file it had as standard
  // input: 0 when it read none of it.
  long long inputRead = -1;
};

// Runs the program under test (the built varodine-source unless
// VARODINE_TEST_PROGRAM names another, through VARODINE_TEST_LAUNCHER when
// that is set) with `arguments`, standard input from `standardInput`.
SourceRun RunSource(const std::vector<std::string>& arguments, const std::string& standardInput = "/dev/null");

}  // namespace varodine
