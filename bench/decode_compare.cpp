// The structured decoder, varodine::Decode (the fields and the text) and
// varodine::DecodeFields (the fields alone), against capstone's 68000 decoder
// with operand details on, in one run over the same inputs (bench/bench_inputs.h):
// each walks the whole input instruction by instruction and reads what it
// gives of each (the text where there is one, and the operands). Capstone stops at a word it cannot decode; the walk
// then skips that word. Items are decoded instructions, the words that either
// decoder cannot decode (varodine's "dc.w" lines) are counted apart, and the
// run ends with the rates side by side and the ratios varodine/capstone of
// each of the two calls.
//
// Built without capstone (VARODINE_BENCH_CAPSTONE undefined), it measures
// Decode and DecodeFields alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#ifdef VARODINE_BENCH_CAPSTONE
#include <capstone/capstone.h>
#endif

#include "bench/bench_inputs.h"
#include "varodine/instruction.h"

namespace varodine {
namespace {

// What a walk over the input saw, summed over the iterations.
struct Walk {
  std::int64_t decoded = 0;
  std::int64_t undecoded = 0;  // words that could not be decoded
  std::uint64_t checksum = 0;  // of what was read of each instruction
};

void ReportWalk(benchmark::State& state, const Walk& walk, std::size_t inputBytes) {
  benchmark::DoNotOptimize(walk.checksum);
  state.SetItemsProcessed(walk.decoded);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputBytes));
  state.counters["instructions"] = benchmark::Counter(static_cast<double>(walk.decoded), benchmark::Counter::kAvgIterations);
  state.counters["undecoded"] = benchmark::Counter(static_cast<double>(walk.undecoded), benchmark::Counter::kAvgIterations);
}

// A walk with `decode` (Decode or DecodeFields), reading of each decoded
// instruction what `read` reads.
template <class Read>
void DecodeWalk(benchmark::State& state, const std::vector<std::uint8_t>& bytes,
                Instruction (*decode)(Image, std::int32_t, std::uint32_t), Read read) {
  const Image image(bytes);
  const auto end = static_cast<std::int32_t>(image.size());
  Walk walk;
  for (auto _ : state) {
    for (std::int32_t offset = 0; offset < end;) {
      const Instruction instruction = decode(image, offset, 0);
      offset += instruction.length;
      if (!instruction.valid) {
        ++walk.undecoded;
        continue;
      }
      ++walk.decoded;
      walk.checksum += read(instruction) + static_cast<std::uint64_t>(instruction.operandCount);
      if (instruction.operandCount > 0) walk.checksum += static_cast<std::uint8_t>(instruction.operands()[0].kind);
    }
  }
  ReportWalk(state, walk, bytes.size());
}

// Decode: the text and the operands.
std::uint64_t ReadText(const Instruction& instruction) {
  return static_cast<std::uint8_t>(instruction.text()[0]) + instruction.mnemonic().size();
}
// DecodeFields, without the text: what the instruction is, its size and its
// operands.
std::uint64_t ReadFields(const Instruction& instruction) {
  return static_cast<std::uint8_t>(instruction.operation) + static_cast<std::uint8_t>(instruction.size);
}

void BM_Decode_RealCode(benchmark::State& state) { DecodeWalk(state, RealCode(), Decode, ReadText); }
void BM_Decode_Random(benchmark::State& state) { DecodeWalk(state, RandomBytes(), Decode, ReadText); }
void BM_DecodeFields_RealCode(benchmark::State& state) { DecodeWalk(state, RealCode(), DecodeFields, ReadFields); }
void BM_DecodeFields_Random(benchmark::State& state) { DecodeWalk(state, RandomBytes(), DecodeFields, ReadFields); }
BENCHMARK(BM_Decode_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFields_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFields_Random)->Unit(benchmark::kMillisecond);

#ifdef VARODINE_BENCH_CAPSTONE
// Capstone's fastest loop: one instruction allocated once and refilled by
// cs_disasm_iter.
void CapstoneWalk(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  csh handle = 0;
  if (cs_open(CS_ARCH_M68K, static_cast<cs_mode>(CS_MODE_BIG_ENDIAN | CS_MODE_M68K_000), &handle) != CS_ERR_OK) {
    state.SkipWithError("cs_open failed");
    return;
  }
  cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
  cs_insn* instruction = cs_malloc(handle);
  Walk walk;
  for (auto _ : state) {
    const std::uint8_t* code = bytes.data();
    std::size_t left = bytes.size();
    std::uint64_t address = 0;
    while (left > 0) {
      if (!cs_disasm_iter(handle, &code, &left, &address, instruction)) {
        const std::size_t skip = left < 2 ? left : 2;
        code += skip;
        left -= skip;
        address += skip;
        ++walk.undecoded;
        continue;
      }
      ++walk.decoded;
      const cs_m68k& detail = instruction->detail->m68k;
      walk.checksum += static_cast<std::uint8_t>(instruction->mnemonic[0]) +
                       static_cast<std::uint8_t>(instruction->op_str[0]) + detail.op_count;
      if (detail.op_count > 0) walk.checksum += static_cast<std::uint64_t>(detail.operands[0].type);
    }
  }
  cs_free(instruction, 1);
  cs_close(&handle);
  ReportWalk(state, walk, bytes.size());
}

void BM_Capstone_RealCode(benchmark::State& state) { CapstoneWalk(state, RealCode()); }
void BM_Capstone_Random(benchmark::State& state) { CapstoneWalk(state, RandomBytes()); }
BENCHMARK(BM_Capstone_RealCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Capstone_Random)->Unit(benchmark::kMillisecond);
#endif

// The console report, which also keeps each benchmark's rates to set them
// side by side at the end.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  RateReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Rates& rates = rates_[run.benchmark_name()];
      rates.instructions = run.counters.at("items_per_second").value;
      rates.bytes = run.counters.at("bytes_per_second").value;
      rates.undecoded = run.counters.at("undecoded").value;
      rates.decoded = run.counters.at("instructions").value;
    }
  }

  // For each call and each input measured by it and by capstone: the
  // instruction rates and the ratios varodine/capstone of the instruction
  // rates and of the input rates (the second compares the time to go through
  // the same bytes). False when there was no such input.
  bool PrintComparison() {
    std::ostream& out = GetOutputStream();
    bool printed = false;
    char line[256];
    for (const char* call : {"Decode", "DecodeFields"}) {
      for (const char* input : {"RealCode", "Random"}) {
        const auto ours = rates_.find(std::string("BM_") + call + "_" + input);
        const auto theirs = rates_.find(std::string("BM_Capstone_") + input);
        if (ours == rates_.end() || theirs == rates_.end()) continue;
        if (!printed) {
          std::snprintf(line, sizeof line, "\n%-13s %-9s %15s %17s %14s %14s   %s\n", "call", "input", "call instr/s",
                        "capstone instr/s", "ratio instr/s", "ratio bytes/s",
                        "per MiB, the call and capstone: instructions (undecoded words)");
          out << line;
          printed = true;
        }
        const Rates& a = ours->second;
        const Rates& b = theirs->second;
        std::snprintf(line, sizeof line, "%-13s %-9s %14.1fM %16.1fM %13.2fx %13.2fx   %.0f (%.0f), %.0f (%.0f)\n",
                      call, input, a.instructions / 1e6, b.instructions / 1e6, a.instructions / b.instructions,
                      a.bytes / b.bytes, a.decoded, a.undecoded, b.decoded, b.undecoded);
        out << line;
      }
    }
    out.flush();
    return printed;
  }

 private:
  struct Rates {
    double instructions = 0;
    double bytes = 0;
    double decoded = 0;
    double undecoded = 0;
  };
  std::map<std::string, Rates> rates_;
};

}  // namespace
}  // namespace varodine

using namespace varodine;

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.PrintComparison()) std::printf("\n(built without capstone, libcapstone-dev: Decode and DecodeFields alone)\n");
  benchmark::Shutdown();
  return 0;
}
