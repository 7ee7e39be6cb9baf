#!/usr/bin/env bash
# The machine instructions that the listing loop and varodine::Decode take a
# line, counted by callgrind: a figure that the host's load does not move,
# so that a change to the loop shows even on a noisy machine. Each mode of
# varodine_instruction_counts (listing, decode, decode-fields) runs on the
# first SLICE_BYTES (1 MiB) of the real code and of the random bytes, under
# `valgrind --tool=callgrind --instr-atstart=no`: only the counted pass,
# between the program's start and stop of instrumentation, is counted. The
# table gives the lines, callgrind's total Ir and Ir a line.
#
#   bash bench/instruction_counts.sh [DATA]   DATA: the inputs' directory (default
#                                             BUILD_DIR/bench-data, as bench/run.sh makes it)
#   bash bench/instruction_counts.sh --check PROGRAM VARODINE IMAGE
#       without valgrind: every mode's line count against the lines of
#       varodine's listing of IMAGE (a CTest test)
#
# BUILD_DIR (default build/bench) is the build whose programs are counted: a
# new one is configured as a release build, as bench/run.sh configures it.
# Where DATA lacks real_code.bin or random.bin the slice is made as they are
# made (bench/make_real_code.sh, varodine_make_random), the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

modes=(listing decode decode-fields)

if [ "${1:-}" = "--check" ]; then
  [ "$#" = 4 ] || { echo "usage: instruction_counts.sh --check PROGRAM VARODINE IMAGE" >&2; exit 1; }
  program=$2 varodine=$3 image=$4
  work=$(mktemp -d)
  trap 'rm -rf "${work}"' EXIT
  "${varodine}" "${image}" "${work}/listing.asm" </dev/null >/dev/null
  expected=$(wc -l <"${work}/listing.asm")
  for mode in "${modes[@]}"; do
    status=0
    lines=$("${program}" "${image}" "${mode}" 2>"${work}/errors.txt") || status=$?
    [ "${status}" = 0 ] || { cat "${work}/errors.txt" >&2; echo "${mode}: exit status ${status}" >&2; exit 1; }
    [ "${lines%% *}" = "${expected}" ] || { echo "${mode}: ${lines}, the listing has ${expected}" >&2; exit 1; }
    echo "${mode}: ${lines}, as the listing"
  done
  exit 0
fi

command -v valgrind >/dev/null || { echo "instruction_counts.sh: valgrind is not installed, the instruction counts are skipped"; exit 0; }

build=${BUILD_DIR:-build/bench}
data=${1:-${build}/bench-data}
slice_bytes=${SLICE_BYTES:-$((1 << 20))}
if [ ! -f "${build}/CMakeCache.txt" ]; then
  cmake -S . -B "${build}" -DCMAKE_BUILD_TYPE=Release -DVARODINE_WERROR=ON -DVARODINE_BUILD_TESTS=OFF >/dev/null
fi
if ! grep -q '^VARODINE_HAVE_CALLGRIND_H:INTERNAL=1$' "${build}/CMakeCache.txt"; then
  echo "instruction_counts.sh: valgrind/callgrind.h was not found, the instruction counts are skipped"
  exit 0
fi
cmake --build "${build}" -j "$(nproc 2>/dev/null || echo 2)" --target varodine_instruction_counts varodine_make_random >/dev/null
program=${build}/bench/varodine_instruction_counts

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
for input in real_code random; do
  if [ -f "${data}/${input}.bin" ] && [ "$(stat -c %s "${data}/${input}.bin")" -ge "${slice_bytes}" ]; then
    head -c "${slice_bytes}" "${data}/${input}.bin" >"${work}/${input}.bin"
  elif [ "${input}" = real_code ]; then
    bash bench/make_real_code.sh "${work}/${input}.bin" "${slice_bytes}" >/dev/null
  else
    "${build}/bench/varodine_make_random" "${work}/${input}.bin" "${slice_bytes}"
  fi
done

echo "== machine instructions a line under callgrind ($((slice_bytes >> 10)) KiB of each input; Ir: callgrind's count)"
printf '%-10s %-14s %9s %14s %10s\n' input mode lines Ir "Ir a line"
for input in real_code random; do
  for mode in "${modes[@]}"; do
    out="${work}/callgrind.out"
    status=0
    valgrind -q --tool=callgrind --instr-atstart=no --callgrind-out-file="${out}" \
      "${program}" "${work}/${input}.bin" "${mode}" >"${work}/lines.txt" 2>"${work}/valgrind.txt" || status=$?
    [ "${status}" = 0 ] || { cat "${work}/valgrind.txt" >&2; exit 1; }
    lines=$(cut -d' ' -f1 <"${work}/lines.txt")
    # The totals of the events that the file counts; Ir comes first.
    ir=$(awk '/^totals:/ { print $2; exit }' "${out}")
    printf '%-10s %-14s %9s %14s %10s\n' "${input}" "${mode}" "${lines}" "${ir}" \
      "$(awk -v i="${ir}" -v l="${lines}" 'BEGIN { printf "%.1f", i / l }')"
  done
done
