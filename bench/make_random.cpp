// Writes the benchmark's random input: BYTES bytes from the fixed seed.
//   varodine_make_random OUTPUT BYTES
#include <cstdio>
#include <cstdlib>

#include "bench/random_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: varodine_make_random OUTPUT BYTES\n", stderr);
    return 2;
  }
  const auto image = RandomImage(std::strtoull(argv[2], nullptr, 10), kBenchmarkSeed);
  std::FILE* output = std::fopen(argv[1], "wb");
  if (output == nullptr) return 1;
  const bool written = std::fwrite(image.data(), 1, image.size(), output) == image.size();
  return std::fclose(output) == 0 && written ? 0 : 1;
}
