#!/usr/bin/env bash
# Builds the project as a machine with nothing but a C++20 compiler and CMake
# would: GoogleTest, Google Benchmark and pybind11 are hidden from
# find_package, so configuring must go on with one line for each saying what
# is not built, the build must give the program, and the program must list the
# bundled example as examples/checksum.asm has it. Run from tests/run_all.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
build=build/minimal
rm -rf "${build}"

echo "== minimal: configure and build without GoogleTest, Google Benchmark and pybind11"
configured=$(cmake -S . -B "${build}" -DCMAKE_BUILD_TYPE=Release -DVARODINE_WERROR=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON)
for line in "GoogleTest not found, the tests are not built" \
    "Google Benchmark not found, the benchmarks are not built" \
    "pybind11 or the Python 3 development files not found, the Python module is not built"; do
  count=$(grep -c -x -F -- "-- varodine: ${line}" <<<"${configured}" || true)
  [ "${count}" = 1 ] || {
    echo "configuring printed \"varodine: ${line}\" ${count} times, not once:" >&2
    echo "${configured}" >&2
    exit 1
  }
done
cmake --build "${build}" -j "${jobs}" >/dev/null

echo "== minimal: the program lists the example"
"${build}/varodine" examples/checksum.bin "${build}/checksum.asm" </dev/null >/dev/null
cmp "${build}/checksum.asm" examples/checksum.asm
echo "minimal: built without the test libraries; examples/checksum.bin lists as expected"
