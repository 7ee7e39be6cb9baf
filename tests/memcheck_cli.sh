#!/usr/bin/env bash
# Runs the command-line tests of a build (default: build/debug) with every
# run of the program under valgrind's memcheck, and fails on any error or
# leak that memcheck reports. The tests are split into one shard per core.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/debug}
tests="${build}/tests/varodine_cli_tests"
jobs=$(nproc 2>/dev/null || echo 2)
logs=$(mktemp -d)
# The unprivileged runs write their logs here too.
chmod 1777 "${logs}"
trap 'rm -rf "${logs}"' EXIT

# Under valgrind the program never sees a closed standard input: valgrind
# itself holds descriptor 0 by the time the program starts.
# A run whose input shrinks under it ends from the fault handler with _exit,
# its listing threads and buffers still alive, which memcheck counts as leaks.
filter="-BadInput.InputIsClosedStandardInput:BadInput.InputThatShrinksWhileListedIsAFailedRead"

pids=()
for ((shard = 0; shard < jobs; shard++)); do
  GTEST_TOTAL_SHARDS=${jobs} GTEST_SHARD_INDEX=${shard} \
    valgrind --tool=memcheck --vgdb=no --trace-children=yes --child-silent-after-fork=yes \
    --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=99 \
    --log-file="${logs}/memcheck.%p.log" \
    "${tests}" --gtest_filter="${filter}" >"${logs}/shard.${shard}.out" 2>&1 &
  pids+=($!)
done
failed=0
for ((shard = 0; shard < jobs; shard++)); do
  if ! wait "${pids[shard]}"; then
    failed=1
    echo "== memcheck: shard ${shard} failed"
    cat "${logs}/shard.${shard}.out"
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
[ "${failed}" -eq 0 ] && [ "${reports}" -eq 0 ] && [ "${runs}" -gt "${jobs}" ]
