// One piece of work on one file, alone between callgrind's start and stop of
// instrumentation, so that the machine instructions that it takes can be
// counted (bench/instruction_counts.sh runs it under
// `valgrind --tool=callgrind --instr-atstart=no`). The count does not move
// with the host's load, as the wall-clock figures do.
//
//   varodine_instruction_counts FILE listing        the listing into memory
//   varodine_instruction_counts FILE decode         varodine::Decode from offset 0,
//                                                   by each instruction's length
//   varodine_instruction_counts FILE decode-fields  the same with varodine::DecodeFields
//
// Each mode does its work once untimed first (the listing's word texts and
// buffer, the decoder's tables), then once counted, and prints the lines (the
// instructions) of the counted pass: "N lines". Without valgrind the client
// requests do nothing and the program only does the work.
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_inputs.h"
#include "listing/listing.h"
#include "text/text_buffer.h"
#include "varodine/instruction.h"

namespace varodine {
namespace {

// Keeps the compiler from dropping a result that nothing reads, at no
// instruction's cost.
template <typename Value>
void KeepResult(const Value& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

std::int64_t ListOnce(const Image& image, TextBuffer& listing, WordTextTable* words) {
  listing.clear();
  std::int32_t cursor = 0;
  AppendListingBlock(image, cursor, -1, listing, std::numeric_limits<std::size_t>::max(), words);
  KeepResult(*listing.data());
  return static_cast<std::int64_t>(cursor);
}

std::int64_t CountedListing(const Image& image) {
  // As ListImage lists: from the word texts, made by the untimed pass, into
  // a buffer that the untimed pass has grown to the listing's size.
  WordTextTable* words = &WordTexts();
  TextBuffer listing;
  ListOnce(image, listing, words);
  const std::size_t untimedBytes = listing.size();
  CALLGRIND_START_INSTRUMENTATION;
  ListOnce(image, listing, words);
  CALLGRIND_STOP_INSTRUMENTATION;
  if (listing.size() != untimedBytes) {
    std::fprintf(stderr, "varodine_instruction_counts: the two listings differ in size\n");
    return -1;
  }
  const std::string_view text = listing.view();
  return std::count(text.begin(), text.end(), '\n');
}

template <typename Decoder>
std::int64_t WalkOnce(const Image& image, Decoder decode) {
  std::int64_t lines = 0;
  for (std::int32_t offset = 0; static_cast<std::size_t>(offset) < image.size(); ++lines) {
    const auto instruction = decode(image, offset);
    KeepResult(instruction);
    offset += instruction.length;
  }
  return lines;
}

template <typename Decoder>
std::int64_t CountedWalk(const Image& image, Decoder decode) {
  WalkOnce(image, decode);
  CALLGRIND_START_INSTRUMENTATION;
  const std::int64_t lines = WalkOnce(image, decode);
  CALLGRIND_STOP_INSTRUMENTATION;
  return lines;
}

int Run(const char* path, std::string_view mode) {
  const std::vector<std::uint8_t> bytes = ReadBenchFile(path);
  if (bytes.empty()) {
    std::fprintf(stderr, "varodine_instruction_counts: cannot read %s, or it is empty\n", path);
    return 1;
  }
  const Image image(bytes);
  std::int64_t lines = 0;
  if (mode == "listing") {
    lines = CountedListing(image);
  } else if (mode == "decode") {
    lines = CountedWalk(image, [](const Image& walked, std::int32_t offset) { return Decode(walked, offset); });
  } else if (mode == "decode-fields") {
    lines = CountedWalk(image, [](const Image& walked, std::int32_t offset) { return DecodeFields(walked, offset); });
  } else {
    std::fprintf(stderr, "varodine_instruction_counts: unknown mode %.*s (listing, decode, decode-fields)\n",
                 static_cast<int>(mode.size()), mode.data());
    return 1;
  }
  if (lines < 0) return 1;
  std::printf("%lld lines\n", static_cast<long long>(lines));
  return 0;
}

}  // namespace
}  // namespace varodine

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: varodine_instruction_counts FILE listing|decode|decode-fields\n");
    return 1;
  }
  return varodine::Run(argv[1], argv[2]);
}
