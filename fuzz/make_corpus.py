#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus from the decoder test tables.

Every row {{bytes}, cursor, ...} of tests/unit/*.cpp becomes an input that
lists those bytes at that cursor, once whole and once cut before its last
byte (so that the instruction runs past the end of the image); the test
images and the bundled example come in whole and with a few start and end
offsets. The layout of an input is the one ReadFuzzCase reads (fuzz_case.h).
Run from anywhere; it replaces fuzz/corpus/.
"""
import pathlib
import re
import shutil
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
ROW = re.compile(r"\{\{(0x[0-9A-Fa-f]{2}(?:,\s*0x[0-9A-Fa-f]{2})*)\},\s*(0x[0-9A-Fa-f]+|\d+),")
LITERAL_OFFSETS = 3


def fuzz_input(image, start, end):
    return bytes([LITERAL_OFFSETS]) + struct.pack(">iI", start, end & 0xFFFFFFFF) + image


def main():
    inputs = {}

    def add(name, data):
        if data not in inputs.values():
            inputs[name] = data

    for source in sorted((ROOT / "tests" / "unit").glob("*.cpp")):
        for number, match in enumerate(ROW.finditer(source.read_text())):
            row = bytes(int(byte, 16) for byte in match.group(1).split(","))
            cursor = int(match.group(2), 0)
            image = bytes(cursor) + row
            add(f"{source.stem}-{number:03d}", fuzz_input(image, cursor, 0))
            if len(row) > 2:
                add(f"{source.stem}-{number:03d}-cut", fuzz_input(image[:-1], cursor, 0))

    images = {
        "worked": bytes.fromhex("4E71A00070054E75"),
        "all-families": (ROOT / "tests" / "data" / "all_families.bin").read_bytes(),
        "checksum": (ROOT / "examples" / "checksum.bin").read_bytes(),
    }
    for name, image in images.items():
        for start, end in [(0, -1), (1, 0), (2, 5), (4, 1), (len(image) - 1, 0), (len(image), 0)]:
            add(f"{name}-{start}-{end}", fuzz_input(image, start, end))

    shutil.rmtree(CORPUS, ignore_errors=True)
    CORPUS.mkdir(parents=True)
    for name, data in inputs.items():
        (CORPUS / name).write_bytes(data)
    print(f"{len(inputs)} inputs in {CORPUS.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
