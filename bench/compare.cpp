// The end-to-end comparison: lists each input with varodine and with
// binutils' objdump, and writes as many bytes as varodine's listing with the
// floor program, several times each, and prints the median wall times, the
// ratios varodine/floor and objdump/varodine and varodine's peak memory.
// The floor writes the same bytes from memory through the program's own
// output functions (its first run's line says how: the writes and the space
// reserved ahead). With --before, another build of varodine runs in the same
// rounds (before, varodine, floor, in turn), for a before-and-after
// comparison that the host's drift touches alike.
//   varodine_compare --varodine=PATH --floor=PATH [--before=PATH]
//                    [--objdump=PATH|none] [--runs=N] [--objdump-runs=N]
//                    --work=DIR INPUT...
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// POSIX leaves this declaration to the program; RunProgram hands it to posix_spawnp so that each
// child inherits the environment.
extern char** environ;

namespace {

// Filled by ReadOptions. An empty `before` leaves out the earlier build, and an `objdump` of
// "none" leaves out objdump.
struct Options {
  std::string varodine;
  std::string floor;
  std::string before;
  std::string objdump = "m68k-linux-gnu-objdump";
  std::string work;
  int runs = 5;
  int objdumpRuns = 3;
  std::vector<std::string> inputs;
};

// `ok` starts false, so RunProgram's early returns already report failure; the figures count only
// when it is true.
struct RunResult {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

// Runs `arguments` with standard input from /dev/null and standard output to
// `stdoutPath`, and measures its wall time and peak resident memory.
RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& stdoutPath) {
  // The pointers borrow the strings in `arguments`, which must outlive the spawn. The list has to
  // end in a null pointer.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens take place in the child, so this process keeps its own streams; standard error is
  // not redirected, and the child's messages stay visible.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  RunResult result;
  // Started just before the spawn, so the time includes creating and loading the process.
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  // A name without a slash is looked up in PATH, which is how the default objdump name is found.
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child. RUSAGE_CHILDREN would give the largest peak of all
  // children so far, and a big objdump run would hide varodine's own.
  if (wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKiB = usage.ru_maxrss;
  // A child ended by a signal fails just like one with a nonzero exit code.
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// Sorts its own copy, so the caller's times stay in run order for AllRuns. {3, 1, 2} gives 2, {4,
// 1, 3, 2} gives (2 + 3) / 2 = 2.5, and no values give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long long FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// Reads 1 MiB at a time, so memory stays flat however long the listing is. A last line without a
// newline is not counted; a file that cannot be opened gives -1.
long long CountLines(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  std::vector<char> block(std::size_t{1} << 20);
  long long lines = 0;
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    lines += std::count(block.data(), block.data() + got, '\n');
  }
  std::fclose(file);
  return lines;
}

// Removes the previous run's output first, so that no run pays for emptying
// another's file.
RunResult TimedRun(const std::vector<std::string>& arguments, const std::string& output,
                   const std::string& stdoutPath) {
  // Done before RunProgram starts its clock. The result is ignored because on a first run there
  // may be nothing to remove.
  std::remove(output.c_str());
  return RunProgram(arguments, stdoutPath);
}

std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string AllRuns(const std::vector<double>& values) {
  std::string text;
  for (double value : values) {
    if (!text.empty()) text += ' ';
    text += Seconds(value);
  }
  return text;
}

// The work files have the same names for every input, so inputs are compared one after another,
// and two comparisons at once need separate work directories.
bool CompareOne(const Options& options, const std::string& input) {
  const std::string listing = options.work + "/varodine.asm";
  const std::string floorOutput = options.work + "/floor.asm";
  const std::string objdumpOutput = options.work + "/objdump.asm";
  const bool withObjdump = options.objdump != "none";

  // One untimed run gives the listing's size for the floor and warms the
  // page cache for every program alike.
  if (!TimedRun({options.varodine, input, listing}, listing, "/dev/null").ok) {
    std::fprintf(stderr, "varodine failed on %s\n", input.c_str());
    return false;
  }
  // Measured before the rounds start, because the --before build writes its listing to the same
  // path.
  const long long listingBytes = FileSize(listing);
  const long long lines = CountLines(listing);
  // One untimed run of the floor, which says how it writes.
  const std::string floorNote = options.work + "/floor.txt";
  if (!TimedRun({options.floor, floorOutput, std::to_string(listingBytes)}, floorOutput, floorNote).ok) {
    std::fprintf(stderr, "the floor failed on %s\n", input.c_str());
    return false;
  }

  const bool withBefore = !options.before.empty();
  // Entry i of the time and ratio vectors belongs to round i; the ratios rely on that pairing.
  std::vector<double> varodineTimes, floorTimes, objdumpTimes, beforeTimes, floorRatios, beforeRatios;
  long peakKiB = 0;
  // Goes on to the larger count while each program stops at its own: with 5 runs and 3 objdump
  // runs, rounds 0 to 2 include objdump and rounds 3 and 4 do not.
  for (int run = 0; run < std::max(options.runs, options.objdumpRuns); ++run) {
    if (run < options.runs) {
      if (withBefore) {
        const RunResult before = TimedRun({options.before, input, listing}, listing, "/dev/null");
        if (!before.ok) return false;
        beforeTimes.push_back(before.seconds);
      }
      const RunResult own = TimedRun({options.varodine, input, listing}, listing, "/dev/null");
      const RunResult floor =
          TimedRun({options.floor, floorOutput, std::to_string(listingBytes)}, floorOutput, "/dev/null");
      if (!own.ok || !floor.ok) return false;
      varodineTimes.push_back(own.seconds);
      floorTimes.push_back(floor.seconds);
      // Divided within the round, so that a slow spell hitting both cancels out: 0.30 / 0.10 and
      // 0.60 / 0.20 are both 3.
      floorRatios.push_back(own.seconds / floor.seconds);
      // back() is this round's time, pushed a few lines above.
      if (withBefore) beforeRatios.push_back(own.seconds / beforeTimes.back());
      // The highest peak of the timed runs, not their median.
      peakKiB = std::max(peakKiB, own.peakKiB);
    }
    if (withObjdump && run < options.objdumpRuns) {
      // -D with -b binary disassembles the raw file as one stretch of code. objdump lists to
      // standard output, so the same path serves as the file to remove and the redirection target.
      const RunResult objdump = TimedRun({options.objdump, "-D", "-b", "binary", "-m", "m68k:68000", input},
                                         objdumpOutput, objdumpOutput);
      if (!objdump.ok) {
        std::fprintf(stderr, "%s failed on %s\n", options.objdump.c_str(), input.c_str());
        return false;
      }
      objdumpTimes.push_back(objdump.seconds);
    }
  }
  std::remove(listing.c_str());
  std::remove(floorOutput.c_str());
  std::remove(objdumpOutput.c_str());

  const long long inputBytes = FileSize(input);
  const double own = Median(varodineTimes);
  const double floor = Median(floorTimes);
  std::printf("%s: %lld bytes, listing %lld bytes in %lld lines\n", input.c_str(), inputBytes, listingBytes, lines);
  // Only the note's first line is shown. fgets keeps its newline, so the format adds none; a note
  // that cannot be read just leaves the line out.
  if (std::FILE* note = std::fopen(floorNote.c_str(), "r")) {
    char text[512];
    if (std::fgets(text, sizeof text, note) != nullptr) std::printf("  %s", text);
    std::fclose(note);
  }
  std::remove(floorNote.c_str());
  if (withBefore) {
    const double before = Median(beforeTimes);
    std::printf("  %-9s median %8s s   runs %s\n", "before", Seconds(before).c_str(), AllRuns(beforeTimes).c_str());
    // The first figure divides two medians, the second is the median of per-round ratios, and the
    // two methods can differ: times {1, 2, 6} against {2, 1, 3} have equal medians, yet their
    // ratios 0.5, 2, 2 have the median 2.
    std::printf("  before/floor %.2f   varodine/before %.2f (median of the runs' own ratios)\n", before / floor,
                Median(beforeRatios));
  }
  std::printf("  %-9s median %8s s   runs %s\n", "varodine", Seconds(own).c_str(), AllRuns(varodineTimes).c_str());
  std::printf("  %-9s median %8s s   runs %s\n", "floor", Seconds(floor).c_str(), AllRuns(floorTimes).c_str());
  // min_element and max_element need at least one ratio: ReadOptions insists on a positive run
  // count, and a failed round has returned before this.
  std::printf("  varodine/floor run by run: median %.2f, %.2f to %.2f\n", Median(floorRatios),
              *std::min_element(floorRatios.begin(), floorRatios.end()),
              *std::max_element(floorRatios.begin(), floorRatios.end()));
  if (withObjdump) {
    const double objdump = Median(objdumpTimes);
    std::printf("  %-9s median %8s s   runs %s\n", "objdump", Seconds(objdump).c_str(),
                AllRuns(objdumpTimes).c_str());
    // Ratios of the medians, unlike the run-by-run line above. The divisions go opposite ways: a
    // lower first figure and a higher second one both favour varodine.
    std::printf("  varodine/floor %.2f   objdump/varodine %.1f\n", own / floor, objdump / own);
  } else {
    std::printf("  varodine/floor %.2f\n", own / floor);
  }
  // 4,000,000 lines in 0.5 s print as 8.0 M lines/s. The peak is in KiB and the input in bytes,
  // hence the different divisors for MiB.
  std::printf("  varodine: %.1f M lines/s; peak memory %.1f MiB for %.1f MiB of input\n", lines / own / 1e6,
              peakKiB / 1024.0, inputBytes / 1048576.0);
  // Shows each input's result as soon as it is ready, even when standard output is a pipe or a
  // file and therefore block-buffered.
  std::fflush(stdout);
  return true;
}

// A value must be joined to its name by "="; a repeated option replaces the earlier value, while
// inputs add up.
bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Cuts the name off by its length: "--runs=7" without its first 7 characters leaves "7".
    const auto value = [&](std::string_view name) { return std::string(argument.substr(name.size())); };
    if (argument.starts_with("--varodine=")) {
      options.varodine = value("--varodine=");
    } else if (argument.starts_with("--floor=")) {
      options.floor = value("--floor=");
    } else if (argument.starts_with("--before=")) {
      options.before = value("--before=");
    } else if (argument.starts_with("--objdump=")) {
      options.objdump = value("--objdump=");
    } else if (argument.starts_with("--work=")) {
      options.work = value("--work=");
    } else if (argument.starts_with("--runs=")) {
      // atoi turns text that is no number into 0, which the final check on `runs` rejects.
      options.runs = std::atoi(value("--runs=").c_str());
    } else if (argument.starts_with("--objdump-runs=")) {
      options.objdumpRuns = std::atoi(value("--objdump-runs=").c_str());
    } else if (argument.starts_with("--")) {
      // Has to follow the known names, since they start with "--" too. "--runs" without "=" also
      // ends here.
      return false;
    } else {
      options.inputs.emplace_back(argument);
    }
  }
  return !options.varodine.empty() && !options.floor.empty() && !options.work.empty() && !options.inputs.empty() &&
         options.runs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fputs(
        "usage: varodine_compare --varodine=PATH --floor=PATH [--before=PATH] [--objdump=PATH|none] [--runs=N] "
        "[--objdump-runs=N] --work=DIR INPUT...\n",
        stderr);
    return 2;
  }
  bool ok = true;
  // CompareOne stands left of && so that it still runs after an earlier input failed; the other
  // way round, the remaining inputs would be skipped.
  for (const std::string& input : options.inputs) ok = CompareOne(options, input) && ok;
  return ok ? 0 : 1;
}
