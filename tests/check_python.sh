#!/usr/bin/env bash
# The Python module as a user installs it: a fresh virtual environment of
# Debian's interpreter (with the system's packages, for pybind11, setuptools
# and pytest), the module installed into it by the README's pip command, and
# the module's tests run against the installed module. The tests compare
# listings with VARODINE_PROGRAM (default build/debug/varodine, when built).
# Run from tests/run_all.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${PWD}
venv=${root}/build/python-venv
program=${VARODINE_PROGRAM:-${root}/build/debug/varodine}

echo "== python: install the module into a fresh virtual environment"
rm -rf "${venv}"
/usr/bin/python3 -m venv --system-site-packages "${venv}"
"${venv}/bin/python" -m pip install --no-build-isolation --no-index --quiet ./bindings/python

# From a folder of its own, so that nothing but the environment provides it.
cd "${venv}"
unset PYTHONPATH
module=$("${venv}/bin/python" -c 'import varodine; print(varodine.__file__)')
echo "python: varodine from ${module}"
case "${module}" in
  "${venv}"/*) ;;
  *) echo "python: the module does not come from ${venv}" >&2; exit 1 ;;
esac

echo "== python: the module's tests"
if [ -x "${program}" ]; then
  export VARODINE_PROGRAM=${program}
else
  echo "python: no program at ${program}: the comparison with its listings is skipped"
  unset VARODINE_PROGRAM
fi
PYTHONDONTWRITEBYTECODE=1 "${venv}/bin/python" -m pytest -q -rs -p no:cacheprovider "${root}/bindings/python/tests"
