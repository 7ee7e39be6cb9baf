#pragma once

// The inputs of the in-process benchmarks: 1 MiB of real compiled 68000 code
// and 1 MiB of random bytes, and 4 MiB images made of them.
//
// They are read from the directory named by VARODINE_BENCH_DATA (real_code.bin
// and random.bin, as bench/run.sh makes them). Without it the bundled test
// images (VARODINE_BENCH_BUNDLED_CODE) stand in for real code and the random
// bytes are made here, so that a smoke run needs nothing but the build.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/random_image.h"

namespace varodine {

// Each benchmark works through this much of its input per iteration.
inline constexpr std::size_t kSliceBytes = std::size_t{1} << 20;

inline std::vector<std::uint8_t> ReadBenchFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  std::uint8_t block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return bytes;
}

// `bytes` laid end to end until there are kSliceBytes, or the first
// kSliceBytes of them.
inline std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> slice;
  while (!bytes.empty() && slice.size() < kSliceBytes) slice.insert(slice.end(), bytes.begin(), bytes.end());
  if (slice.size() > kSliceBytes) slice.resize(kSliceBytes);
  return slice;
}

inline const char* BenchDataDirectory() { return std::getenv("VARODINE_BENCH_DATA"); }

inline const std::vector<std::uint8_t>& RealCode() {
  static const std::vector<std::uint8_t> image = [] {
    if (const char* directory = BenchDataDirectory()) return Slice(ReadBenchFile(std::string(directory) + "/real_code.bin"));
    return Slice(ReadBenchFile(VARODINE_BENCH_BUNDLED_CODE));
  }();
  return image;
}

inline const std::vector<std::uint8_t>& RandomBytes() {
  static const std::vector<std::uint8_t> image = [] {
    if (const char* directory = BenchDataDirectory()) return Slice(ReadBenchFile(std::string(directory) + "/random.bin"));
    return RandomImage(kSliceBytes, kBenchmarkSeed);
  }();
  return image;
}

// The 4 MiB images: `bytes` laid end to end and cut at 4 MiB.
inline constexpr std::size_t kImageBytes = std::size_t{4} << 20;
inline std::vector<std::uint8_t> FourMiB(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> image;
  if (bytes.empty()) return image;
  image.reserve(kImageBytes);
  while (image.size() < kImageBytes) image.insert(image.end(), bytes.begin(), bytes.end());
  image.resize(kImageBytes);
  return image;
}

// The first 4 MiB of the benchmark's input file `name`, else its 1 MiB
// slice four times.
inline std::vector<std::uint8_t> FourMiBInput(const char* name, const std::vector<std::uint8_t>& slice) {
  if (const char* directory = BenchDataDirectory()) {
    std::vector<std::uint8_t> whole = ReadBenchFile(std::string(directory) + "/" + name);
    if (!whole.empty()) return FourMiB(whole);
  }
  return FourMiB(slice);
}
inline const std::vector<std::uint8_t>& RealCode4() {
  static const std::vector<std::uint8_t> image = FourMiBInput("real_code.bin", RealCode());
  return image;
}

}  // namespace varodine
