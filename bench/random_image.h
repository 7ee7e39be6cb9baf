#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// `size` bytes from a fixed-seed generator. std::mt19937_64 is defined bit for
// bit by the language, so every machine builds the same image from a seed.
inline std::vector<std::uint8_t> RandomImage(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t value = generator();
    for (std::size_t k = i; k < i + 8 && k < size; ++k, value >>= 8) image[k] = static_cast<std::uint8_t>(value);
  }
  return image;
}

// The seed of the benchmark's random input.
inline constexpr std::uint64_t kBenchmarkSeed = 0x68000;
