/*
 * Runs the program under test in a forked child and returns both of its console streams, its exit
 * code and how far it read into its standard input. RunSource sets up the pipes and the command
 * before the fork; DrainBoth empties the pipes before the child is waited for, so a child with
 * much output cannot block for ever.
 */
#include "run_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace varodine {

namespace {

std::string Named(const char* variable, const char* otherwise) {
  const char* named = std::getenv(variable);
  return named != nullptr && *named != '\0' ? named : otherwise;
}

// Reads both pipes to their ends, whichever has something, so that neither
// fills up while the other is drained.
void DrainBoth(int outFd, int errFd, SourceRun& run) {
  pollfd pipes[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (poll(pipes, 2, -1) < 0) throw std::runtime_error("poll");
    for (int k = 0; k < 2; ++k) {
      if (pipes[k].fd < 0 || pipes[k].revents == 0) continue;
      const ssize_t got = read(pipes[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[k]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // poll skips negative descriptors, so a finished pipe drops out while the other goes on.
        pipes[k].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

SourceRun RunSource(const std::vector<std::string>& arguments, const std::string& standardInput) {
  const int inputFd = open(standardInput.c_str(), O_RDONLY);
  if (inputFd < 0) throw std::runtime_error("cannot open " + standardInput);
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> command = arguments;
  command.insert(command.begin(), Named("VARODINE_TEST_PROGRAM", VARODINE_PROGRAM));
  const std::string launcher = Named("VARODINE_TEST_LAUNCHER", "");
  if (!launcher.empty()) command.insert(command.begin(), launcher);
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(inputFd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (const int fd : {inputFd, out[0], out[1], err[0], err[1]}) close(fd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With the parent's writing ends closed, the pipes end when the child's do.
  close(out[1]);
  close(err[1]);
  SourceRun run;
  DrainBoth(out[0], err[0], run);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The descriptor that dup2 gave the child shares its file offset with inputFd, so the child's
  // reads show here. Input that cannot be sought, such as a pipe, gives -1.
  run.inputRead = static_cast<long long>(lseek(inputFd, 0, SEEK_CUR));
  close(inputFd);
  return run;
}

}  // namespace varodine
