#include "run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// The program under test: the one built beside the tests, or the one named by
// VARODINE_TEST_PROGRAM (the Windows build, say), started through the program
// named by VARODINE_TEST_LAUNCHER when that is set (wine64, say).
std::string ProgramUnderTest() {
  const char* named = std::getenv("VARODINE_TEST_PROGRAM");
  return named != nullptr && *named != '\0' ? named : VARODINE_PROGRAM;
}

std::string Launcher() {
  const char* named = std::getenv("VARODINE_TEST_LAUNCHER");
  return named != nullptr ? named : "";
}

// Reads everything from `fd` until end of file.
std::string Drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

ProgramRun Run(const std::vector<std::string>& arguments, int inputFd) {
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child == 0) {
    dup2(inputFd, 0);
    dup2(output[1], 1);
    close(output[0]);
    close(output[1]);
    std::vector<std::string> copies = arguments;
    copies.insert(copies.begin(), ProgramUnderTest());
    if (!Launcher().empty()) copies.insert(copies.begin(), Launcher());
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  ProgramRun run{Drain(output[0]), -1};
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& standardInput) {
  const int inputFd = open(standardInput.c_str(), O_RDONLY);
  if (inputFd < 0) throw std::runtime_error("cannot open " + standardInput);
  ProgramRun run = Run(arguments, inputFd);
  close(inputFd);
  return run;
}

ProgramRun RunProgramWithPipedInput(const std::vector<std::string>& arguments, const std::string& bytes) {
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("pipe");
  const pid_t feeder = fork();
  if (feeder == 0) {
    close(input[0]);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = write(input[1], bytes.data() + done, bytes.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    _exit(0);
  }
  close(input[1]);
  ProgramRun run = Run(arguments, input[0]);
  close(input[0]);
  waitpid(feeder, nullptr, 0);
  return run;
}

std::string MakeScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varodine-cli-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

void RemoveScratchDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path, error);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool ProgramIsWindowsBuild() {
  const std::string program = ProgramUnderTest();
  return program.size() >= 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

std::string Listing(const std::string& lines) {
  if (!ProgramIsWindowsBuild()) return lines;
  std::string translated;
  for (const char c : lines) {
    if (c == '\n') translated += '\r';
    translated += c;
  }
  return translated;
}

std::string Console(const std::string& messages) { return Listing("\tZondrel's Varodine\n\n\n" + messages); }
