// The code map of a file, made once, for whole-process timings against the
// listing of the same file (the program `varodine`):
//   varodine_map_bench IMAGE [--no-vectors] [--linear] [--pointers] [--entries-every BYTES] [--entries-below BYTES]
// prints the map's counts, so that a run can be checked for doing the work.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <string>
#include <vector>

#include "varodine/code_map.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s IMAGE [--no-vectors] [--linear] [--pointers] [--entries-every BYTES] [--entries-below BYTES]\n",
                 argv[0]);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The whole file in one block of its size.
  std::vector<std::uint8_t> bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) bytes.resize(static_cast<std::size_t>(size));
    std::rewind(file);
  }
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::fclose(file);
  varodine::MapOptions options;
  std::uint32_t every = 0;
  std::uint64_t below = UINT64_MAX;  // entries only in the code at the image's start
  for (int k = 2; k < argc; ++k) {
    if (std::strcmp(argv[k], "--no-vectors") == 0) options.vectors = false;
    if (std::strcmp(argv[k], "--linear") == 0) options.linear = true;
    if (std::strcmp(argv[k], "--pointers") == 0) options.pointerScan = true;
    if (std::strcmp(argv[k], "--entries-every") == 0 && k + 1 < argc) every = static_cast<std::uint32_t>(std::atoi(argv[++k])) & ~1U;
    if (std::strcmp(argv[k], "--entries-below") == 0 && k + 1 < argc) below = std::strtoull(argv[++k], nullptr, 0);
  }
  if (every > 0) {
    for (std::uint32_t offset = 0; offset < bytes.size() && offset < below; offset += every) options.entries.push_back(offset);
  }
  const varodine::CodeMap map = varodine::MapCode({bytes.data(), bytes.size()}, options);
  std::size_t codeBytes = 0;
  for (const varodine::Region& region : map.regions) {
    if (region.kind == varodine::RegionKind::Code) codeBytes += static_cast<std::size_t>(region.end - region.start);
  }
  std::printf("%s: %zu bytes, %zu regions, %zu instructions (%zu bytes of code), %zu labels, %zu references, %zu conflicts\n",
              std::string(varodine::MapStatusText(map.status)).c_str(), bytes.size(), map.regions.size(),
              map.instructions.size(), codeBytes, map.labels.size(), map.references.size(), map.conflicts.size());
  return map.status == varodine::MapStatus::Ok ? 0 : 1;
}
