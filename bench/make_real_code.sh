#!/usr/bin/env bash
# Builds the real-code benchmark input: the C example programs that Debian
# ships with its -dev packages, compiled for the plain 68000 at three
# optimisation levels, their code sections cut out and laid end to end, and the
# whole repeated until it reaches the requested size.
#   bench/make_real_code.sh OUTPUT [BYTES]   (BYTES defaults to 16 MiB)
set -euo pipefail

output=$1
bytes=${2:-$((16 << 20))}
cc=m68k-linux-gnu-gcc
objcopy=m68k-linux-gnu-objcopy
command -v "${cc}" >/dev/null || { echo "make_real_code.sh: ${cc} is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

: >"${work}/code.bin"
count=0
for source in /usr/share/doc/*/examples/*.c; do
  for level in -O1 -O2 -Os; do
    object="${work}/unit.o"
    "${cc}" -m68000 "${level}" -w -c "${source}" -o "${object}" 2>/dev/null || continue
    # Each code section on its own: they all start at address 0 in an object.
    for section in .text .text.startup .text.unlikely; do
      "${objcopy}" -O binary -j "${section}" "${object}" "${work}/section.bin" 2>/dev/null || continue
      cat "${work}/section.bin" >>"${work}/code.bin"
    done
    count=$((count + 1))
  done
done
size=$(stat -c %s "${work}/code.bin")
[ "${size}" -gt 0 ] || { echo "make_real_code.sh: no example compiled" >&2; exit 1; }

# Double the image until it is large enough, then cut it to the size asked for.
while [ "$(stat -c %s "${work}/code.bin")" -lt "${bytes}" ]; do
  cat "${work}/code.bin" "${work}/code.bin" >"${work}/twice.bin"
  mv "${work}/twice.bin" "${work}/code.bin"
done
head -c "${bytes}" "${work}/code.bin" >"${output}"
echo "make_real_code.sh: ${count} compilations, ${size} bytes of code, repeated to ${bytes} bytes in ${output}"
