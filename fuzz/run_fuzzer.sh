#!/usr/bin/env bash
# Builds the listing fuzzer (the fuzz preset, clang with libFuzzer and the
# address and undefined-behaviour sanitizers) and runs it for a bounded time
# from the seed corpus and the past findings. Fails on any finding and shows
# the input's bytes, so that it can be added to fuzz/regressions/. Then the
# C interface fuzzer, on the same inputs, and the code map fuzzer, for up to
# 20 seconds more each.
#   fuzz/run_fuzzer.sh [SECONDS] [BUILD_DIR] [FUZZER]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-120}
build=${2:-build/fuzz}
fuzzer=${3:-varodine_listing_fuzzer}
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset fuzz -B "${build}" >/dev/null
cmake --build "${build}" -j "${jobs}" --target "${fuzzer}"

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
mkdir "${work}/corpus" "${work}/findings"

# New inputs go to the scratch corpus only; the seeds in the tree stay as
# they are. A listing that takes ten seconds counts as a hang.
status=0
"${build}/fuzz/${fuzzer}" -max_total_time="${seconds}" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="${work}/findings/" "${work}/corpus" fuzz/corpus fuzz/regressions \
  >"${work}/log" 2>&1 || status=$?

grep -E '^INFO: (Seed|Loaded [0-9]+ modules)|^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::|ERROR|SUMMARY|rule broken' \
  "${work}/log" || true
for finding in "${work}"/findings/*; do
  [ -e "${finding}" ] || continue
  echo "== finding $(basename "${finding}"), bytes:"
  od -An -tx1 -v "${finding}"
  status=1
done
if [ "${status}" -ne 0 ]; then
  echo "== fuzzer log (tail)"
  tail -n 60 "${work}/log"
  echo "fuzz: FAILED (exit ${status})"
  exit 1
fi

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "${work}/log")
covered=$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*cov: \([0-9]*\).*/\1/p' "${work}/log")
counters=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "${work}/log")
echo "fuzz: ${fuzzer}: ${executions} executions in ${seconds} s, no finding; ${covered} of ${counters} edges covered"
if [ $# -lt 3 ]; then
  bash fuzz/run_fuzzer.sh "$((seconds < 20 ? seconds : 20))" "${build}" varodine_c_interface_fuzzer
  bash fuzz/run_fuzzer.sh "$((seconds < 20 ? seconds : 20))" "${build}" varodine_code_map_fuzzer
fi
