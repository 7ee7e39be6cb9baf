#!/usr/bin/env bash
# The benchmark in one command: builds the release configuration with the
# benchmarks, makes the inputs (16 MiB of real compiled 68000 code, 64 MiB of
# random bytes from a fixed seed), runs the micro-benchmarks, the structured
# decoder against capstone's (where libcapstone-dev was found) and then the
# end-to-end comparison of varodine, objdump and the floor. The floor writes
# as many bytes as the listing from memory, through the program's own output
# functions: one thread, 512 KiB writes, the file's space reserved 16 MiB
# ahead and the rest given back at the end, as the program writes (its line
# in the output says so).
#
#   bash bench/run.sh            the full run (a few minutes, most of it objdump)
#   bash bench/run.sh --smoke    a run of seconds on small inputs, for CI
#
# BUILD_DIR (default build/bench) chooses the build directory: a new one is
# configured as a release build, an existing one is only brought up to date
# (the test script smoke-runs the debug build). VARODINE=PATH compares another
# build of the program on the same inputs; BEFORE=PATH runs another build in
# the same rounds as this one, for before and after in one run; RUNS and
# OBJDUMP_RUNS set the run counts.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
[ "${1:-}" = "--smoke" ] && smoke=1
build=${BUILD_DIR:-build/bench}
jobs=$(nproc 2>/dev/null || echo 2)

if [ ! -f "${build}/CMakeCache.txt" ]; then
  cmake -S . -B "${build}" -DCMAKE_BUILD_TYPE=Release -DVARODINE_WERROR=ON -DVARODINE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "${build}" -j "${jobs}" >/dev/null
[ -x "${build}/bench/varodine_compare" ] || { echo "bench/run.sh: Google Benchmark (libbenchmark-dev) is needed" >&2; exit 1; }

if [ "${smoke}" = 1 ]; then
  data="${build}/bench-smoke"
  real_bytes=$((1 << 20)) random_bytes=$((1 << 20)) runs=1 objdump_runs=1 min_time=0.01
else
  data="${build}/bench-data"
  real_bytes=$((16 << 20)) random_bytes=$((64 << 20)) runs=${RUNS:-5} objdump_runs=${OBJDUMP_RUNS:-3} min_time=0.5
fi
mkdir -p "${data}"
real="${data}/real_code.bin"
random="${data}/random.bin"
if [ ! -f "${real}" ] || [ "$(stat -c %s "${real}")" != "${real_bytes}" ]; then
  if [ "${smoke}" = 1 ]; then
    # No cross compiler needed: the bundled images stand in for real code.
    cat tests/data/all_families.bin examples/checksum.bin >"${real}.tmp"
    while [ "$(stat -c %s "${real}.tmp")" -lt "${real_bytes}" ]; do
      cat "${real}.tmp" "${real}.tmp" >"${real}.twice" && mv "${real}.twice" "${real}.tmp"
    done
    head -c "${real_bytes}" "${real}.tmp" >"${real}" && rm -f "${real}.tmp"
  else
    bash bench/make_real_code.sh "${real}" "${real_bytes}"
  fi
fi
if [ ! -f "${random}" ] || [ "$(stat -c %s "${random}")" != "${random_bytes}" ]; then
  "${build}/bench/varodine_make_random" "${random}" "${random_bytes}"
fi

echo "== micro-benchmarks (1 MiB of each input per iteration)"
VARODINE_BENCH_DATA="${data}" "${build}/bench/varodine_micro_bench" --benchmark_min_time="${min_time}"

echo "== Decode against capstone (1 MiB of each input per iteration)"
VARODINE_BENCH_DATA="${data}" "${build}/bench/varodine_decode_compare" --benchmark_min_time="${min_time}"

echo "== the source against the listing (4 MiB of each input, one core; x_listing: processor time over the listing's)"
VARODINE_BENCH_DATA="${data}" "${build}/bench/varodine_source_bench" --benchmark_min_time="${min_time}"

echo "== the hints: a hints file of 10,000 lines read and checked, against the code map of 4 MiB (x_map: time over the map's)"
VARODINE_BENCH_DATA="${data}" "${build}/bench/varodine_hints_bench" --benchmark_min_time="${min_time}"

echo "== end to end: median wall time of ${runs} runs (objdump ${objdump_runs})"
objdump=m68k-linux-gnu-objdump
command -v "${objdump}" >/dev/null || objdump=none
"${build}/bench/varodine_compare" --varodine="${VARODINE:-${build}/varodine}" --floor="${build}/bench/varodine_floor" \
  ${BEFORE:+--before="${BEFORE}"} --objdump="${objdump}" --runs="${runs}" --objdump-runs="${objdump_runs}" --work="${data}" "${real}" "${random}"

# The same with varodine and the floor pinned to the same cores: one, two,
# and all that this shell may use. The program takes a listing thread for
# each core it may use beside the writing one.
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status 2>/dev/null || true)
cores=()
for part in ${allowed//,/ }; do
  if [[ "${part}" == *-* ]]; then cores+=($(seq "${part%-*}" "${part#*-}")); else cores+=("${part}"); fi
done
if command -v taskset >/dev/null && [ "${#cores[@]}" -ge 2 ]; then
  for pinned in "${cores[0]}" "${cores[0]},${cores[1]}" "${allowed}"; do
    echo "== end to end pinned to cores ${pinned}: median wall time of ${runs} runs"
    taskset -c "${pinned}" "${build}/bench/varodine_compare" --varodine="${VARODINE:-${build}/varodine}" \
      --floor="${build}/bench/varodine_floor" ${BEFORE:+--before="${BEFORE}"} --objdump=none --runs="${runs}" --work="${data}" "${real}" "${random}"
  done
fi

# The code map of each input (vectors on) beside the listing of the same
# input, both on one core where taskset is: one run each, wall seconds.
echo "== code map against the listing, one core: wall seconds of one run each"
pin=()
if command -v taskset >/dev/null && [ "${#cores[@]}" -ge 1 ]; then pin=(taskset -c "${cores[0]}"); fi
for input in "${real}" "${random}"; do
  map_seconds=$( { TIMEFORMAT=%R; time "${pin[@]}" "${build}/bench/varodine_map_bench" "${input}" >"${data}/map.txt"; } 2>&1 )
  list_seconds=$( { TIMEFORMAT=%R; time "${pin[@]}" "${VARODINE:-${build}/varodine}" "${input}" "${data}/map_listing.asm" \
    </dev/null >/dev/null; } 2>&1 )
  echo "$(basename "${input}"): map ${map_seconds} s, listing ${list_seconds} s; $(cat "${data}/map.txt")"
done
rm -f "${data}/map_listing.asm"

# The code map of a cartridge's size, by default and with the pointer pass,
# beside the listing of the same bytes: 2 MiB of real code with an entry every
# 4 KiB (as a cartridge's tables and vectors would reach it), and a
# cartridge's shape, 512 KiB of that code with its entries followed by
# 1.5 MiB of random bytes as packed art and sound. One core, the least wall
# seconds of five runs each.
least() {
  local best="" seconds
  for _ in 1 2 3 4 5; do
    seconds=$( { TIMEFORMAT=%R; time "$@" >/dev/null </dev/null; } 2>&1 )
    if [ -z "${best}" ] || awk -v a="${seconds}" -v b="${best}" 'BEGIN { exit !(a < b) }'; then best=${seconds}; fi
  done
  echo "${best}"
}
code="${data}/map_code.bin"
cartridge="${data}/map_cartridge.bin"
head -c $((2 << 20)) "${real}" >"${code}"
{ head -c $((512 << 10)) "${real}"; head -c $((1536 << 10)) "${random}"; } >"${cartridge}"
echo "== code map against the listing of the same bytes, one core: least wall seconds of 5 runs"
for input in code cartridge; do
  file=${code}
  below=()
  if [ "${input}" = cartridge ]; then file=${cartridge} below=(--entries-below $((512 << 10))); fi
  list_seconds=$(least "${pin[@]}" "${VARODINE:-${build}/varodine}" "${file}" "${data}/map_listing.asm")
  for pass in "" --pointers; do
    map_seconds=$(least "${pin[@]}" "${build}/bench/varodine_map_bench" "${file}" --entries-every 4096 "${below[@]}" ${pass})
    echo "${input} ($(($(stat -c %s "${file}") >> 10)) KiB), map${pass:+ with the pointer pass}: ${map_seconds} s," \
      "listing ${list_seconds} s: $(awk -v m="${map_seconds}" -v l="${list_seconds}" \
      'BEGIN { if (l > 0) printf "%.1f", m / l; else printf "n/a" }') times the listing's time"
  done
done
rm -f "${data}/map_listing.asm" "${code}" "${cartridge}"

# The worst case of memory: 2 MiB where every word is a call (a label, a
# reference and an instruction a word), its map and its whole source.
echo "== memory of the map and the source where every word is a call"
calls=$(( smoke ? 64 << 10 : 2 << 20 ))
"${build}/bench/varodine_map_bench" --calls "${calls}"
"${build}/bench/varodine_map_bench" --calls "${calls}" --source "${data}/calls.s"
rm -f "${data}/calls.s"

BUILD_DIR="${build}" SLICE_BYTES=$(( smoke ? 64 << 10 : 1 << 20 )) bash bench/instruction_counts.sh "${data}"
