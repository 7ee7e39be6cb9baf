#!/usr/bin/env bash
# The C interface against an installed package: the C test program built as a
# C project through find_package(varodine) and with cc through pkg-config
# alone, both run on the same image with the same result; then the library page's
# C examples: the decoder's, and the typed values', which prints the block
# behind it. Run from tests/check_package.sh.
#   check_c_interface.sh STAGE_PREFIX BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
stage=$1
build=$2
data=tests/data
read -r -a flags <<<"$(PKG_CONFIG_PATH="${stage}/lib/pkgconfig" pkg-config --cflags --libs varodine)"

echo "== package: the C interface test against the staged package (CMake, a C project)"
cmake -S tests/c -B "${build}/c-cmake" -DCMAKE_PREFIX_PATH="${stage}" >/dev/null
cmake --build "${build}/c-cmake" >/dev/null
by_cmake=$("${build}/c-cmake/c_interface_test" "${data}/all_families.bin" "${data}/all_families.asm")

echo "== package: the C interface test against the staged package (cc and pkg-config)"
cc -std=c11 -Wall -Wextra -Wpedantic -Werror tests/c/c_interface_test.c "${flags[@]}" -o "${build}/c-pkg-config"
by_pkg_config=$("${build}/c-pkg-config" "${data}/all_families.bin" "${data}/all_families.asm")
[ "${by_cmake}" = "${by_pkg_config}" ] || {
  echo "the two builds differ: '${by_cmake}' and '${by_pkg_config}'" >&2
  exit 1
}
echo "${by_cmake}"

echo "== package: the library page's C examples against the staged package"
awk '/^```c$/ { inside = 1; count++; next } /^```$/ { inside = 0 }
     inside { print > (dir "/readme_example_c" count ".c") }' dir="${build}" docs/library.md
for example in 1 2; do
  cc -std=c11 -Wall -Wextra -Wpedantic -Werror "${build}/readme_example_c${example}.c" "${flags[@]}" \
    -o "${build}/readme_example_c${example}"
done
worked=$'\tnop\t; offset $00000000\n\tbsr.b $0006\t; offset $00000002\n'
worked+=$'\tmoveq.l #$05,d0\t; offset $00000004\n\trts\t; offset $00000006\n'
decoded=$'00001000 nop\n00001002 bsr.b $0006 (a call)\n00001004 moveq.l #$05,d0\n00001006 rts\n'
"${build}/readme_example_c1" | cmp - <(printf '%s%s' "${decoded}" "${worked}")
"${build}/readme_example_c2" | cmp - <(awk '/^```c$/ { blocks++; next }
                                          blocks == 2 && /^```/ { if (++fences == 3) exit; inside = fences == 2; next }
                                          inside' docs/library.md)
