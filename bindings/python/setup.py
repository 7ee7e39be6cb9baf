"""Builds the Python module varodine: bindings/python/varodine_module.cpp and
the library's sources, compiled into one extension module.

    /usr/bin/python3 -m pip install --no-build-isolation ./bindings/python

(Debian: python3-pip, python3-setuptools, python3-wheel, python3-pybind11 and
python3-dev; nothing is fetched.) pip builds a local folder where it stands,
so the library's sources are found two folders up; the build's own files go
to build/python-setup in the project, not into this folder. The module's
types (varodine-stubs/__init__.pyi and py.typed) are installed beside it.
"""

import pathlib
import re

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
if not (ROOT / "include" / "varodine" / "varodine.h").is_file():
    raise SystemExit(f"setup.py: the project's sources are not in {ROOT}; install from the project's tree")

VERSION = re.search(r"project\(varodine VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
# The library's sources as CMakeLists.txt gathers them, and what they include.
FOLDERS = ["text", "operands", "decoder", "listing", "code_map", "hints", "platform", "source_writer", "bindings/c"]
SOURCES = sorted(str(path) for folder in FOLDERS for path in (ROOT / folder).glob("*.cpp"))
HEADERS = sorted(str(path) for folder in [*FOLDERS, "include/varodine"] for path in (ROOT / folder).glob("*.h"))
BUILD = ROOT / "build" / "python-setup"
BUILD.mkdir(parents=True, exist_ok=True)

# VARODINE_BUILD_JOBS compiles that many sources at once (default: every processor).
ParallelCompile("VARODINE_BUILD_JOBS").install()

setup(
    version=VERSION,
    ext_modules=[
        Pybind11Extension(
            "varodine",
            [str(HERE / "varodine_module.cpp"), *SOURCES],
            include_dirs=[str(ROOT), str(ROOT / "include")],
            define_macros=[("VARODINE_VERSION", f'"{VERSION}"')],
            depends=HEADERS,
            cxx_std=20,
            # No debug information: the interpreter's flags ask for it, and it
            # slows the build down.
            extra_compile_args=["-g0"],
        )
    ],
    # The types of the module for editors and type checkers: a stub-only
    # package beside it, as PEP 561 names it.
    packages=["varodine-stubs"],
    package_dir={"varodine-stubs": "varodine-stubs"},
    package_data={"varodine-stubs": ["__init__.pyi", "py.typed"]},
    include_package_data=False,
    cmdclass={"build_ext": build_ext},
    options={"build": {"build_base": str(BUILD)}, "egg_info": {"egg_base": str(BUILD)}},
    zip_safe=False,
)
