#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/image.h"

namespace varodine {

// Opens the input for reading as bytes; a directory counts as not opened.
std::FILE* OpenInputFile(const char* path);

// True when both paths name the same regular file (also through another path
// or a link), so that writing the listing would destroy the input.
bool IsSameFile(const char* inputPath, const char* outputPath);

enum class LoadStatus { Loaded, TooLarge, ReadFailed };

// Reads the whole input into `image`: a regular file by its size, anything
// else (a pipe, a character device) to its end. Inputs of 2,147,483,648 bytes
// or more, or too large to allocate, are refused.
LoadStatus LoadImage(std::FILE* input, std::vector<std::uint8_t>& image);

// Maps a regular input file into memory read-only, so that loading it copies
// nothing and touches no fresh memory: the image is the file's own cached
// pages. False for anything that cannot be mapped (a pipe, an empty file, a
// file too large to list, a platform without mappings); LoadImage reads
// those. The mapping outlives the closing of the file. With `allPagesNow`
// (where the system can) every page is mapped at once, before the listing,
// not one fault at a time as the listing first reads it.
bool MapImage(std::FILE* input, Image& image, bool allPagesNow = true);
void UnmapImage(Image image);

// While a mapped image is listed, a file that shrinks or a disk that fails
// under it makes the vanished pages fault (SIGBUS). From this call on, such a
// fault ends the run as a failed read: `message`, the wait for Enter, exit
// code 1. Standard output must be flushed before listing starts, since the
// message bypasses its buffer.
void ReportLostMappedInputAs(const char* message);

// The output file opened for writing as text without emptying it yet, so that
// a run refused after this point leaves an existing file as it was.
struct OutputFile {
  std::FILE* stream = nullptr;
  // The file that this run created, named without links (the target, when
  // the output path is a link to a missing file); empty if it existed.
  std::string createdPath;
  // The listing's bytes written, and the file's space on the disk reserved
  // from its start while the file system lets it be.
  std::uint64_t written = 0;
  std::uint64_t reserved = 0;
  bool reserving = true;
};
OutputFile OpenOutputFile(const char* path);

// Empties the output file before the listing is written.
bool TruncateOutputFile(const OutputFile& output);

// Writes the next block of the listing to the output file; false if the
// write failed. On Linux the file's space on the disk is reserved ahead of
// the writes, 16 MiB at a time, beyond the file's end (its size stays that
// of what was written, also should the run be cut short): the file system
// then does less for each write (a third less time with ext4). Where the
// file system cannot reserve (or the disk is full), the writes go on without.
bool WriteOutputBlock(OutputFile& output, std::string_view block);

// Closes the output file once the listing is written, giving back the space
// reserved beyond its end; false if the closing failed.
bool CloseOutputFile(OutputFile& output);

// Closes the output of a refused run, removing the file if the run created it.
void AbandonOutputFile(OutputFile& output);

enum class ReplaceStatus : std::uint8_t {
  Replaced,
  NotARegularFile,  // the path names a directory, a device, a pipe: left alone
  CreateFailed,     // no new file could be made beside it (its folder is not writable)
  WriteFailed,      // writing the new file or renaming it over the old one failed
};

// Makes `bytes` the whole of the file at `path` (a new file when there is
// none) without ever leaving it half written: the bytes go to a new file
// beside it, which is flushed to the disk and then renamed over it. A link
// stays a link, and the file it names is the one replaced; a replaced file
// keeps its mode (and, where the system lets, its owner). On every failure
// the file is as it was and the new one is removed.
ReplaceStatus ReplaceFileBytes(const char* path, Image bytes);

}  // namespace varodine
