#pragma once

namespace varodine {

// Writes `text` to standard output as it stands.
void WriteConsole(const char* text);

// Flushes standard output, so that a last message without a line end shows,
// then waits for one character (the Enter key) on standard input.
void WaitForEnter();

// Writes a closing message, waits for Enter and returns `exitCode`.
int EndRun(const char* message, int exitCode);

}  // namespace varodine
