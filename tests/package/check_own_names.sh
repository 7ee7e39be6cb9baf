#!/usr/bin/env bash
# Checks that an installed libvarodine.a defines no name of ours outside
# namespace varodine: every defined symbol is either in varodine::, a
# function of the C interface (varodine_...) or the standard library's (its
# templates instantiated in our objects).
#   check_own_names.sh PATH/TO/libvarodine.a
set -euo pipefail
library=$1
# Mangled prefixes: varodine::, its local statics, guards and thread-local
# wrappers; std:: and __gnu_cxx:: (also const members), operator new and
# delete, the personality routine's reference.
ours='^(_Z(Z|GVZ|TH|TW|TS|TI|TV)?N?K?8varodine|varodine_)'
standard='^(_ZN?K?St|_ZN?K?9__gnu_cxx|_Znw|_Zdl|DW\.ref\.__gxx_personality_v0$)'
outside=$(nm --defined-only "${library}" | awk 'NF == 3 && $2 ~ /[A-Z]/ { print $3 }' |
  grep -v -E "${ours}" | grep -v -E "${standard}" | sort -u || true)
if [ -n "${outside}" ]; then
  echo "symbols outside namespace varodine in ${library}:" >&2
  c++filt <<<"${outside}" >&2
  exit 1
fi
inside=$(nm --defined-only "${library}" | awk 'NF == 3 && $2 ~ /[A-Z]/ { print $3 }' | grep -c -E "${ours}" || true)
echo "names: ${inside} symbols in varodine:: and the C interface, none of ours outside them"
