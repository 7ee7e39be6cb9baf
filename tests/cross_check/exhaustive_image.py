"""Images that hold every 16-bit instruction word once.

Entry n of an image starts at offset 18 x n and holds the word n, then the four
extension words of the image's pattern (8 bytes: as much as the longest 68000
instruction reads behind its first word), then four nop words. Whatever a
decoder makes of a word, and of the extension words when it reads fewer of
them, the longest instruction that can start inside the entry ends at the
latest with its last nop, so every decoder starts the next entry at its word.

Every pattern word keeps bits 10 to 8 clear: used as an index word, those bits
are unused on the 68000, while objdump reads them as the scale and the
full-format bits of later processors.
"""

import struct

EXTENSION_WORDS = 4
NOP_WORDS = 4
NOP = 0x4E71
ENTRY_BYTES = 2 * (1 + EXTENSION_WORDS + NOP_WORDS)

# Four extension words per pattern, all different, so that an instruction that
# reads its extension words in the wrong order, or the wrong ones, shows it.
# As index words they name: kind and register (bits 15-12), size (bit 11) and
# the 8-bit displacement (bits 7-0).
PATTERNS = {
    # small positive displacements and immediates; index d0.w, d0.w, d0.w, d0.w
    "small": (0x0012, 0x0034, 0x0056, 0x0078),
    # negative; index a7.l -16, a0.w -2, a3.l -128, a4.w -1
    "negative": (0xF8F0, 0x80FE, 0xB880, 0xC0FF),
    # large positive; index d7.l +127, d7.w +126, d6.l 0, d7.l +124
    "large": (0x787F, 0x707E, 0x6800, 0x787C),
    # zero displacements, immediates, masks and addresses
    "zero": (0x0000, 0x0000, 0x0000, 0x0000),
    # index words: data register, word size
    "index-data-word": (0x3004, 0x10FC, 0x5080, 0x707F),
    # data register, long size
    "index-data-long": (0x2808, 0x48F4, 0x0880, 0x687F),
    # address register, word size
    "index-address-word": (0xA010, 0xC0FE, 0x9080, 0xF07F),
    # address register, long size
    "index-address-long": (0x9820, 0xE8FA, 0xB880, 0x887F),
}

for _words in PATTERNS.values():
    assert len(_words) == EXTENSION_WORDS and all(word & 0x0700 == 0 for word in _words)

# Extension words at the edges of the numbers they hold, for the source's
# round trip (not the sweeps): byte immediates of $FF00, $00FF, $FF80 and
# $0080, the word immediates and displacements of $8000, $7FFF and $FFFF
# (index words with the bits that the 68000 ignores set among them).
EDGE_PATTERNS = {
    "edge-high": (0xFF00, 0x8000, 0x7FFF, 0xFFFF),
    "edge-low": (0x00FF, 0xFF80, 0x0080, 0xFF00),
}

for _words in EDGE_PATTERNS.values():
    assert len(_words) == EXTENSION_WORDS


def Build(pattern):
    """The image bytes for one pattern, of the sweeps or of the edges."""
    words = PATTERNS[pattern] if pattern in PATTERNS else EDGE_PATTERNS[pattern]
    tail = struct.pack(">%dH" % (EXTENSION_WORDS + NOP_WORDS), *words, *([NOP] * NOP_WORDS))
    image = bytearray()
    for word in range(0x10000):
        image += struct.pack(">H", word)
        image += tail
    return bytes(image)


def EntryOffsets():
    return range(0, 0x10000 * ENTRY_BYTES, ENTRY_BYTES)
