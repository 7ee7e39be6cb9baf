#!/usr/bin/env bash
# Installs a release build into a staging prefix and makes the .deb and the
# .tar.gz, checks that both carry the three programs and their manual pages,
# assembles the installed varodine-source's source of the example back into
# its bytes and renews a cartridge's checksum with the installed
# varodine-checksum; then builds examples/embed against the staged package
# only (by CMake and by pkg-config) and against the unpacked .tar.gz, and the
# C interface test from C, runs each build and compares its output. Run from
# tests/run_all.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
build=build/package
stage="${PWD}/${build}/stage"
expected=examples/embed/expected_output.txt
rm -rf "${build}"

echo "== package: release build, staging install, .deb and .tar.gz"
cmake -S . -B "${build}" -DCMAKE_BUILD_TYPE=Release -DVARODINE_WERROR=ON -DVARODINE_BUILD_TESTS=OFF \
  -DVARODINE_BUILD_PYTHON=OFF >/dev/null
cmake --build "${build}" -j "${jobs}" >/dev/null
cmake --install "${build}" --prefix "${stage}" >/dev/null
(cd "${build}" && cpack -G "DEB;TGZ" >/dev/null 2>&1) || { echo "cpack failed" >&2; exit 1; }

for path in bin/varodine bin/varodine-source bin/varodine-checksum lib/libvarodine.a include/varodine/varodine.h \
    include/varodine/varodine_c.h include/varodine/source.h include/varodine/code_map.h include/varodine/hints.h \
    lib/cmake/varodine/varodineConfig.cmake \
    lib/cmake/varodine/varodineConfigVersion.cmake lib/cmake/varodine/varodineTargets.cmake \
    lib/pkgconfig/varodine.pc share/man/man1/varodine.1 share/man/man1/varodine-source.1 \
    share/man/man1/varodine-checksum.1; do
  [ -f "${stage}/${path}" ] || { echo "not installed: ${path}" >&2; exit 1; }
done
deb=$(ls "${build}"/varodine_*.deb)
tgz=$(ls "${build}"/varodine-*.tar.gz)
contents=$(dpkg-deb -c "${deb}")
tarred=$(tar -tzf "${tgz}")
for path in bin/varodine bin/varodine-source bin/varodine-checksum lib/libvarodine.a include/varodine/varodine.h \
    include/varodine/instruction.h include/varodine/varodine_c.h include/varodine/source.h \
    lib/pkgconfig/varodine.pc lib/cmake/varodine/varodineConfig.cmake share/man/man1/varodine.1 \
    share/man/man1/varodine-source.1 share/man/man1/varodine-checksum.1 share/doc/varodine/copyright; do
  grep -q " \./usr/${path}\$" <<<"${contents}" || { echo "not in $(basename "${deb}"): ${path}" >&2; exit 1; }
  grep -q "^[^/]*/${path}\$" <<<"${tarred}" || { echo "not in $(basename "${tgz}"): ${path}" >&2; exit 1; }
done
echo "package: $(basename "${deb}") depends on: $(dpkg-deb -f "${deb}" Depends)"

echo "== package: manual pages"
for page in varodine.1 varodine-source.1 varodine-checksum.1; do
  warnings=$(groff -man -Tutf8 -wall -z "${stage}/share/man/man1/${page}" 2>&1)
  [ -z "${warnings}" ] || { echo "${page}: ${warnings}" >&2; exit 1; }
done

echo "== package: the installed program"
"${stage}/bin/varodine" examples/checksum.bin "${build}/checksum.asm" </dev/null >/dev/null
cmp "${build}/checksum.asm" examples/checksum.asm

echo "== package: the installed varodine-source, its source assembled back"
# Traced from the code map and taken linearly, at base 0 and at a base across
# the sign bit: GNU as, ld and objcopy give the example's bytes back.
for run in "0" "0 --linear" "0x7FFFF000 --linear"; do
  read -r base options <<<"${run}"
  read -r -a extra <<<"${options:-}"
  "${stage}/bin/varodine-source" examples/checksum.bin "${build}/checksum.s" --base "${base}" "${extra[@]}" >/dev/null
  m68k-linux-gnu-as -m68000 --mri -o "${build}/checksum.o" "${build}/checksum.s"
  m68k-linux-gnu-ld -Ttext="${base}" -o "${build}/checksum.elf" "${build}/checksum.o" 2>/dev/null
  m68k-linux-gnu-objcopy -O binary -j .text "${build}/checksum.elf" "${build}/checksum.round-trip.bin"
  cmp "${build}/checksum.round-trip.bin" examples/checksum.bin || { echo "round trip at base ${base} ${options}" >&2; exit 1; }
done
"${stage}/bin/varodine-source" --version | grep -q -x "varodine-source $(sed -n 's/^project(varodine VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"

echo "== package: the installed varodine-checksum renews a cartridge's checksum"
# A header with "SEGA" at $100 and $0000 at $18E, then the words $1234 and
# $5600 (a last odd byte): the checksum becomes $6834, then holds.
{ head -c 256 /dev/zero; printf 'SEGA'; head -c 252 /dev/zero; printf '\x12\x34\x56'; } >"${build}/cartridge.bin"
[ "$("${stage}/bin/varodine-checksum" --check "${build}/cartridge.bin" || echo "exit $?")" = \
  "${build}/cartridge.bin: checksum \$0000, the words sum to \$6834: it does not hold"$'\n'"exit 1" ]
"${stage}/bin/varodine-checksum" "${build}/cartridge.bin" | grep -q -x -F "${build}/cartridge.bin: checksum \$6834 written (it was \$0000)"
"${stage}/bin/varodine-checksum" --check "${build}/cartridge.bin" >/dev/null
[ "$(od -An -tx1 -j 398 -N 2 "${build}/cartridge.bin" | tr -d ' ')" = 6834 ]
"${stage}/bin/varodine-checksum" --version | grep -q -x "varodine-checksum $(sed -n 's/^project(varodine VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"

echo "== package: examples/embed against the staged package (CMake)"
cmake -S examples/embed -B "${build}/embed-cmake" -DCMAKE_PREFIX_PATH="${stage}" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Wshadow -Werror" >/dev/null
cmake --build "${build}/embed-cmake" >/dev/null
"${build}/embed-cmake/embed_example" examples/checksum.bin | cmp - "${expected}"

echo "== package: examples/embed against the staged package (pkg-config)"
read -r -a flags <<<"$(PKG_CONFIG_PATH="${stage}/lib/pkgconfig" pkg-config --cflags --libs varodine)"
g++ -std=c++20 -Wall -Wextra -Werror examples/embed/main.cpp "${flags[@]}" -o "${build}/embed-pkg-config"
"${build}/embed-pkg-config" examples/checksum.bin | cmp - "${expected}"

echo "== package: the library's names, and a program with the same names at global scope"
bash tests/package/check_own_names.sh "${stage}/lib/libvarodine.a"
g++ -std=c++20 -Wall -Wextra -Werror tests/package/own_globals.cpp "${flags[@]}" -o "${build}/own-globals"
"${build}/own-globals" | cmp - tests/package/own_globals_expected.txt

# The C interface from C programs, by CMake and by pkg-config.
bash tests/package/check_c_interface.sh "${stage}" "${PWD}/${build}"

echo "== package: examples/embed against the unpacked .tar.gz"
mkdir -p "${build}/unpacked"
tar -xzf "${tgz}" -C "${build}/unpacked"
cmake -S examples/embed -B "${build}/embed-tgz" -DCMAKE_PREFIX_PATH="$(ls -d "${PWD}/${build}"/unpacked/*)" >/dev/null
cmake --build "${build}/embed-tgz" >/dev/null
"${build}/embed-tgz/embed_example" examples/checksum.bin | cmp - "${expected}"
echo "== package: the library page's examples against the staged package"
# Each C++ block of docs/library.md is a program of its own; the first lists, the
# second decodes as data, and its printed output is the block behind it; the
# third maps a small image, and the fourth types its values: each prints the
# block that follows it.
awk '/^```cpp$/ { inside = 1; count++; next } /^```$/ { inside = 0 }
     inside { print > (dir "/readme_example_" count ".cpp") }' dir="${build}" docs/library.md
for example in 1 2 3 4; do
  g++ -std=c++20 -Wall -Wextra -Werror "${build}/readme_example_${example}.cpp" "${flags[@]}" \
    -o "${build}/readme_example_${example}"
done
worked=$'\tnop\t; offset $00000000\n\tdc.w $A000\t; Invalid Opcode\t; offset $00000002\n'
worked+=$'\tmoveq.l #$05,d0\t; offset $00000004\n\trts\t; offset $00000006\n'
"${build}/readme_example_1" | cmp - <(printf '%s%s' "${worked#$'\t'}" "${worked}")
"${build}/readme_example_2" | cmp - <(awk '/^prints$/ { state = 1; next } /^```$/ && state { if (state++ == 2) exit; next }
                                           state == 2' docs/library.md)
for example in 3 4; do
  "${build}/readme_example_${example}" | cmp - <(awk '/^```cpp$/ { blocks++; next }
                                                blocks == n && /^```$/ { if (++fences == 3) exit; inside = fences == 2; next }
                                                inside' n="${example}" docs/library.md)
done
echo "package: installed, packaged and embedded as expected"
