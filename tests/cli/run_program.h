#pragma once

#include <functional>
#include <string>
#include <vector>

namespace varodine {

// What one run of the program showed: its console bytes and its exit code.
struct ProgramRun {
  std::string console;
  int exitCode;
};

// Runs the program under test (the built one unless VARODINE_TEST_PROGRAM
// names another, started through VARODINE_TEST_LAUNCHER when that is set)
// with `arguments` (not including the program name), standard input from
// `standardInput` (a path; /dev/null by default) and standard output captured.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& standardInput = "/dev/null");

// Runs it with standard input from /dev/null, calls `act` as soon as its
// console has shown `shown` (or ended without it), then lets it finish.
ProgramRun RunProgramAndActWhenShown(const std::vector<std::string>& arguments, const std::string& shown,
                                      const std::function<void()>& act);

// Runs it with standard input fed from a pipe that carries `bytes`.
ProgramRun RunProgramWithPipedInput(const std::vector<std::string>& arguments, const std::string& bytes);

// A fresh directory for one test's files, removed when the test ends.
std::string MakeScratchDirectory();
void RemoveScratchDirectory(const std::string& path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// True when the tests run as root, who may read and write every file.
bool RunsAsRoot();

// Runs the program as an unprivileged user (nobody) when the tests run as
// root, and as the current user otherwise; standard input from /dev/null.
ProgramRun RunProgramAsUnprivilegedUser(const std::vector<std::string>& arguments);

// Runs it with standard input closed.
ProgramRun RunProgramWithClosedInput(const std::vector<std::string>& arguments);

// What is at `path`, for comparing before and after a run: "absent", a
// directory with its entry names, a symbolic link with its target, a special
// file, or a regular file's size, mode, modification time and checksum.
std::string FileState(const std::string& path);

// True when the program under test is the Windows build (a .exe).
bool ProgramIsWindowsBuild();

// The bytes that the program writes as text for `lines`: as they stand, or
// with every "\n" as carriage return and line feed for the Windows build.
std::string Listing(const std::string& lines);

// The console text of a run: the banner, then `messages`, written as text.
std::string Console(const std::string& messages);

}  // namespace varodine
