/*
 * Console text and the closing pause on C stdio; EndRun chains both and hands the exit code
 * through.
 */
#include "app/console.h"

#include <cstdio>

namespace varodine {

void WriteConsole(const char* text) { std::fputs(text, stdout); }

void WaitForEnter() {
  std::fflush(stdout);
  std::getchar();
}

int EndRun(const char* message, int exitCode) {
  WriteConsole(message);
  WaitForEnter();
  return exitCode;
}

}  // namespace varodine
