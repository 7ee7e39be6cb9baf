#!/usr/bin/env bash
# The web page's test: builds the page (the web preset, Debian's emscripten)
# and the native tools it is checked against, installs puppeteer-core from
# the lockfile when it is missing, and runs tests/web/page_test.js in
# Debian's Chromium, headless. The images, downloads and screenshots go to
# build/web-test.
#
#   bash tests/web/run_web_test.sh [NATIVE_BUILD_DIR]
#
# NATIVE_BUILD_DIR (default build/debug where it is configured, else
# build/web-test/native, a release build without the tests) holds the programs varodine and varodine-source and
# the library that the page's listing, source and map are compared with.
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
native=${1:-}
out=build/web-test
mkdir -p "${out}"

echo "== web: configure and build the page"
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j "${jobs}"
# The folder built whole (the programs too, in WebAssembly) keeps the page's
# files as they are, the page's varodine.js among them; the page is tested
# from that folder.
echo "== web: the folder built whole keeps the page's files"
cmake --build build/web -j "${jobs}" >/dev/null
for file in web/index.html web/page.css web/page.js web/views.js web/worker.js bindings/web/varodine.js; do
  cmp "${file}" "build/web/$(basename "${file}")" || { echo "build/web/$(basename "${file}") is not ${file}" >&2; exit 1; }
done

if [ -z "${native}" ]; then
  native=build/debug
  if [ ! -f "${native}/CMakeCache.txt" ]; then
    native="${out}/native"
    cmake -S . -B "${native}" -DCMAKE_BUILD_TYPE=Release -DVARODINE_BUILD_TESTS=OFF -DVARODINE_BUILD_PYTHON=OFF >/dev/null
  fi
fi
echo "== web: the native tools in ${native}"
targets=(varodine varodine_core)
grep -q "varodine-source" "${native}/Makefile" 2>/dev/null && targets+=(varodine-source)
cmake --build "${native}" -j "${jobs}" --target "${targets[@]}"
library=$(find "${native}" -maxdepth 1 -name 'libvarodine.a' | head -n 1)
cc -std=c11 -O1 -Wall -Wextra -Werror -Iinclude -o "${out}/truth" tests/web/truth.c "${library}" -lstdc++ -lpthread -lm

echo "== web: the test image"
m68k-linux-gnu-as -m68000 --mri -o "${out}/fixture.o" tests/web/fixture.s
m68k-linux-gnu-ld -e 0 -Ttext=0 -o "${out}/fixture.elf" "${out}/fixture.o"
m68k-linux-gnu-objcopy -O binary -j .text "${out}/fixture.elf" "${out}/fixture.bin"

if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  echo "== web: npm ci"
  (cd tests/web && npm ci --no-audit --no-fund)
fi

echo "== web: the page in Chromium"
export VARODINE_WEB_DIR="${PWD}/build/web" VARODINE_WEB_TEST_DIR="${PWD}/${out}"
export VARODINE_PROGRAM="${PWD}/${native}/varodine" VARODINE_TRUTH="${PWD}/${out}/truth"
[ -x "${native}/varodine-source" ] && export VARODINE_SOURCE_PROGRAM="${PWD}/${native}/varodine-source"
# Chromium's helpers as root need no sandbox; a CI machine without a display
# runs it headless anyway.
node --test tests/web/page_test.js

echo "== web: the page's files"
(cd build/web && du -b index.html page.css page.js views.js worker.js varodine.js varodine-web.js varodine-web.wasm)
