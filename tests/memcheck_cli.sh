#!/usr/bin/env bash
# Runs the command-line tests of a build (default: build/debug), those of
# varodine, varodine-source and varodine-checksum, with every run of the
# programs under valgrind's memcheck, and fails on any error or leak that
# memcheck reports. Each suite is split into one shard per core.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/debug}
jobs=$(nproc 2>/dev/null || echo 2)
logs=$(mktemp -d)
# The unprivileged runs write their logs here too.
chmod 1777 "${logs}"
trap 'rm -rf "${logs}"' EXIT

# Under valgrind the program never sees a closed standard input: valgrind
# itself holds descriptor 0 by the time the program starts.
# A run whose input shrinks under it ends from the fault handler with _exit,
# its listing threads and buffers still alive, which memcheck counts as leaks.
listing_filter="-BadInput.InputIsClosedStandardInput:BadInput.InputThatShrinksWhileListedIsAFailedRead"

# Each suite with the tests it leaves out.
suites=("varodine_cli_tests ${listing_filter}" "varodine_cli_source_tests *" "varodine_cli_checksum_tests *")
pids=()
outs=()
for suite in "${suites[@]}"; do
  read -r name filter <<<"${suite}"
  for ((shard = 0; shard < jobs; shard++)); do
    out="${logs}/shard.${name}.${shard}.out"
    GTEST_TOTAL_SHARDS=${jobs} GTEST_SHARD_INDEX=${shard} \
      valgrind --tool=memcheck --vgdb=no --trace-children=yes --child-silent-after-fork=yes \
      --leak-check=full --show-leak-kinds=definite,indirect,possible \
      --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=99 \
      --log-file="${logs}/memcheck.%p.log" \
      "${build}/tests/${name}" --gtest_filter="${filter}" >"${out}" 2>&1 &
    pids+=($!)
    outs+=("${out}")
  done
done
failed=0
for ((k = 0; k < ${#pids[@]}; k++)); do
  if ! wait "${pids[k]}"; then
    failed=1
    echo "== memcheck: $(basename "${outs[k]}" .out) failed"
    cat "${outs[k]}"
  fi
done

runs=0
reports=0
for log in "${logs}"/memcheck.*.log; do
  runs=$((runs + 1))
  if ! grep -q "ERROR SUMMARY: 0 errors" "${log}" || ! grep -q "in use at exit: 0 bytes in 0 blocks" "${log}"; then
    reports=$((reports + 1))
    echo "== memcheck report: ${log}"
    cat "${log}"
  fi
done
passed=$(cat "${logs}"/shard.*.out | grep -c '^\[       OK \]' || true)
failures=$(cat "${logs}"/shard.*.out | grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' || true)
echo "memcheck: ${runs} processes checked, ${reports} with a report"
echo "memcheck: ${passed} passed, $((failures + reports)) failed"
[ "${failed}" -eq 0 ] && [ "${reports}" -eq 0 ] && [ "${runs}" -gt "${#pids[@]}" ]
