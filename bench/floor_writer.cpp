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
// size of each write, for trying other ways of writing.
#include <cstdio>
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
  std::vector<char> block(blockBytes);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = line[i % line.size()];

  varodine::OutputFile output = varodine::OpenOutputFile(argv[1]);
  if (output.stream == nullptr || !varodine::TruncateOutputFile(output)) return 1;
  for (unsigned long long written = 0; written < total;) {
    const std::size_t count = total - written < blockBytes ? static_cast<std::size_t>(total - written) : blockBytes;
    if (!varodine::WriteOutputBlock(output, std::string_view(block.data(), count))) return 1;
    written += count;
  }
  return varodine::CloseOutputFile(output) ? 0 : 1;
}
