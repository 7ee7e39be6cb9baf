// The hints readers against the code map, on one core: a hints file of
// 10,000 lines made here (entries, code and data ranges, tables, numbers and
// addresses, labels, comments and comment lines mixed, spread over 4 MiB),
// read by ReadHints and checked by CheckHints, beside MapCode of the 4 MiB
// real-code image (bench/bench_inputs.h) with and without those hints. The
// goal: reading and checking the hints well under the map's own time; each
// hints case reports its time over the map's as "x_map" (the map's case
// runs first).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "varodine/code_map.h"
#include "varodine/hints.h"

namespace varodine {
namespace {

constexpr int kHintLines = 10000;

// One hint or comment line for each k (a blank line now and then), code,
// entries and tables in the image's first half and data ranges in its
// second, so that no hint contradicts another and the map takes them all.
std::string HintsText() {
  std::string text = "# made by hints_bench\n";
  char line[96];
  for (int k = 1; k < kHintLines; ++k) {
    const auto code = static_cast<unsigned>((k * 206) % 0x200000) & ~1U;
    const unsigned data = 0x200000 + static_cast<unsigned>((k * 418) % 0x1FF000);
    switch (k % 9) {
      case 0: std::snprintf(line, sizeof line, "entry   $%06X\n", code); break;
      case 1: std::snprintf(line, sizeof line, "label   $%06X routine_%d   # its name\n", code, k); break;
      case 2: std::snprintf(line, sizeof line, "comment $%06X the loop over the objects, %d of them\n", code, k); break;
      case 3: std::snprintf(line, sizeof line, "table   $%06X longs %d\n", code, 1 + k % 12); break;
      case 4: std::snprintf(line, sizeof line, "number  0x%06X %d\n", code, 1 + k % 2); break;
      case 5: std::snprintf(line, sizeof line, "address $%06X\n", code); break;
      case 6: std::snprintf(line, sizeof line, "code    $%06X-$%06X\n", code, code + 16); break;
      case 7: std::snprintf(line, sizeof line, "data    $%06X-$%06X\n", data, data + 64); break;
      default: std::snprintf(line, sizeof line, k % 2 ? "\n" : "# the next part, %d\n", k); break;
    }
    text += line;
  }
  return text;
}

const std::string& HintsFile() {
  static const std::string text = HintsText();
  return text;
}

double& MapSeconds() {
  static double seconds = 0;
  return seconds;
}

// Processor time per iteration, and the ratio to the map's.
void Report(benchmark::State& state, double total) {
  const double seconds = total / static_cast<double>(state.iterations());
  if (MapSeconds() > 0) state.counters["x_map"] = seconds / MapSeconds();
}

void Map(benchmark::State& state, bool hinted) {
  const Image image(RealCode4());
  MapOptions options;
  if (hinted && !ReadHints(HintsFile(), "bench.hints", HintSource::Hints, options.hints).ok()) {
    state.SkipWithError("the hints do not read");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    const CodeMap map = MapCode(image, options);
    total += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (map.status != MapStatus::Ok) {
      state.SkipWithError(map.hintsError.ok() ? "the map failed" : map.hintsError.message.c_str());
      return;
    }
    benchmark::DoNotOptimize(map.regions.data());
  }
  if (hinted) {
    Report(state, total);
  } else {
    MapSeconds() = total / static_cast<double>(state.iterations());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

void BM_MapCode4MiB_RealCode(benchmark::State& state) { Map(state, false); }
void BM_MapCode4MiB_RealCode_Hinted(benchmark::State& state) { Map(state, true); }

void BM_ReadHints_10000Lines(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    Hints hints;
    const HintsError error = ReadHints(HintsFile(), "bench.hints", HintSource::Hints, hints);
    total += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (!error.ok()) {
      state.SkipWithError(error.message.c_str());
      return;
    }
    benchmark::DoNotOptimize(hints.hints.data());
  }
  Report(state, total);
  state.SetItemsProcessed(state.iterations() * kHintLines);
}

void BM_CheckHints_10000Lines(benchmark::State& state) {
  Hints hints;
  if (!ReadHints(HintsFile(), "bench.hints", HintSource::Hints, hints).ok()) {
    state.SkipWithError("the hints do not read");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    const HintsError error = CheckHints(hints, 0, static_cast<std::int64_t>(kImageBytes));
    total += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (!error.ok()) {
      state.SkipWithError(error.message.c_str());
      return;
    }
  }
  Report(state, total);
  state.SetItemsProcessed(state.iterations() * kHintLines);
}

}  // namespace
}  // namespace varodine

using namespace varodine;

BENCHMARK(BM_MapCode4MiB_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHints_10000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckHints_10000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCode4MiB_RealCode_Hinted)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
