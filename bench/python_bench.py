#!/usr/bin/env python3
"""Decode rate of the Python module beside capstone's Python binding.

    PYTHONPATH=build/release/bindings/python /usr/bin/python3 bench/python_bench.py

On 1 MiB of real code (the first mebibyte of bench/make_real_code.sh's
output, made at build/bench/bench-data/real_code.bin as bench/run.sh makes it,
when it is not there) and on 1 MiB of random bytes from a fixed seed, it times

  - varodine.disassemble, touching text, mnemonic and operands of each
    instruction;
  - a loop of varodine.decode calls from offset to offset, touching the same;
  - capstone (python3-capstone, plain 68000, with detail), touching mnemonic,
    op_str and operands of each instruction;

and prints instructions per second for each (the median of --runs runs) and
their ratio to capstone's. It measures and checks nothing.
"""

import argparse
import pathlib
import random
import statistics
import subprocess
import sys
import time

import capstone
import varodine

ROOT = pathlib.Path(__file__).resolve().parent.parent
MIB = 1 << 20


def walk_disassemble(data):
    count = 0
    for instruction in varodine.disassemble(data):
        instruction.text
        instruction.mnemonic
        instruction.operands
        count += 1
    return count


def walk_decode(data):
    count = 0
    offset = 0
    decode = varodine.decode
    while offset < len(data):
        instruction = decode(data, offset)
        instruction.text
        instruction.mnemonic
        instruction.operands
        offset += instruction.length
        count += 1
    return count


# capstone stops at the first word it cannot decode; with skipdata it steps
# over it as data, as varodine lists a data word, and goes on. Its disasm
# decodes all of its input before it yields the first instruction, so it is
# fed windows of 4 KiB (faster than the whole mebibyte at once), each taken up
# to its last instruction that surely lies inside it (the longest is 10 bytes).
WINDOW = 4096


def walk_capstone(data):
    engine = capstone.Cs(capstone.CS_ARCH_M68K, capstone.CS_MODE_BIG_ENDIAN | capstone.CS_MODE_M68K_000)
    engine.detail = True
    engine.skipdata = True
    count = 0
    offset = 0
    while offset < len(data):
        window_end = offset + WINDOW
        last = len(data) if window_end >= len(data) else window_end - 10
        for instruction in engine.disasm(data[offset:window_end], offset):
            if instruction.address >= last:
                break
            instruction.mnemonic
            instruction.op_str
            if instruction.id:  # skipped data has no operands
                instruction.operands
            count += 1
            offset = instruction.address + instruction.size
    return count


def rate(walk, data, runs):
    """The instruction count and the median instructions per second."""
    rates = []
    for _ in range(runs):
        start = time.perf_counter()
        count = walk(data)
        rates.append(count / (time.perf_counter() - start))
    return count, statistics.median(rates)


def real_code(path):
    if not path.exists():
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["bash", str(ROOT / "bench" / "make_real_code.sh"), str(path)], check=True)
    with open(path, "rb") as file:
        return file.read(MIB)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--real", type=pathlib.Path, default=ROOT / "build/bench/bench-data/real_code.bin",
                        help="the real-code input (made by bench/make_real_code.sh when missing)")
    parser.add_argument("--runs", type=int, default=3, help="runs of each, the median quoted")
    arguments = parser.parse_args()

    inputs = [("real code", real_code(arguments.real)), ("random", random.Random(1).randbytes(MIB))]
    walks = [("varodine.disassemble", walk_disassemble), ("varodine.decode loop", walk_decode),
             ("capstone", walk_capstone)]
    print(f"varodine {varodine.__version__} from {varodine.__file__}; capstone {capstone.__version__}; "
          f"Python {sys.version.split()[0]}; 1 MiB inputs, median of {arguments.runs} runs")
    print(f"{'input':<10} {'walk':<22} {'instructions':>12} {'instructions/s':>15} {'vs capstone':>12}")
    for input_name, data in inputs:
        results = [(name, *rate(walk, data, arguments.runs)) for name, walk in walks]
        peer = results[-1][2]
        for name, count, per_second in results:
            print(f"{input_name:<10} {name:<22} {count:>12,} {per_second:>15,.0f} {per_second / peer:>11.1f}x")


if __name__ == "__main__":
    main()
