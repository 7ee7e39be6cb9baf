// The code map of a file, made once, for whole-process timings against the
// listing of the same file (the program `varodine`):
//   varodine_map_bench IMAGE [--no-vectors] [--linear] [--pointers] [--entries-every BYTES] [--entries-below BYTES]
// prints the map's counts, so that a run can be checked for doing the work.
//   varodine_map_bench --calls BYTES [--pointers] [--source OUTPUT]
// makes the map (or with --source the source, written to OUTPUT) of
// the labels' worst case, BYTES where every word is a call (bsr.s to the
// word after the next), traced from offset 0 without the vector table: a
// label, a reference and an instruction for each word. It prints the peak
// resident memory of the process and the bytes that the map's lists hold
// a byte of image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

#include "varodine/code_map.h"
#include "varodine/source.h"

namespace {

// The process's peak resident memory in KiB (0 where the system does not say).
long PeakResidentKiB() {
#if __has_include(<sys/resource.h>)
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) return usage.ru_maxrss;
#endif
  return 0;
}

// The bytes that the map's lists hold.
std::size_t HeldBytes(const varodine::CodeMap& map) {
  return map.regions.size() * sizeof(varodine::Region) + map.instructions.size() * sizeof(std::int32_t) +
         map.labels.size() * sizeof(varodine::Label) + map.references.size() * sizeof(varodine::Reference) +
         map.conflicts.size() * sizeof(varodine::Conflict) + map.values.size() * sizeof(varodine::TypedValue) +
         map.hintedNames.size() * sizeof(varodine::HintedName) + map.hintedNameText.size();
}

int Calls(int argc, char** argv) {
  const long bytes = std::atol(argv[2]) & ~1L;
  if (bytes <= 0) {
    std::fprintf(stderr, "--calls needs a count of bytes\n");
    return 2;
  }
  // bsr.s *+4: the call goes to the word after the next, and returns to the next.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(bytes));
  for (std::size_t at = 0; at < image.size(); at += 2) {
    image[at] = 0x61;
    image[at + 1] = 0x02;
  }
  varodine::SourceOptions options;
  options.map.vectors = false;
  options.map.entries = {0};
  const char* source = nullptr;
  for (int k = 3; k < argc; ++k) {
    if (std::strcmp(argv[k], "--pointers") == 0) options.map.pointerScan = true;
    if (std::strcmp(argv[k], "--source") == 0 && k + 1 < argc) source = argv[++k];
  }
  const long before = PeakResidentKiB();
  if (source != nullptr) {
    // WriteSource makes its own map: the peak is the whole program's.
    std::ofstream out(source, std::ios::binary);
    const varodine::SourceResult result = varodine::WriteSource({image.data(), image.size()}, options, out);
    std::printf("%ld bytes of calls: %lld labels written to %s; peak resident %ld KiB (%ld KiB before)\n", bytes,
                static_cast<long long>(result.labels), source, PeakResidentKiB(), before);
    return result.status == varodine::SourceStatus::Ok ? 0 : 1;
  }
  const varodine::CodeMap map = varodine::MapCode({image.data(), image.size()}, options.map);
  std::printf("%s: %ld bytes of calls, %zu instructions, %zu labels, %zu references; the map's lists %.1f bytes "
              "a byte of image; peak resident %ld KiB (%ld KiB before the map)\n",
              std::string(varodine::MapStatusText(map.status)).c_str(), bytes, map.instructions.size(),
              map.labels.size(), map.references.size(), static_cast<double>(HeldBytes(map)) / static_cast<double>(bytes),
              PeakResidentKiB(), before);
  return map.status == varodine::MapStatus::Ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s IMAGE [--no-vectors] [--linear] [--pointers] [--entries-every BYTES] [--entries-below BYTES]\n"
                 "       %s --calls BYTES [--pointers] [--source OUTPUT]\n",
                 argv[0], argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "--calls") == 0 && argc >= 3) return Calls(argc, argv);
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
