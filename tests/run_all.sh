#!/usr/bin/env bash
# Builds every configuration the project is tested in and runs all test suites:
# first a build that finds neither GoogleTest nor Google Benchmark, as on a
# machine with only a compiler and CMake; the debug build with the default
# compiler (g++), and the address and undefined-behaviour sanitizer build with
# clang; the command-line tests once more with the program under valgrind's
# memcheck, and the listing fuzzer for a bounded time (FUZZ_SECONDS, default
# 120) and the C interface fuzzer; then the installed package, the Python
# module installed by pip, the thread sanitizer build of the thread test, the
# Windows program, its .zip and the program from it under Wine, and the web
# page in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
bash tests/install_test_deps.sh

# The program from a build without the test libraries.
bash tests/check_minimal_build.sh

for preset in debug asan; do
  echo "== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset}: tests"
  ctest --preset "${preset}" -j "${jobs}"
done

echo "== benchmark smoke run (debug build, 1 MiB inputs; it measures nothing)"
BUILD_DIR=build/debug bash bench/run.sh --smoke >/dev/null

echo "== memcheck: command-line tests"
bash tests/memcheck_cli.sh build/debug
echo "== fuzz: listing fuzzer, then the C interface fuzzer"
bash fuzz/run_fuzzer.sh "${FUZZ_SECONDS:-120}" build/fuzz

# The staging install, the .deb and .tar.gz, and examples/embed built against
# the installed package only.
bash tests/check_package.sh

# The Python module installed by pip into a fresh virtual environment.
bash tests/check_python.sh

# The thread test (and the rest of the public interface) and the parallel
# listing under ThreadSanitizer.
echo "== tsan: configure and build the embedding tests and the unit tests"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "${jobs}" --target varodine_embed_tests varodine_unit_tests
echo "== tsan: tests"
ctest --preset tsan -j "${jobs}" -R '^(Threads|PublicInterface|ParallelListing)\.' --no-tests=error

# The Windows program, cross-compiled, and the command-line tests under Wine.
bash tests/check_windows.sh

# The web page (the library in WebAssembly) in Chromium, headless, checked
# against the debug build's programs and library.
bash tests/web/run_web_test.sh build/debug
