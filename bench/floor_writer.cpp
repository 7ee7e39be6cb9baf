// The floor of the end-to-end comparison: writes BYTES bytes from memory to
// OUTPUT the way the program writes its listing, which is what listing a file
// can cost at the least once the text exists. It opens, empties, writes and
// closes the file through the program's own output functions, so the floor
// reserves the file's space ahead of its writes and gives back the rest at
// the end exactly as the program does; only the text is made in advance. The
// bytes are listing-like lines, so that nothing in the file system sees a
// kinder pattern than a real listing gives it.
//   varodine_floor OUTPUT BYTES [BLOCK_BYTES]
// BLOCK_BYTES (default 512 KiB, the program's block on one processor) is the
// size of each write, for trying other ways of writing. At the end it prints
// how it wrote: the writes, and how the output functions reserved the space
// (seen from the reserve that they keep, so the line says what they did).
//
// Other ways of writing, tried on Linux with ext4 (16 MiB of real code,
// 174,743,383 bytes, one processor, medians of paired runs): the whole size
// reserved at once, or 64 MiB at a time, as fast as 16 MiB at a time (0.98);
// no reserve 1.7 times the time; blocks of 256 KiB to 1 MiB alike, 2 MiB
// 1.25 times and 4 MiB 1.6 times the time; two or four threads writing
// alternate blocks into the one file (pwrite), on one processor or two, no
// faster (1.06 to 1.16 times the time: the file system takes one write to a
// file at a time). So the floor writes as the program does.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/files.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: varodine_floor OUTPUT BYTES [BLOCK_BYTES]\n", stderr);
    return 2;
  }
  const unsigned long long total = std::strtoull(argv[2], nullptr, 10);
  const std::size_t blockBytes = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : std::size_t{512} << 10;
  if (blockBytes == 0) return 2;

  const std::string line = "\tmove.l $0004(a6),$00001234.l\t; offset $00000010\n";
  // The block is the line over and over, copied a line at a time: a byte at
  // a time, with a division for each, took 1.4 ms of the floor's 28.
  std::vector<char> block(blockBytes);
  for (std::size_t at = 0; at < block.size(); at += line.size()) {
    std::memcpy(block.data() + at, line.data(), std::min(line.size(), block.size() - at));
  }

  varodine::OutputFile output = varodine::OpenOutputFile(argv[1]);
  if (output.stream == nullptr || !varodine::TruncateOutputFile(output)) return 1;
  unsigned long long writes = 0, reserves = 0, largestReserve = 0;
  for (unsigned long long written = 0; written < total;) {
    const std::size_t count = total - written < blockBytes ? static_cast<std::size_t>(total - written) : blockBytes;
    const std::uint64_t reservedBefore = output.reserved;
    if (!varodine::WriteOutputBlock(output, std::string_view(block.data(), count))) return 1;
    if (output.reserved != reservedBefore) {
      ++reserves;
      if (output.reserved - reservedBefore > largestReserve) largestReserve = output.reserved - reservedBefore;
    }
    written += count;
    ++writes;
  }
  const bool reserved = output.reserved > 0;
  if (!varodine::CloseOutputFile(output)) return 1;
  std::printf("floor: %llu bytes in %llu writes of %zu bytes from one thread, through the program's output functions; ",
              total, writes, blockBytes);
  if (reserved) {
    const std::string times = reserves == 1 ? "once" : std::to_string(reserves) + " times";
    std::printf("space reserved ahead %s, %llu KiB at a time at most, the rest given back at the end\n", times.c_str(),
                largestReserve >> 10);
  } else {
    std::printf("no space reserved ahead (the file system does not)\n");
  }
  return 0;
}
