/*
 * Runs the program under test in a forked child, with its standard output on a pipe, and turns
 * what comes back into a ProgramRun. The public Run functions choose the child's standard input
 * and rights; Start then forks and hands back the pipe's reading end, and Finish drains it and
 * collects the exit status. The other helpers make, read and compare files, and Listing and
 * Console build expected text whose line ends depend on which program the environment selects.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace varodine {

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
    // Zero means that no writing end is left open; an error ends the loop too, and what was read
    // so far is returned.
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// How the child that runs the program is set up before it starts.
struct ChildSetup {
  std::string program = ProgramUnderTest();
  bool closeInput = false;
  bool unprivileged = false;
};

// Drops root's rights in the child for good; false if that fails.
bool BecomeUnprivilegedUser() {
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd* entry = getpwnam("nobody")) {
    uid = entry->pw_uid;
    gid = entry->pw_gid;
  }
  // The order matters: groups go first, as a process that has given up uid 0 may no longer change
  // them. The last call has to fail, which proves that root cannot be regained.
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && setuid(0) != 0;
}

// Starts the program with its standard output on a pipe; returns the child
// and the pipe's reading end.
std::pair<pid_t, int> Start(const std::vector<std::string>& arguments, int inputFd, const ChildSetup& setup) {
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child == 0) {
    if (setup.closeInput) {
      close(0);
    } else {
      dup2(inputFd, 0);
    }
    dup2(output[1], 1);
    close(output[0]);
    close(output[1]);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent. A failed change of user gives 126 and a failed execv 127.
    if (setup.unprivileged && !BecomeUnprivilegedUser()) _exit(126);
    std::vector<std::string> copies = arguments;
    // The launcher is inserted last and so stands first: launcher, program, arguments. Pointers
    // are taken after both insertions, since an insertion can move the strings. execv does not
    // search PATH, so the first entry has to be a path.
    copies.insert(copies.begin(), setup.program);
    if (!Launcher().empty()) copies.insert(copies.begin(), Launcher());
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // As long as the parent held this writing end, Drain would never see end of file.
  close(output[1]);
  return {child, output[0]};
}

// Reads the rest of the console and waits for the program to end.
ProgramRun Finish(pid_t child, int outputFd, std::string console) {
  // Draining comes before waitpid: a program with more output than the pipe holds would block in
  // its write and never exit.
  ProgramRun run{console + Drain(outputFd), -1};
  close(outputFd);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

ProgramRun Run(const std::vector<std::string>& arguments, int inputFd, const ChildSetup& setup = {}) {
  const auto [child, outputFd] = Start(arguments, inputFd, setup);
  return Finish(child, outputFd, "");
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& standardInput) {
  const int inputFd = open(standardInput.c_str(), O_RDONLY);
  if (inputFd < 0) throw std::runtime_error("cannot open " + standardInput);
  ProgramRun run = Run(arguments, inputFd);
  close(inputFd);
  return run;
}

ProgramRun RunProgramAndActWhenShown(const std::vector<std::string>& arguments, const std::string& shown,
                                      const std::function<void()>& act) {
  const int inputFd = open("/dev/null", O_RDONLY);
  if (inputFd < 0) throw std::runtime_error("cannot open /dev/null");
  const auto [child, outputFd] = Start(arguments, inputFd, ChildSetup{});
  close(inputFd);
  // Reading single bytes lets the action run right after the last awaited byte arrives, while the
  // program carries on. An empty awaited text matches at once. Finish puts the bytes taken here
  // ahead of the rest.
  std::string console;
  char byte = 0;
  while (console.find(shown) == std::string::npos && read(outputFd, &byte, 1) == 1) console += byte;
  act();
  return Finish(child, outputFd, console);
}

ProgramRun RunProgramWithPipedInput(const std::vector<std::string>& arguments, const std::string& bytes) {
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("pipe");
  // A separate process writes, because more bytes than the pipe holds would block this one before
  // the program had been started to read them.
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
  // Closed before Run forks, so the program does not inherit a writing end that would keep its own
  // input from ending.
  close(input[1]);
  ProgramRun run = Run(arguments, input[0]);
  // This must precede the waitpid. If the program left bytes unread, the feeder may sit in write,
  // and it is released when the last reading end closes.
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
  // A test may have taken rights away from the directory, and its entries cannot be removed
  // without write and search permission. Errors are dropped, so a failed clean-up does not fail
  // the test.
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
    // Lines come in with bare line feeds, and a carriage return goes in front of each one. Text
    // that already had both would end up with two carriage returns.
    if (c == '\n') translated += '\r';
    translated += c;
  }
  return translated;
}

std::string Console(const std::string& messages) { return Listing("\tZondrel's Varodine\n\n\n" + messages); }

namespace {

// Adds `count` bytes of `file` from `position` on to the FNV-1a `hash`.
void HashRange(std::ifstream& file, std::uintmax_t position, std::uintmax_t count, std::uint64_t& hash) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::vector<char> chunk(kChunk);
  file.clear();
  file.seekg(static_cast<std::streamoff>(position));
  while (count > 0 && file) {
    file.read(chunk.data(), static_cast<std::streamsize>(count < kChunk ? count : kChunk));
    const std::size_t got = static_cast<std::size_t>(file.gcount());
    if (got == 0) return;
    // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper bits
    // of the hash as well.
    for (std::size_t i = 0; i < got; ++i) hash = (hash ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ULL;
    count -= got;
  }
}

// FNV-1a over a file's bytes; of a file larger than 64 MiB, over its first
// and last MiB only, so that a sparse file of gibibytes is cheap to watch.
std::uint64_t FileChecksum(const std::string& path, std::uintmax_t size) {
  constexpr std::uintmax_t kMebibyte = std::uintmax_t{1} << 20;
  std::ifstream file(path, std::ios::binary);
  std::uint64_t hash = 14695981039346656037ULL;
  if (size <= 64 * kMebibyte) {
    HashRange(file, 0, size, hash);
  } else {
    HashRange(file, 0, kMebibyte, hash);
    // Past 64 MiB the two ranges cannot overlap. A change between them leaves the hash as it was,
    // and FileState has size and modification time beside it to show one.
    HashRange(file, size - kMebibyte, kMebibyte, hash);
  }
  return hash;
}

}  // namespace

bool RunsAsRoot() { return geteuid() == 0; }

ProgramRun RunProgramAsUnprivilegedUser(const std::vector<std::string>& arguments) {
  // A copy of the program in a directory that every user can enter, since the
  // build tree may lie where the unprivileged user cannot reach.
  const std::string directory = MakeScratchDirectory();
  ChildSetup setup;
  setup.program = directory + "/varodine";
  setup.unprivileged = RunsAsRoot();
  std::filesystem::copy_file(VARODINE_PROGRAM, setup.program);
  // mkdtemp makes a directory for its owner alone. Files named in the arguments need the same
  // access, which is up to the caller.
  chmod(directory.c_str(), 0755);
  chmod(setup.program.c_str(), 0755);
  const int inputFd = open("/dev/null", O_RDONLY);
  if (inputFd < 0) throw std::runtime_error("cannot open /dev/null");
  ProgramRun run = Run(arguments, inputFd, setup);
  close(inputFd);
  RemoveScratchDirectory(directory);
  return run;
}

ProgramRun RunProgramWithClosedInput(const std::vector<std::string>& arguments) {
  ChildSetup setup;
  setup.closeInput = true;
  return Run(arguments, -1, setup);
}

std::string FileState(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow a link, so a link to a directory is reported as a link and not
  // by its entries.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!std::filesystem::exists(status)) return "absent";
  if (std::filesystem::is_symlink(status)) return "link to " + std::filesystem::read_symlink(path, error).string();
  if (std::filesystem::is_directory(status)) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string state = "directory:";
    for (const std::string& name : names) state += " " + name;
    return state;
  }
  if (!std::filesystem::is_regular_file(status)) return "special file";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "unreadable status";
  std::ostringstream state;
  // The mask drops the file type, so 0100644 prints as 644. Nanoseconds are not padded: 7 of them
  // after second 5 print as 5.7, which serves to compare states but not as a decimal number.
  state << "file of " << info.st_size << " bytes, mode " << std::oct << (info.st_mode & 07777) << ", modified "
        << std::dec << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << ", checksum " << std::hex
        << FileChecksum(path, static_cast<std::uintmax_t>(info.st_size));
  return state.str();
}

}  // namespace varodine
