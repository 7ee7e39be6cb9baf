#!/usr/bin/env bash
# Cross-compiles varodine.exe, varodine-source.exe and varodine-checksum.exe
# with MinGW-w64, checks that they need no MinGW DLL, makes the .zip that
# Windows users download and checks what it holds, lists the example and
# writes its source with the unpacked programs under Wine (the source
# assembled back by GNU as gives the example's bytes), and runs the
# command-line tests of the debug build against the three: listing and source
# lines and console messages end in CR LF, messages and exit codes as on
# Linux. Run from tests/run_all.sh, after the debug build.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
exe="${PWD}/build/mingw/varodine.exe"
source_exe="${PWD}/build/mingw/varodine-source.exe"
checksum_exe="${PWD}/build/mingw/varodine-checksum.exe"

echo "== windows: cross-compile (mingw preset)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "${jobs}"

# A statically linked program imports system DLLs only.
for program in "${exe}" "${source_exe}" "${checksum_exe}"; do
  imports=$(grep -a -o -i '[a-z0-9_+-]*\.dll' "${program}" | sort -u | tr '\n' ' ')
  echo "windows: $(basename "${program}") names ${imports}"
  if grep -q -i -E 'libstdc|libgcc|libwinpthread' <<<"${imports}"; then
    echo "$(basename "${program}") needs a MinGW DLL" >&2
    exit 1
  fi
done

# The .zip holds one folder with the programs, the README, its pages and the licence.
echo "== windows: the .zip"
rm -f build/mingw/varodine-*.zip
packed=$(cd build/mingw && cpack 2>&1) || { echo "${packed}" >&2; echo "cpack failed for the mingw build" >&2; exit 1; }
zip=$(ls build/mingw/varodine-*.zip)
unpacked="${PWD}/build/mingw/unpacked"
rm -rf "${unpacked}" && mkdir "${unpacked}"
(cd "${unpacked}" && cmake -E tar xf "../$(basename "${zip}")")
folder=$(ls -d "${unpacked}"/*/)
for file in varodine.exe varodine-source.exe varodine-checksum.exe README.md LICENSE docs/listing.md docs/source.md docs/library.md docs/page.png; do
  [ -f "${folder}${file}" ] || { echo "not in $(basename "${zip}"): ${file}" >&2; exit 1; }
done
echo "windows: $(basename "${zip}") holds $(cd "${folder}" && find . -type f | sort | tr '\n' ' ')"

# Debian's wine64 package puts its loader in /usr/lib/wine; `wine` adds it to PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX="${PWD}/build/mingw/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "${WINEPREFIX}"

echo "== windows: first start of Wine (a fresh prefix)"
start=$(date +%s)
banner=$("${wine}" "${exe}" </dev/null | od -An -c | tr -s ' \n' ' ' | head -c 60) || {
  echo "Wine could not run varodine.exe" >&2
  exit 1
}
echo "windows: Wine started in $(($(date +%s) - start)) s; banner bytes:${banner}"

# One server for the whole run, so that each test starts quickly: once the
# first start's server has ended, a persistent one.
"${wineserver}" -w
"${wineserver}" -p
trap '"${wineserver}" -k || true' EXIT
# The first program under this server starts Wine's own services; they live
# as long as the server and keep whatever output they inherit open, so they
# must not inherit a test's (ctest would wait for them).
"${wine}" "${exe}" </dev/null >/dev/null 2>&1

# The program from the .zip lists the example as on Linux, in CR LF lines.
echo "== windows: the program from the .zip lists the example"
"${wine}" "${folder}varodine.exe" examples/checksum.bin "${unpacked}/checksum.asm" </dev/null >/dev/null
sed 's/\r$//' "${unpacked}/checksum.asm" | cmp - examples/checksum.asm
cmp <(sed 's/$/\r/' examples/checksum.asm) "${unpacked}/checksum.asm" || { echo "the listing's lines do not end in CR LF" >&2; exit 1; }

# The source program from the .zip: CR LF lines, which GNU as (given LF
# lines) assembles back into the example's bytes.
echo "== windows: the source program from the .zip, its source assembled back"
"${wine}" "${folder}varodine-source.exe" examples/checksum.bin "${unpacked}/checksum.s" --linear </dev/null >/dev/null
if grep -q -v $'\r$' "${unpacked}/checksum.s"; then
  echo "the source's lines do not end in CR LF" >&2
  exit 1
fi
sed 's/\r$//' "${unpacked}/checksum.s" >"${unpacked}/checksum-lf.s"
m68k-linux-gnu-as -m68000 --mri -o "${unpacked}/checksum.o" "${unpacked}/checksum-lf.s"
m68k-linux-gnu-ld -Ttext=0 -o "${unpacked}/checksum.elf" "${unpacked}/checksum.o" 2>/dev/null
m68k-linux-gnu-objcopy -O binary -j .text "${unpacked}/checksum.elf" "${unpacked}/checksum.round-trip.bin"
cmp "${unpacked}/checksum.round-trip.bin" examples/checksum.bin

# The front-end suites; the bad-input matrix is about POSIX file kinds (FIFOs,
# /dev/zero, users and modes) and its listing rules expect "\n", so it runs on
# Linux only. A program that Wine fails to start under the load of the
# parallel tests (seen once in a while: exit code 1, no output at all) is
# tried once more; a test that fails twice fails.
echo "== windows: command-line tests against varodine.exe under Wine"
VARODINE_TEST_PROGRAM="${exe}" VARODINE_TEST_LAUNCHER="${wine}" \
  ctest --test-dir build/debug -L cli -R '^(FrontEnd|RefusedRun)\.' -j "${jobs}" --repeat until-pass:2 --output-on-failure --no-tests=error
echo "== windows: command-line tests against varodine-source.exe under Wine"
VARODINE_TEST_PROGRAM="${source_exe}" VARODINE_TEST_LAUNCHER="${wine}" \
  ctest --test-dir build/debug -L cli_source -R '^SourceProgram\.' -j "${jobs}" --repeat until-pass:2 --output-on-failure --no-tests=error
# The checksum program's front end runs in the tests' own process; this test
# runs the .exe against it (a checksum renewed in place by a rename over the
# file, a copy to another file, the messages).
echo "== windows: command-line tests against varodine-checksum.exe under Wine"
VARODINE_TEST_PROGRAM="${checksum_exe}" VARODINE_TEST_LAUNCHER="${wine}" \
  ctest --test-dir build/debug -L cli_checksum -R '^ChecksumProgram\.TheProgramRunsTheFrontEnd$' -j "${jobs}" \
  --repeat until-pass:2 --output-on-failure --no-tests=error
