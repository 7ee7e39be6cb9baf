// The source writer against the listing, on one core, on 4 MiB images: the
// same real compiled 68000 code and random bytes as the other benchmarks
// (bench/bench_inputs.h): the first 4 MiB of each file. The goal: the source
// (code map included) in at most 4 times the listing's time; each source
// case reports its time over the listing's of the same input as
// "x_listing" (the listing's cases run first).
#include <benchmark/benchmark.h>

#include <ctime>
#include <ostream>
#include <streambuf>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_inputs.h"
#include "listing/listing.h"
#include "text/text_buffer.h"
#include "varodine/code_map.h"
#include "varodine/source.h"

namespace varodine {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

const std::vector<std::uint8_t>& Random4() {
  static const std::vector<std::uint8_t> image = FourMiBInput("random.bin", RandomBytes());
  return image;
}

// A cartridge's shape: 512 KiB of the real code, which its entries reach
// (one every 4 KiB, as a cartridge's vectors and tables would), then random
// bytes as packed art to 4 MiB.
constexpr std::size_t kCartridgeCode = std::size_t{512} << 10;
constexpr std::size_t kEntryEvery = std::size_t{4} << 10;
const std::vector<std::uint8_t>& Cartridge4() {
  static const std::vector<std::uint8_t> image = [] {
    std::vector<std::uint8_t> bytes(RealCode4().begin(), RealCode4().begin() + kCartridgeCode);
    bytes.insert(bytes.end(), Random4().begin() + kCartridgeCode, Random4().end());
    return bytes;
  }();
  return image;
}
std::vector<std::uint32_t> CartridgeEntries() {
  std::vector<std::uint32_t> entries;
  for (std::size_t at = 0; at < kCartridgeCode; at += kEntryEvery) entries.push_back(static_cast<std::uint32_t>(at));
  return entries;
}

// Seconds per listing of each input, as measured by its listing case.
struct ListingTimes {
  double realCode = 0;
  double random = 0;
  double cartridge = 0;
};
ListingTimes& Times() {
  static ListingTimes times;
  return times;
}

// Processor time (the process has one thread), so that a core shared with
// other work does not count against either side.
double SecondsPerIteration(benchmark::State& state, double total) {
  return total / static_cast<double>(state.iterations());
}

void List(benchmark::State& state, const std::vector<std::uint8_t>& bytes, double& seconds) {
  const Image image(bytes);
  if (image.empty()) {
    state.SkipWithError("no input (VARODINE_BENCH_DATA names a folder without it)");
    return;
  }
  WordTextTable* words = &WordTexts();
  TextBuffer block;
  std::size_t listed = 0;
  double total = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    std::int32_t cursor = 0;
    for (bool more = true; more;) {
      block.clear();
      more = AppendListingBlock(image, cursor, -1, block, kBlockBytes, words);
      listed += block.size();
      benchmark::DoNotOptimize(block.data());
    }
    total += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  }
  seconds = SecondsPerIteration(state, total);
  state.counters["listing_bytes"] = static_cast<double>(listed / state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// A stream that only counts what it is given, as the listing's case only
// counts its blocks.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++count;
    return traits_type::not_eof(c);
  }
};

void Source(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool linear, double listingSeconds,
            std::vector<std::uint32_t> entries = {}) {
  const Image image(bytes);
  if (image.empty()) {
    state.SkipWithError("no input");
    return;
  }
  SourceOptions options;
  options.map.linear = linear;
  options.map.entries = std::move(entries);
  CountingBuffer counter;
  std::ostream out(&counter);
  double total = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    const SourceResult result = WriteSource(image, options, out);
    total += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    benchmark::DoNotOptimize(result.codeLines);
  }
  const std::size_t written = counter.count;
  state.counters["source_bytes"] = static_cast<double>(written / state.iterations());
  if (listingSeconds > 0) state.counters["x_listing"] = SecondsPerIteration(state, total) / listingSeconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

void Map(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool linear, double listingSeconds) {
  const Image image(bytes);
  if (image.empty()) {
    state.SkipWithError("no input");
    return;
  }
  MapOptions options;
  options.linear = linear;
  double total = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    const CodeMap map = MapCode(image, options);
    total += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    benchmark::DoNotOptimize(map.regions.data());
  }
  if (listingSeconds > 0) state.counters["x_listing"] = SecondsPerIteration(state, total) / listingSeconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// The structured decoder over the same instructions, one after another: what
// the writer's Decode of each instruction costs by itself.
void DecodeLinear(benchmark::State& state, const std::vector<std::uint8_t>& bytes, double listingSeconds) {
  const Image image(bytes);
  if (image.empty()) {
    state.SkipWithError("no input");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    for (std::int32_t offset = 0; static_cast<std::size_t>(offset) < image.size();) {
      const Instruction instruction = Decode(image, offset, 0);
      benchmark::DoNotOptimize(instruction.textLength);
      offset += instruction.length;
    }
    total += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  }
  if (listingSeconds > 0) state.counters["x_listing"] = SecondsPerIteration(state, total) / listingSeconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

void BM_List4MiB_RealCode(benchmark::State& state) { List(state, RealCode4(), Times().realCode); }
void BM_List4MiB_Random(benchmark::State& state) { List(state, Random4(), Times().random); }
void BM_Decode4MiB_RealCode(benchmark::State& state) { DecodeLinear(state, RealCode4(), Times().realCode); }
void BM_MapCode4MiB_Linear_RealCode(benchmark::State& state) { Map(state, RealCode4(), true, Times().realCode); }
void BM_Source4MiB_Linear_RealCode(benchmark::State& state) { Source(state, RealCode4(), true, Times().realCode); }
void BM_Source4MiB_Linear_Random(benchmark::State& state) { Source(state, Random4(), true, Times().random); }
void BM_Source4MiB_Map_RealCode(benchmark::State& state) { Source(state, RealCode4(), false, Times().realCode); }
void BM_Source4MiB_Map_Random(benchmark::State& state) { Source(state, Random4(), false, Times().random); }
void BM_List4MiB_Cartridge(benchmark::State& state) {
  if (RealCode4().size() < kCartridgeCode || Random4().empty()) {
    state.SkipWithError("no input");
    return;
  }
  List(state, Cartridge4(), Times().cartridge);
}
void BM_Source4MiB_Map_Cartridge(benchmark::State& state) {
  if (Times().cartridge <= 0) {
    state.SkipWithError("no input");
    return;
  }
  Source(state, Cartridge4(), false, Times().cartridge, CartridgeEntries());
}

}  // namespace
}  // namespace varodine

using namespace varodine;

BENCHMARK(BM_List4MiB_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List4MiB_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode4MiB_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCode4MiB_Linear_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Source4MiB_Linear_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Source4MiB_Linear_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Source4MiB_Map_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Source4MiB_Map_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List4MiB_Cartridge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Source4MiB_Map_Cartridge)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
