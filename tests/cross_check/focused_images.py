"""Small images for the cases that the every-word images cannot hold.

Targets before offset 0: a byte branch or a program-counter index operand in
the first 128 bytes of an image can point before its start. One image holds a
byte branch in each of its first 64 words, every condition, with negative
displacements; another holds 32 four-byte instructions with program-counter
index and displacement operands (move, lea, pea, jmp), with negative
displacements.

Register lists: every movem word with masks of every single bit, of runs
across d7 and a0 and of both halves. The every-word images cannot hold these
masks, since their extension words keep bits 10 to 8 clear for use as index
words.

Every image ends in nop words, so every instruction that starts in it is
complete.
"""

import struct

NOP = 0x4E71


def Branches():
    words = [(0x60 | (n % 16)) << 8 | (0x80 + (n * 5) % 128) for n in range(64)]
    return struct.pack(">%dH" % (len(words) + 4), *words, *([NOP] * 4))


# First words of instructions with a program-counter index source
# (mode 7, register 3), and the index kinds used with them.
INDEX_INSTRUCTIONS = (0x303B, 0x41FB, 0x487B, 0x4EFB)
INDEX_REGISTERS = (0x00, 0x18, 0xA0, 0xF8)


def Indexes():
    words = []
    for n in range(32):
        if n % 8 == 7:
            # lea $FFxx(pc),a0: a negative 16-bit displacement.
            words += [0x41FA, 0xFF80 | n * 4 % 128]
        else:
            words += [INDEX_INSTRUCTIONS[n % 4], INDEX_REGISTERS[n // 4 % 4] << 8 | 0x80 | n * 3 % 128]
    return struct.pack(">%dH" % (len(words) + 4), *words, *([NOP] * 4))


MASKS = tuple(1 << bit for bit in range(16)) + (
    0x0000, 0xFFFF, 0x7FFE, 0x8001, 0x01FF, 0xFF80, 0x0180, 0x5AA5, 0xA55A, 0x00FF, 0xFF00, 0x8100)


def RegisterLists():
    """Entries of 18 bytes: a movem word, a mask, three more extension words
    (displacement, index word or address) and four nop words."""
    image = bytearray()
    for word in list(range(0x4880, 0x4900)) + list(range(0x4C80, 0x4D00)):
        for mask in MASKS:
            image += struct.pack(">9H", word, mask, 0x0010, 0x0020, 0x0030, *([NOP] * 4))
    return bytes(image)


# First words with an index operand: move.w (a0,x),d0 and (pc,x),d0, lea
# (a0,x),a0, jmp (a0,x), move.l d0,(a1,x), cmpi.w #,(a0,x) (the index word behind
# the immediate).
IGNORED_BITS_INSTRUCTIONS = (0x3030, 0x303B, 0x41F0, 0x4EF0, 0x2380, 0x0C70)


def IgnoredIndexBits():
    """Entries of 18 bytes: an instruction with an index operand whose index
    word has bits 10 to 8 (the scale and the full-format bit of later
    processors, which the 68000 ignores) set in each of the seven ways, for
    data and address index registers of both sizes."""
    image = bytearray()
    for word in IGNORED_BITS_INSTRUCTIONS:
        for bits in range(1, 8):
            for kind in (0x0000, 0x1800, 0xA000, 0xF800):
                index = kind | bits << 8 | 0x12
                extensions = (0x0034, index) if word == 0x0C70 else (index, 0x0056)
                image += struct.pack(">9H", word, *extensions, 0x0078, 0x009A, *([NOP] * 4))
    return bytes(image)


# Name: (builder, the size of the entries whose first words are under test, or
# None where every instruction is).
IMAGES = {"branches before offset 0": (Branches, None), "indexes before offset 0": (Indexes, None),
          "register lists": (RegisterLists, 18)}

# Images for the check of legal alone: objdump reads the index words of these
# as later processors' forms.
LEGAL_IMAGES = {"index words with ignored bits": (IgnoredIndexBits, 18)}
