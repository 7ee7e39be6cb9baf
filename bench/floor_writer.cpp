// The floor of the end-to-end comparison: writes BYTES bytes from memory to
// OUTPUT in 1 MiB writes, which is what listing a file can cost at the least
// once the text exists. The bytes are listing-like lines, so that nothing in
// the file system sees a kinder pattern than a real listing gives it.
//   varodine_floor OUTPUT BYTES
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: varodine_floor OUTPUT BYTES\n", stderr);
    return 2;
  }
  const unsigned long long total = std::strtoull(argv[2], nullptr, 10);
  constexpr std::size_t kWriteBytes = std::size_t{1} << 20;

  const std::string line = "\tmove.l $0004(a6),$00001234.l\t; offset $00000010\n";
  std::vector<char> block(kWriteBytes);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = line[i % line.size()];

  std::FILE* output = std::fopen(argv[1], "wb");
  if (output == nullptr) return 1;
  std::setvbuf(output, nullptr, _IONBF, 0);
  for (unsigned long long written = 0; written < total;) {
    const std::size_t count = total - written < kWriteBytes ? static_cast<std::size_t>(total - written) : kWriteBytes;
    if (std::fwrite(block.data(), 1, count, output) != count) return 1;
    written += count;
  }
  return std::fclose(output) == 0 ? 0 : 1;
}
