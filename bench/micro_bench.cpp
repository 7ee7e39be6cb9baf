// Micro-benchmarks of the decoder and of the listing of an in-memory image,
// on real compiled 68000 code and on random bytes (bench/bench_inputs.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_inputs.h"
#include "decoder/decode_instruction.h"
#include "listing/listing.h"
#include "text/text_buffer.h"

namespace varodine {
namespace {

// The block size ListAll asks for; ListInParallel passes kListingChunkBytes instead.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

void DecodeAll(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  const Image image(bytes);
  // Kept outside the loops so that storage it has grown can serve later instructions.
  std::string text;
  std::int64_t instructions = 0;
  for (auto _ : state) {
    // The loop header counts instructions but does not move the cursor: DecodeInstruction must
    // advance it, or the loop would not end.
    for (std::int32_t cursor = 0; static_cast<std::size_t>(cursor) < image.size(); ++instructions) {
      DecodeInstruction(image, cursor, text);
      benchmark::DoNotOptimize(text.data());
    }
  }
  // The count runs on through all iterations, as the library expects a total here. The byte rate
  // below is of image bytes, not of text produced.
  state.SetItemsProcessed(instructions);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

void ListAll(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  const Image image(bytes);
  // Made once, untimed, as the reference: it gives the line count and the size that the timed
  // listings must match.
  const std::string listing = ListImage(image, 0, -1);
  const auto linesPerListing = std::count(listing.begin(), listing.end(), '\n');
  // As ListImage lists it: from the word texts, which the listing above
  // made before the timing.
  WordTextTable* words = &WordTexts();
  TextBuffer block;
  std::size_t listed = 0;
  for (auto _ : state) {
    std::int32_t cursor = 0;
    // AppendListingBlock carries the cursor from block to block and returns whether more follows.
    // The block is emptied each time, so its size is just what that call added.
    for (bool more = true; more;) {
      block.clear();
      more = AppendListingBlock(image, cursor, -1, block, kBlockBytes, words);
      listed += block.size();
      benchmark::DoNotOptimize(block.data());
    }
  }
  // Three iterations over a 10 MB listing must add up to 30 MB. This catches a lost or repeated
  // block, but not changed text of the same length.
  if (listed != listing.size() * state.iterations()) state.SkipWithError("the listing's size differs");
  state.SetItemsProcessed(static_cast<std::int64_t>(linesPerListing * state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// The listing in blocks listed by state.range(0) threads, handed to a sink
// that only takes their sizes: what the threads make of the listing before
// it is written.
void ListInParallel(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  const Image image(bytes);
  const std::string listing = ListImage(image, 0, -1);
  const auto linesPerListing = std::count(listing.begin(), listing.end(), '\n');
  const int threads = static_cast<int>(state.range(0));
  std::size_t listed = 0;
  for (auto _ : state) {
    // `listed` is a plain counter without a lock, so the total relies on the sink being called by
    // one thread at a time.
    ListImageInParallel(image, 0, -1, threads, kListingChunkBytes, [&](std::string_view block) {
      listed += block.size();
      return true;
    });
  }
  if (listed != listing.size() * state.iterations()) state.SkipWithError("the listing's size differs");
  state.SetItemsProcessed(static_cast<std::int64_t>(linesPerListing * state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// The input is an argument, so it is loaded or made before the timing loop starts; later
// benchmarks reuse the same static image.
void BM_DecodeInstruction_RealCode(benchmark::State& state) { DecodeAll(state, RealCode()); }
void BM_DecodeInstruction_Random(benchmark::State& state) { DecodeAll(state, RandomBytes()); }
void BM_ListImage_RealCode(benchmark::State& state) { ListAll(state, RealCode()); }
void BM_ListImage_Random(benchmark::State& state) { ListAll(state, RandomBytes()); }
void BM_ListImageInParallel_RealCode(benchmark::State& state) { ListInParallel(state, RealCode()); }
void BM_ListImageInParallel_Random(benchmark::State& state) { ListInParallel(state, RandomBytes()); }

}  // namespace
}  // namespace varodine

using namespace varodine;

BENCHMARK(BM_DecodeInstruction_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeInstruction_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListImage_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListImage_Random)->Unit(benchmark::kMillisecond);
// Each Arg is a separate run with that thread count. UseRealTime bases the rates on wall time,
// because the main thread's CPU time would leave out the work of other threads.
BENCHMARK(BM_ListImageInParallel_RealCode)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListImageInParallel_Random)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Supplies main, which runs the benchmarks registered by the static objects above.
BENCHMARK_MAIN();
