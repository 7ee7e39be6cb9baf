/*
 * Runs the whole command: the parsed arguments either end the run at once with a text and an exit
 * code, or lead on to loading the hints files, loading the image and producing the source. The
 * source streams through a block buffer into the output file, so it is not held whole in memory
 * here. Failures become one line on standard error plus an exit code, and a finished run prints
 * its counts on standard output. The steps are ordered so that bad hints, an unreadable input or a
 * refused entry are found before the output file loses its old contents.
 */
#include "app/source_front_end.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/files.h"
#include "app/source_arguments.h"
#include "varodine/source.h"

namespace varodine {

namespace {

constexpr const char* kUsageText =
    "Usage: varodine-source INPUT OUTPUT [OPTION]...\n"
    "Writes to OUTPUT an assembler source of INPUT, a raw Motorola 68000 code\n"
    "image: the code traced from the exception vectors and the entries, data as\n"
    "data, a label at every target. It assembles back to the same bytes with:\n"
    "  m68k-linux-gnu-as -m68000 --mri -o image.o OUTPUT\n"
    "  m68k-linux-gnu-ld -Ttext=BASE -o image.elf image.o\n"
    "  m68k-linux-gnu-objcopy -O binary -j .text image.elf image.bin\n"
    "\n"
    "Options:\n"
    "  --base ADDRESS          the address of the image's first byte (default 0)\n"
    "  --entry ADDRESS         code starts at ADDRESS (any number of times)\n"
    "  --no-vectors            the image does not start with the exception vectors\n"
    "  --pointer-scan          also take code that only pointers in the data reach\n"
    "  --hints FILE            hints: entries, code, data, tables, numbers, addresses,\n"
    "                          labels and comments, one a line (any number of times;\n"
    "                          a later file wins)\n"
    "  --symbols FILE          a symbol list as nm prints it, as hints\n"
    "  --executed FILE         the code addresses an emulator ran, one a line, as entries\n"
    "  --platform NAME         what lies outside the image: mega-drive (the console's\n"
    "                          header, RAM and ports), flat (nothing), or detect\n"
    "                          (the default: mega-drive when \"SEGA\" is at $100)\n"
    "  --linear [START [END]]  decode from offset START (default 0) up to offset\n"
    "                          END (default the end) one instruction after another,\n"
    "                          as varodine lists them\n"
    "  --help                  show this text\n"
    "  --version               show the version\n"
    "\n"
    "ADDRESS, START and END are decimal, or hexadecimal after 0x or $ (quote a $\n"
    "in the shell); START and END are offsets in INPUT.\n"
    "This program is a tool for scripts and terminals: it never waits for Enter.\n"
    "Exit status: 0 when the source is written, 1 when a file cannot be read or\n"
    "written, 2 for a wrong option, value or entry.\n";

// The last lines of the usage text state these three values to the user, so a change here needs
// one there too.
constexpr int kWritten = 0;
constexpr int kFileFailed = 1;
constexpr int kWrongUse = 2;

// The source's bytes on their way to the output file, a block of a mebibyte
// at a time. The file is emptied only as the first bytes go out, so that a
// run that the map refuses (an entry outside the image) leaves it as it was.
class OutputBlocks : public std::streambuf {
 public:
  // The buffer keeps a reference, so `output` has to outlive it. Nothing is written on
  // destruction: the last, partly filled block reaches the file only through Finish().
  explicit OutputBlocks(OutputFile& output) : output_(output), block_(kBlockBytes) { Restart(); }

  // Whether any of the source has reached the file.
  bool Started() const { return started_; }

  // Writes what is left (and empties the file first, should nothing have
  // been written yet); false if a write failed, now or before.
  bool Finish() { return Write(true); }

 protected:
  // Called by the stream when the block is full. Write() sends the block out and makes it empty
  // again, so there is room for `c` at its start. A source of 2.5 MiB passes here twice, and
  // Finish() writes the remaining half mebibyte.
  int_type overflow(int_type c) override {
    if (!Write(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    // An `eof` argument carries no character and only asks for the block to go out; not_eof turns
    // it into another value, since returning eof would report failure.
    return traits_type::not_eof(c);
  }
  // A flush sends out a partly filled block, but with nothing pending it neither writes nor
  // empties the file.
  int sync() override { return Write(false) ? 0 : -1; }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  void Restart() { setp(block_.data(), block_.data() + block_.size()); }

  // A failure sticks: after one failed truncation or write, each later call returns false without
  // touching the file, so Finish() also reports errors from earlier blocks.
  bool Write(bool last) {
    if (failed_) return false;
    const std::string_view block(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // An empty block counts only at the end, where it still has to empty the file for a source of
    // no bytes.
    if (block.empty() && !last) return true;
    if (!started_) {
      started_ = true;
      failed_ = !TruncateOutputFile(output_);
    }
    if (!failed_ && !block.empty()) failed_ = !WriteOutputBlock(output_, block);
    Restart();
    return !failed_;
  }

  OutputFile& output_;
  std::vector<char> block_;
  bool started_ = false;
  bool failed_ = false;
};

// "varodine-source: MESSAGE" on standard error; returns `exitCode`.
int Refuse(std::string_view message, int exitCode) {
  std::string line = "varodine-source: ";
  line += message;
  line += '\n';
  // The line is built first and sent in one call, newline included.
  std::fputs(line.c_str(), stderr);
  return exitCode;
}

int RefuseFile(std::string_view what, const char* path, int exitCode = kFileFailed) {
  std::string message{what};
  message += ": ";
  message += path;
  return Refuse(message, exitCode);
}

// The option that the map refused, as it was typed, and why.
int RefuseMap(const SourceArguments& arguments, const SourceResult& result) {
  std::string message;
  // `failedEntry` is an index into `entryTexts`, which has the order of map.entries. If it lies
  // outside that list, no typed option can be quoted, and the message falls through to the general
  // "the code map".
  const bool entry = result.mapStatus == MapStatus::EntryOutsideImage || result.mapStatus == MapStatus::EntryOdd;
  if (entry && result.failedEntry >= 0 && static_cast<std::size_t>(result.failedEntry) < arguments.entryTexts.size()) {
    message = "--entry ";
    message += arguments.entryTexts[static_cast<std::size_t>(result.failedEntry)];
  } else if (result.mapStatus == MapStatus::RangeOutsideImage) {
    message = arguments.linearText;
  } else if (result.mapStatus == MapStatus::ImageTooLarge) {
    // The fault is in the file and not in an option, so this gives exit code 1 where the other
    // refusals here give 2.
    return RefuseFile("input file is too large (2 GiB or more)", arguments.inputPath);
  } else if (result.mapStatus == MapStatus::HintsRefused) {
    // The hints message stands alone, without the status text that the other cases get below.
    return Refuse(result.hintsError.message, kWrongUse);
  } else {
    message = "the code map";
  }
  message += ": ";
  message += MapStatusText(result.mapStatus);
  return Refuse(message, kWrongUse);
}

// "12 lines of code", "1 line of code".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text += ' ';
  // Only exactly 1 takes the singular, so a count of 0 reads "0 labels".
  text += count == 1 ? one : many;
  return text;
}

// "OUTPUT: 12 lines of code, 3 lines of data, 0 instructions kept as dc.w, 4 labels".
void ReportWritten(const char* outputPath, const SourceResult& result) {
  std::string line = outputPath;
  line += ": " + Counted(result.codeLines, "line of code", "lines of code");
  line += ", " + Counted(result.dataLines, "line of data", "lines of data");
  line += ", " + Counted(result.keptWords, "instruction kept as dc.w", "instructions kept as dc.w");
  line += ", " + Counted(result.labels, "label", "labels") + "\n";
  std::fputs(line.c_str(), stdout);
}

}  // namespace

int RunVarodineSource(int argc, char** argv) {
  const SourceArguments arguments = ReadSourceArguments(argc - 1, argv + 1);
  // Just Write gets past this switch; the other requests return before any file is opened.
  switch (arguments.request) {
    case SourceRequest::Help:
      std::fputs(kUsageText, stdout);
      return kWritten;
    case SourceRequest::Version:
      std::fputs("varodine-source " VARODINE_VERSION "\n", stdout);
      return kWritten;
    case SourceRequest::Wrong:
      return Refuse(arguments.error + " (varodine-source --help shows the usage)", kWrongUse);
    case SourceRequest::Write:
      break;
  }

  // The hints first: a file that cannot be read, or a line of one, leaves
  // the output as it is.
  Hints hints;
  // All files add to the same `hints`, in command line order, which is what lets a later file win.
  for (const auto& [path, source] : arguments.hintFiles) {
    std::FILE* file = OpenInputFile(path);
    if (file == nullptr) return RefuseFile("hints file failed to open", path);
    std::vector<std::uint8_t> bytes;
    const LoadStatus read = LoadImage(file, bytes);
    // Closed before the status is looked at, so that the failure return below leaves no file open.
    std::fclose(file);
    if (read != LoadStatus::Loaded) return RefuseFile("failed to read hints file", path);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const HintsError error = ReadHints(text, std::filesystem::path(path).filename().string(), source, hints);
    if (!error.ok()) return Refuse(error.message, kWrongUse);
  }

  std::FILE* input = OpenInputFile(arguments.inputPath);
  if (input == nullptr) return RefuseFile("input file failed to open", arguments.inputPath);
  // Checked before the output is opened, because the source would otherwise replace the image it
  // was made from.
  if (IsSameFile(arguments.inputPath, arguments.outputPath)) {
    std::fclose(input);
    return RefuseFile("input and output are the same file", arguments.outputPath);
  }
  // From here on, each way out has to pass through CloseOutputFile or AbandonOutputFile.
  OutputFile output = OpenOutputFile(arguments.outputPath);
  if (output.stream == nullptr) {
    std::fclose(input);
    return RefuseFile("failed to open output file", arguments.outputPath);
  }
  std::vector<std::uint8_t> image;
  const LoadStatus loaded = LoadImage(input, image);
  std::fclose(input);
  if (loaded != LoadStatus::Loaded) {
    AbandonOutputFile(output);
    if (loaded == LoadStatus::TooLarge) return RefuseFile("input file is too large (2 GiB or more)", arguments.inputPath);
    return RefuseFile("failed to read input file", arguments.inputPath);
  }

  // The header names the input by its file name alone, so that the source
  // does not depend on the folder it was made in.
  const std::string inputName = std::filesystem::path(arguments.inputPath).filename().string();
  SourceOptions options;
  options.map = arguments.map;
  // This has to follow the assignment of the whole `map`, which would overwrite the hints if it
  // came second.
  options.map.hints = std::move(hints);
  options.inputName = inputName;
  OutputBlocks blocks(output);
  std::ostream stream(&blocks);
  const SourceResult result = WriteSource(Image(image), options, stream);
  if (result.status == SourceStatus::MapRefused) {
    // Once a block has gone out the old contents are lost, so the file is closed as a written one;
    // before that it is given up without having been emptied.
    if (blocks.Started()) {
      CloseOutputFile(output);
    } else {
      AbandonOutputFile(output);
    }
    return RefuseMap(arguments, result);
  }
  // Finish() runs only if the source was completed, so after another status the pending block is
  // not written.
  bool written = result.status == SourceStatus::Ok && blocks.Finish();
  // The close stands first in the condition so that it happens even when `written` is already
  // false. Its own result counts too: success is reported only after the file has closed without
  // error.
  written = CloseOutputFile(output) && written;
  if (!written) return RefuseFile("failed to write output file", arguments.outputPath);
  ReportWritten(arguments.outputPath, result);
  return kWritten;
}

}  // namespace varodine
