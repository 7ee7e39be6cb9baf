#include "app/checksum_front_end.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/checksum_arguments.h"
#include "app/files.h"
#include "platform/mega_drive.h"
#include "text/hex_text.h"
#include "text/image.h"

namespace varodine {

namespace {

constexpr const char* kUsageText =
    "Usage: varodine-checksum IMAGE [OPTION]...\n"
    "Renews the checksum in the header of IMAGE, a Mega Drive cartridge (\"SEGA\"\n"
    "at $100): the word at $18E gets the 16-bit sum of the big-endian words from\n"
    "$200 to the image's end, a last odd byte as the high byte of a word. Where\n"
    "the checksum holds already, IMAGE is left as it is; otherwise the renewed\n"
    "image goes to a new file beside it, which then takes its place.\n"
    "\n"
    "Options:\n"
    "  --check            compare the checksum with the sum and write nothing\n"
    "  -o, --output OUT   write the renewed image to OUT, leaving IMAGE as it is\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "This program is a tool for scripts and terminals: it never waits for Enter.\n"
    "Exit status: 0 when the checksum is written or holds, 1 when --check finds\n"
    "that it does not hold, 2 for a wrong option, a file that cannot be read or\n"
    "written, or an image that is not a Mega Drive cartridge.\n";

constexpr int kDone = 0;  // written, holds, or the usage or version shown
constexpr int kDoesNotHold = 1;  // --check
constexpr int kRefused = 2;

// Where the header keeps the checksum, from the header's own fields.
constexpr std::size_t ChecksumOffset() {
  for (const platform::HeaderField& field : platform::kHeaderFields) {
    if (field.kind == platform::HeaderFieldKind::Checksum) return static_cast<std::size_t>(field.offset);
  }
  return 0;
}
constexpr std::size_t kChecksumOffset = ChecksumOffset();
static_assert(kChecksumOffset != 0, "the header has a checksum field");

// "varodine-checksum: MESSAGE: PATH" (without the path when there is none).
int Refuse(std::ostream& err, std::string_view message, const char* path = nullptr) {
  std::string line = "varodine-checksum: ";
  line += message;
  if (path != nullptr) {
    line += ": ";
    line += path;
  }
  line += '\n';
  err << line << std::flush;
  return kRefused;
}

// "$1A2B".
std::string Word(std::uint16_t value) {
  std::string text = "$0000";
  WriteHexWord(text.data() + 1, value);
  return text;
}

// "PATH: checksum $1A2B" and the rest of the line, on `out`.
void Report(std::ostream& out, const char* path, std::uint16_t checksum, const std::string& rest) {
  out << std::string(path) + ": checksum " + Word(checksum) + rest + "\n" << std::flush;
}

// Reads the whole image; false, with the refusal on `err`, when it cannot.
bool ReadImage(const char* path, std::vector<std::uint8_t>& image, std::ostream& err) {
  std::FILE* input = OpenInputFile(path);
  if (input == nullptr) {
    Refuse(err, "input file failed to open", path);
    return false;
  }
  const LoadStatus loaded = LoadImage(input, image);
  std::fclose(input);
  if (loaded == LoadStatus::TooLarge) Refuse(err, "input file is too large (2 GiB or more)", path);
  if (loaded == LoadStatus::ReadFailed) Refuse(err, "failed to read input file", path);
  return loaded == LoadStatus::Loaded;
}

// Writes the renewed image to `path`; false, with the refusal on `err`,
// when it is not written (and the file at `path` is as it was).
bool WriteImage(const char* path, const std::vector<std::uint8_t>& image, std::ostream& err) {
  switch (ReplaceFileBytes(path, image)) {
    case ReplaceStatus::Replaced:
      return true;
    case ReplaceStatus::NotARegularFile:
      Refuse(err, "output is not a regular file", path);
      return false;
    case ReplaceStatus::CreateFailed:
      Refuse(err, "failed to create a new file beside the output file", path);
      return false;
    case ReplaceStatus::WriteFailed:
      break;
  }
  Refuse(err, "failed to write output file", path);
  return false;
}

}  // namespace

int RunVarodineChecksum(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const ChecksumArguments arguments = ReadChecksumArguments(argc - 1, argv + 1);
  switch (arguments.request) {
    case ChecksumRequest::Help:
      out << kUsageText << std::flush;
      return kDone;
    case ChecksumRequest::Version:
      out << "varodine-checksum " VARODINE_VERSION "\n" << std::flush;
      return kDone;
    case ChecksumRequest::Wrong:
      return Refuse(err, arguments.error + " (varodine-checksum --help shows the usage)");
    case ChecksumRequest::Renew:
    case ChecksumRequest::Check:
      break;
  }

  const char* imagePath = arguments.imagePath;
  std::vector<std::uint8_t> image;
  if (!ReadImage(imagePath, image, err)) return kRefused;
  if (!platform::IsMegaDriveImage(image)) {
    return Refuse(err, "not a Mega Drive image (no \"SEGA\" at $100, or shorter than $200 bytes)", imagePath);
  }
  const auto stored = static_cast<std::uint16_t>(ImageBytes(image, kChecksumOffset, 2));
  const std::uint16_t sum = platform::MegaDriveChecksum(image);

  const bool holds = stored == sum;
  if (arguments.request == ChecksumRequest::Check) {
    Report(out, imagePath, stored, ", the words sum to " + Word(sum) + (holds ? ": it holds" : ": it does not hold"));
    return holds ? kDone : kDoesNotHold;
  }

  // A checksum that holds in place is not written again: the file keeps its
  // bytes and its time. A copy to OUT is written all the same.
  const bool inPlace = arguments.outputPath == nullptr || IsSameFile(imagePath, arguments.outputPath);
  const char* target = arguments.outputPath != nullptr ? arguments.outputPath : imagePath;
  if (holds && inPlace) {
    Report(out, target, sum, " holds already");
    return kDone;
  }
  image[kChecksumOffset] = static_cast<std::uint8_t>(sum >> 8);
  image[kChecksumOffset + 1] = static_cast<std::uint8_t>(sum);
  if (!WriteImage(target, image, err)) return kRefused;
  Report(out, target, sum,
         holds ? " holds already (copied from " + std::string(imagePath) + ")" : " written (it was " + Word(stored) + ")");
  return kDone;
}

}  // namespace varodine
