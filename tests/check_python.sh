#!/usr/bin/env bash
# The Python module as a user installs it: a fresh virtual environment of
# Debian's interpreter (with the system's packages, for pybind11, setuptools
# and pytest), the module installed into it by the library page's pip command, and
# the module's tests run against the installed module. The tests compare
# listings with VARODINE_PROGRAM (default build/debug/varodine, when built)
# and the code map with the C++ and C printers of that build; mypy --strict
# checks a usage file against the installed type stubs. Run from
# tests/run_all.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${PWD}
venv=${VARODINE_PYTHON_VENV:-${root}/build/python-venv}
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
# The map's printers of the same build, for the comparison of its three faces.
build_dir=$(dirname "${program}")
if [ -x "${build_dir}/tests/code_map_truth/varodine_dump_map" ] && [ -x "${build_dir}/tests/c/c_map_lines" ]; then
  export VARODINE_DUMP_MAP=${build_dir}/tests/code_map_truth/varodine_dump_map
  export VARODINE_C_MAP_LINES=${build_dir}/tests/c/c_map_lines
  [ -f "${build_dir}/tests/code_map_truth/images/index.txt" ] &&
    export VARODINE_MAP_IMAGES=${build_dir}/tests/code_map_truth/images
fi
PYTHONDONTWRITEBYTECODE=1 "${venv}/bin/python" -m pytest -q -rs -p no:cacheprovider "${root}/bindings/python/tests"

echo "== python: mypy --strict on a usage file against the installed stubs"
stubs=$("${venv}/bin/python" -c 'import importlib.util; print(importlib.util.find_spec("varodine-stubs") is not None)')
[ "${stubs}" = True ] || { echo "python: the stubs are not installed" >&2; exit 1; }
"${venv}/bin/python" -m mypy --strict --no-incremental --cache-dir "${venv}/mypy-cache" \
  "${root}/bindings/python/tests/stub_usage.py"
