#pragma once

#include <string>
#include <vector>

// What one run of the program showed: its console bytes and its exit code.
struct ProgramRun {
  std::string console;
  int exitCode;
};

// Runs the built program with `arguments` (not including the program name),
// standard input from `standardInput` (a path; /dev/null by default) and
// standard output captured.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& standardInput = "/dev/null");

// Runs it with standard input fed from a pipe that carries `bytes`.
ProgramRun RunProgramWithPipedInput(const std::vector<std::string>& arguments, const std::string& bytes);

// A fresh directory for one test's files, removed when the test ends.
std::string MakeScratchDirectory();
void RemoveScratchDirectory(const std::string& path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The console text of a run: the banner, then `messages`.
std::string Console(const std::string& messages);
