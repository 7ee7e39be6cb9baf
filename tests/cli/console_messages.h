/*
 * Holds the exact closing texts that tests compare with the program's console output, either alone
 * or after the offset lines. Each ends in the same prompt, with a trailing blank and no newline,
 * and inline lets several test sources include the definitions.
 */
#pragma once

#include <string>

namespace varodine {

// The program's closing messages, as the command-line tests expect them.
inline const std::string kParsed = "The file has been parsed. Press Enter to exit. ";
inline const std::string kInputFailed = "Input file failed to open! Press Enter to exit. ";
inline const std::string kOutputFailed = "Failed to open output file! Press Enter to exit. ";
inline const std::string kSameFile = "Input and output are the same file! Press Enter to exit. ";
inline const std::string kNegativeStart = "Start offset must not be negative! Press Enter to exit. ";
inline const std::string kTooLarge = "Input file is too large! Press Enter to exit. ";
inline const std::string kReadFailed = "Failed to read input file! Press Enter to exit. ";
inline const std::string kWriteFailed = "Failed to write output file! Press Enter to exit. ";

}  // namespace varodine
