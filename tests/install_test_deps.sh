#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, where a
# machine lacks them. Needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev
  # The cross-check against objdump: the m68k binutils and C compiler with its
  # C library headers, Python for the comparison tool, and the zlib and libpng
  # example programs that it compiles.
  python3 binutils-m68k-linux-gnu gcc-m68k-linux-gnu libc6-dev-m68k-cross zlib1g-dev libpng-dev
  # The cross-check of legal: capstone's Python binding, a second independent
  # decoder beside objdump.
  python3-capstone
  # The memcheck run of the command-line tests, the benchmark's smoke run.
  valgrind libbenchmark-dev
  # The shifted builds' check: the test cartridges, their sources edited, run
  # in MAME's Mega Drive.
  mame)
# The Python module: pybind11, the development files, and pip, setuptools,
# wheel and venv for the installed module's tests; mypy checks its type stubs.
packages+=(pybind11-dev python3-pybind11 python3-dev python3-pytest python3-pip python3-setuptools python3-wheel
  python3-venv python3-mypy)
# Packaging and the embedding example; the Windows build and its test run.
packages+=(dpkg-dev pkgconf groff-base g++-mingw-w64-x86-64-posix wine64)
# The web page: emscripten (its optimiser needs node-acorn), and Chromium for
# its test, driven by puppeteer-core from tests/web/package-lock.json (below).
packages+=(emscripten node-acorn nodejs chromium)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "${package}" 2>/dev/null | grep -q "install ok installed" || missing+=("${package}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  run_as_root=()
  [ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${run_as_root[@]}" apt-get update -qq
  "${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm packages of the web page's test, as the lockfile has them, where
# they are missing or older than it.
web_tests="$(dirname "$0")/web"
if [ ! -f "${web_tests}/node_modules/.package-lock.json" ] ||
   [ "${web_tests}/package-lock.json" -nt "${web_tests}/node_modules/.package-lock.json" ]; then
  (cd "${web_tests}" && npm ci --no-audit --no-fund)
fi
