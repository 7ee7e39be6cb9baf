#!/usr/bin/env bash
# Builds every configuration the project is tested in and runs all test suites:
# the debug build with the default compiler (g++), and the address and
# undefined-behaviour sanitizer build with clang.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
bash tests/install_test_deps.sh

for preset in debug asan; do
  echo "== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset}: tests"
  ctest --preset "${preset}" -j "${jobs}"
done

echo "== benchmark smoke run (debug build, 1 MiB inputs; it measures nothing)"
BUILD_DIR=build/debug bash bench/run.sh --smoke >/dev/null
