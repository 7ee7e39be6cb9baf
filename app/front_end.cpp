#include "app/front_end.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "app/console.h"
#include "app/files.h"
#include "app/offset_argument.h"
#include "listing/listing.h"

namespace varodine {

namespace {

constexpr const char* kUsageText[] = {
    "Standard Format: Varodine.exe [Flags] \"S.bin\" \"D.asm\" [Start] [End]\n\n",
    "\"S.bin\" is the binary program you are disassembling.\n",
    "\"D.asm\" is the file you would like the disassembly saved to.\n",
    "[Start] and [End] are decimal numbers for where to start and stop parsing.\n\n",
    "Do not include any brackets or quotes for the files or offsets.\n",
    "No flags are currently available, but will be in a future build!\n\n",
    "Press Enter to exit. ",
};

constexpr const char* kInputFailed = "Input file failed to open! Press Enter to exit. ";
constexpr const char* kOutputFailed = "Failed to open output file! Press Enter to exit. ";
constexpr const char* kSameFile = "Input and output are the same file! Press Enter to exit. ";
constexpr const char* kNegativeStart = "Start offset must not be negative! Press Enter to exit. ";
constexpr const char* kTooLarge = "Input file is too large! Press Enter to exit. ";
constexpr const char* kReadFailed = "Failed to read input file! Press Enter to exit. ";
constexpr const char* kWriteFailed = "Failed to write output file! Press Enter to exit. ";
constexpr const char* kParsed = "The file has been parsed. Press Enter to exit. ";

// Threads that list chunks of the image beside this one, each of them (and
// this one) writing the chunks that it listed, in turn: with four in all the
// writes are already the limit, and with six the listing takes 1.1-1.3
// times as long (the writes slow down beside more listing threads).
constexpr unsigned kMostListingThreads = 3;

// One more listing thread for each processor that the program may run on,
// up to kMostListingThreads; none on one processor, where this thread lists
// alone.
unsigned ListingThreads() {
  unsigned processors = std::thread::hardware_concurrency();
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
  return std::clamp(processors, 1u, kMostListingThreads + 1) - 1;
}

void WriteOffsetLine(const char* label, std::int32_t value) {
  WriteConsole(label);
  WriteConsole(std::to_string(value).c_str());
  WriteConsole("\n");
}

// Writes the listing of the image from `cursor` on; false if a write failed.
bool WriteListing(const Image& image, std::int32_t cursor, std::int32_t endOffset, unsigned threads,
                  OutputFile& output) {
  return ListImageInParallel(image, cursor, endOffset, static_cast<int>(threads), kListingChunkBytes,
                             [&output](std::string_view block) { return WriteOutputBlock(output, block); });
}

}  // namespace

int RunVarodine(int argc, char** argv) {
  WriteConsole("\tZondrel's Varodine\n\n");
  WriteConsole("\n");
  std::fflush(stdout);

  if (argc <= 1) {
    for (const char* piece : kUsageText) WriteConsole(piece);
    WaitForEnter();
    return 0;
  }

  std::FILE* input = OpenInputFile(argv[1]);
  if (input == nullptr) return EndRun(kInputFailed, 1);
  if (argc < 3) {
    std::fclose(input);
    return EndRun(kOutputFailed, 1);
  }
  const char* outputPath = argv[2];
  if (IsSameFile(argv[1], outputPath)) {
    std::fclose(input);
    return EndRun(kSameFile, 1);
  }

  OutputFile output = OpenOutputFile(outputPath);
  if (output.stream == nullptr) {
    std::fclose(input);
    return EndRun(kOutputFailed, 1);
  }
  const bool hasStart = argc > 3;
  const bool hasEnd = argc > 4;
  const std::int32_t startOffset = hasStart ? ConvertOffset(argv[3]) : 0;
  const std::int32_t endOffset = hasEnd ? ConvertOffset(argv[4]) : -1;
  if (startOffset < 0) {
    std::fclose(input);
    AbandonOutputFile(output);
    return EndRun(kNegativeStart, 1);
  }

  // A regular file is mapped; anything else is read into `storage`. Its
  // pages are mapped all at once where this thread lists alone (on one
  // processor real code lists 15-30% faster so); with more listing threads,
  // each maps the pages of its own chunks as it reads them, beside the
  // others' work, instead of this thread mapping them all before any
  // listing starts (15 processors: 5-8% faster; two: 2-4%).
  Image image;
  std::vector<std::uint8_t> storage;
  const unsigned threads = ListingThreads();
  const bool mapped = MapImage(input, image, threads == 0);
  const LoadStatus loaded = mapped ? LoadStatus::Loaded : LoadImage(input, storage);
  if (!mapped) image = Image(storage);
  std::fclose(input);
  if (loaded != LoadStatus::Loaded) {
    AbandonOutputFile(output);
    return EndRun(loaded == LoadStatus::TooLarge ? kTooLarge : kReadFailed, 1);
  }
  if (!TruncateOutputFile(output)) {
    if (mapped) UnmapImage(image);
    AbandonOutputFile(output);
    return EndRun(kOutputFailed, 1);
  }

  if (hasStart) WriteOffsetLine("Starting at offset ", startOffset);
  if (hasEnd) WriteOffsetLine("Ending at offset ", endOffset);
  std::fflush(stdout);
  if (mapped) ReportLostMappedInputAs(kReadFailed);

  bool written = WriteListing(image, startOffset, endOffset, threads, output);
  if (mapped) UnmapImage(image);
  std::vector<std::uint8_t>().swap(storage);
  written = CloseOutputFile(output) && written;
  if (!written) return EndRun(kWriteFailed, 1);
  return EndRun(kParsed, 0);
}

}  // namespace varodine
