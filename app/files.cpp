#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include "listing/large_pages.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>
#endif

namespace varodine {

namespace {

// 2,147,483,647 bytes, so that every offset in an accepted image fits a signed 32-bit integer.
constexpr std::uint64_t kLargestImage = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

// The status of an open file, with a 64-bit size: on Windows the plain
// fstat's size has 32 bits, so a file of 4 GiB and 8 bytes would look like 8.
#ifdef _WIN32
using FileStatus = struct _stat64;
int StatusOf(std::FILE* file, FileStatus& status) { return _fstat64(_fileno(file), &status); }
#else
using FileStatus = struct stat;
int StatusOf(std::FILE* file, FileStatus& status) { return fstat(fileno(file), &status); }
#endif

// `size` is set only when the result is true; pipes, devices and a failed status call leave it as
// it was.
bool IsRegularFile(std::FILE* file, std::uint64_t& size) {
  FileStatus status{};
  if (StatusOf(file, status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

LoadStatus LoadRegularFile(std::FILE* input, std::uint64_t size, std::vector<std::uint8_t>& image) {
  if (size > kLargestImage) return LoadStatus::TooLarge;
  try {
    // A large image's room on large pages, as far as they fit in it.
    ReserveOnLargePages(image, static_cast<std::size_t>(size));
    image.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return LoadStatus::TooLarge;
  }
  if (std::fseek(input, 0, SEEK_SET) != 0) return LoadStatus::ReadFailed;
  if (std::fread(image.data(), 1, image.size(), input) != image.size()) return LoadStatus::ReadFailed;
  return LoadStatus::Loaded;
}

// Appends to `image` chunk by chunk, as a pipe tells no size in advance.
LoadStatus LoadStream(std::FILE* input, std::vector<std::uint8_t>& image) {
  try {
    for (;;) {
      const std::size_t used = image.size();
      image.resize(used + kReadChunk);
      const std::size_t got = std::fread(image.data() + used, 1, kReadChunk, input);
      // Cuts off the part of the chunk that was not filled, so that the image ends at the last
      // byte read and the next round appends right there.
      image.resize(used + got);
      // Checked after each chunk, so that an endless device is refused once it passes the limit.
      if (image.size() > kLargestImage) return LoadStatus::TooLarge;
      // fread comes back short at the end of the input and on an error alike; ferror tells the two
      // apart.
      if (got < kReadChunk) return std::ferror(input) ? LoadStatus::ReadFailed : LoadStatus::Loaded;
    }
  } catch (const std::bad_alloc&) {
    return LoadStatus::TooLarge;
  }
}

#ifndef _WIN32
// Set by ReportLostMappedInputAs before the handler is installed. The text is not copied, so it
// must live until the process ends.
const char* lostInputMessage = "";
std::size_t lostInputMessageLength = 0;

std::atomic_flag lostInputReported = ATOMIC_FLAG_INIT;

// Only async-signal-safe calls: the message, the wait for Enter, the exit.
// Several listing threads may fault at once; the first reports, the others
// wait for it to end the process (returning would fault again).
void EndRunOnLostInput(int) {
  if (lostInputReported.test_and_set()) {
    for (;;) pause();
  }
  if (write(STDOUT_FILENO, lostInputMessage, lostInputMessageLength) < 0) _exit(1);
  char key = 0;
  if (read(STDIN_FILENO, &key, 1) < 0) _exit(1);
  _exit(1);
}
#endif

// The file that `path` names, followed through its links, also to a file
// that does not exist yet: the one that a replacement renames over.
std::filesystem::path LinkTarget(const char* path) {
  constexpr int kMostLinks = 40;
  std::filesystem::path target = path;
  std::error_code error;
  for (int k = 0; k < kMostLinks && std::filesystem::is_symlink(std::filesystem::symlink_status(target, error)); ++k) {
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// Creates the new file that is to replace `target`, in the same folder (so
// that renaming it over the target moves no bytes): `target` with ".new", or
// ".new1" up to ".new99" where such a file exists already, which is never
// touched. Null when none can be created.
std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path& created) {
  constexpr int kMostNames = 100;
  for (int k = 0; k < kMostNames; ++k) {
    std::filesystem::path name = target;
    name += ".new";
    if (k > 0) name += std::to_string(k);
#ifdef _WIN32
    const int descriptor = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
#ifdef _WIN32
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) _close(descriptor);
#else
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) close(descriptor);
#endif
    if (file != nullptr) {
      created = name;
    } else {
      std::error_code error;
      std::filesystem::remove(name, error);
    }
    return file;
  }
  return nullptr;
}

// Writes the bytes to the new file and on to the disk, with the owner and
// mode of the file it replaces (when there is one), and closes it.
bool WriteReplacement(std::FILE* file, Image bytes, const std::filesystem::path& created,
                      const std::filesystem::path& target, const std::filesystem::file_status& replaced) {
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const bool existed = std::filesystem::exists(replaced);
#ifdef _WIN32
  (void)target;
#else
  written = written && fsync(fileno(file)) == 0;
  // The new file is the runner's: it gets the old one's owner and group
  // where the system lets it (root to anyone, others to their own groups).
  struct stat old {};
  if (existed && stat(target.c_str(), &old) == 0) static_cast<void>(fchown(fileno(file), old.st_uid, old.st_gid));
#endif
  written = std::fclose(file) == 0 && written;
  if (written && existed) {
    std::error_code error;
    std::filesystem::permissions(created, replaced.permissions(), std::filesystem::perm_options::replace, error);
  }
  return written;
}

}  // namespace

std::FILE* OpenInputFile(const char* path) {
  std::FILE* input = std::fopen(path, "rb");
  if (input == nullptr) return nullptr;
  FileStatus status{};
  // On Linux fopen can open a directory for reading and fail only at the first read, hence the
  // check here.
  if (StatusOf(input, status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(input);
    return nullptr;
  }
  return input;
}

bool IsSameFile(const char* inputPath, const char* outputPath) {
  std::error_code error;
  // Other kinds of file are let through: a terminal device, say, may serve as both input and
  // output.
  if (!std::filesystem::is_regular_file(inputPath, error)) return false;
  return std::filesystem::equivalent(inputPath, outputPath, error) && !error;
}

LoadStatus LoadImage(std::FILE* input, std::vector<std::uint8_t>& image) {
  std::uint64_t size = 0;
  if (IsRegularFile(input, size)) return LoadRegularFile(input, size, image);
  return LoadStream(input, image);
}

bool MapImage(std::FILE* input, Image& image, bool allPagesNow) {
#ifdef _WIN32
  (void)input;
  (void)image;
  (void)allPagesNow;
  return false;
#else
  std::uint64_t size = 0;
  // mmap refuses a length of zero, so an empty file is left to LoadImage, which gives an empty
  // image.
  if (!IsRegularFile(input, size) || size == 0 || size > kLargestImage) return false;
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  if (allPagesNow) flags |= MAP_POPULATE;
#else
  (void)allPagesNow;
#endif
  void* bytes = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, flags, fileno(input), 0);
  if (bytes == MAP_FAILED) return false;
  image = Image(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size));
  return true;
#endif
}

void UnmapImage(Image image) {
#ifndef _WIN32
  // Takes back what MapImage mapped; the caller's own Image still points at those pages and must
  // not be read afterwards.
  if (!image.empty()) munmap(const_cast<std::uint8_t*>(image.data()), image.size());
#else
  (void)image;
#endif
}

void ReportLostMappedInputAs(const char* message) {
#ifdef _WIN32
  (void)message;
#else
  // Message and length are stored before sigaction, so that a fault straight after it finds both
  // ready.
  lostInputMessage = message;
  lostInputMessageLength = std::strlen(message);
  struct sigaction action {};
  action.sa_handler = EndRunOnLostInput;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
#endif
}

OutputFile OpenOutputFile(const char* path) {
  OutputFile output;
  // Whether the file exists, following links: through a link to a missing
  // file, opening creates the file where the link points.
  std::error_code error;
  // A failed check counts as "existed": createdPath then stays empty, and AbandonOutputFile cannot
  // delete a file that may have been there before.
  const bool existed = std::filesystem::exists(path, error) || error;
  // Append mode creates a missing file but does not empty an existing one, and writes after a
  // later truncation start at the new end.
  output.stream = std::fopen(path, "a");
#ifndef _WIN32
  // The listing comes in blocks of hundreds of kilobytes: each goes to the
  // file in one write, not through the stream's buffer of a few.
  if (output.stream != nullptr) std::setvbuf(output.stream, nullptr, _IONBF, 0);
#endif
  if (output.stream != nullptr && !existed) {
    // canonical needs an existing file, so it runs after fopen has created it.
    const std::filesystem::path created = std::filesystem::canonical(path, error);
    if (!error) output.createdPath = created.string();
  }
  return output;
}

bool TruncateOutputFile(const OutputFile& output) {
  std::uint64_t size = 0;
  // A pipe, a device or an already empty file has nothing to cut off, which counts as success.
  if (!IsRegularFile(output.stream, size) || size == 0) return true;
#ifdef _WIN32
  return _chsize_s(_fileno(output.stream), 0) == 0;
#else
  return ftruncate(fileno(output.stream), 0) == 0;
#endif
}

#ifdef __linux__
constexpr std::uint64_t kReservedAhead = std::uint64_t{16} << 20;
#endif

bool WriteOutputBlock(OutputFile& output, std::string_view block) {
#ifdef __linux__
  if (output.reserving && output.written + block.size() > output.reserved) {
    // At least 16 MiB, more for a bigger block: with nothing written or reserved yet, a block of
    // 20 MiB reserves 20 MiB, while one of 300,000 bytes reserves 16 MiB and later blocks use up
    // the rest.
    const std::uint64_t length = std::max<std::uint64_t>(kReservedAhead, output.written + block.size() - output.reserved);
    // One failure clears `reserving` for the rest of the run, so a file system without support is
    // asked once, not for every block.
    output.reserving = fallocate(fileno(output.stream), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(output.reserved),
                                 static_cast<off_t>(length)) == 0;
    if (output.reserving) output.reserved += length;
  }
#endif
  if (std::fwrite(block.data(), 1, block.size(), output.stream) != block.size()) return false;
  output.written += block.size();
  return true;
}

bool CloseOutputFile(OutputFile& output) {
#ifdef __linux__
  // Truncating the file to its own size gives back what lies beyond it.
  std::uint64_t size = 0;
  // The flush comes first so that the size includes all that was written; a smaller size would cut
  // off the listing's end.
  if (output.reserved > 0 && std::fflush(output.stream) == 0 && IsRegularFile(output.stream, size)) {
    static_cast<void>(ftruncate(fileno(output.stream), static_cast<off_t>(size)));
  }
#endif
  const bool closed = std::fclose(output.stream) == 0;
  output.stream = nullptr;
  return closed;
}

void AbandonOutputFile(OutputFile& output) {
  std::fclose(output.stream);
  output.stream = nullptr;
  if (!output.createdPath.empty()) {
    std::error_code error;
    std::filesystem::remove(output.createdPath, error);
  }
}

ReplaceStatus ReplaceFileBytes(const char* path, Image bytes) {
  std::error_code error;
  const std::filesystem::file_status replaced = std::filesystem::status(path, error);
  if (std::filesystem::exists(replaced) && !std::filesystem::is_regular_file(replaced)) {
    return ReplaceStatus::NotARegularFile;
  }
  const std::filesystem::path target = LinkTarget(path);
  std::filesystem::path created;
  std::FILE* file = CreateFileBeside(target, created);
  if (file == nullptr) return ReplaceStatus::CreateFailed;
  bool replacedWhole = WriteReplacement(file, bytes, created, target, replaced);
  if (replacedWhole) {
    std::filesystem::rename(created, target, error);
    replacedWhole = !error;
  }
  if (!replacedWhole) std::filesystem::remove(created, error);
  return replacedWhole ? ReplaceStatus::Replaced : ReplaceStatus::WriteFailed;
}

}  // namespace varodine
