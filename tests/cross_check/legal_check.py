"""Decode's legal against the classification of two independent decoders.

decode_legal says, for each instruction of an image, whether Decode calls it
legal: an instruction that the 68000 executes as it stands. GNU objdump
(-m m68k:68000) and capstone's Python binding (CS_MODE_M68K_000), both used
as black boxes, say which of the same words they decode as a 68000
instruction and which they refuse. A word that both call valid must be legal,
and a word that both refuse must not be, unless an exception of
rules.LEGAL_RULES says why both peers are wrong; where the peers disagree with
each other, what we say is counted and shown. For the words that all three
call legal, the lengths must agree too, but where rules.LEGAL_RULES says why
a peer reads a different number of words.

How each peer's answer is read is in rules.LEGAL_RULES as well.
"""

import collections

import normal_form
import rules

# How a peer classified a word.
VALID = "valid"
REFUSED = "refused"
# objdump printed a text that the grammar of normal_form.py does not know: a
# fault of the check, which fails it.
UNKNOWN = "unknown"


def CapstoneDecoder():
    """capstone's 68000 decoder, or None where python3-capstone is missing."""
    try:
        import capstone  # pylint: disable=import-outside-toplevel
    except ImportError:
        return None
    decoder = capstone.Cs(capstone.CS_ARCH_M68K, capstone.CS_MODE_BIG_ENDIAN | capstone.CS_MODE_M68K_000)
    decoder.detail = False
    return decoder


def ReadOurs(text):
    """{offset: (legal, length, text)} of decode_legal's lines."""
    ours = {}
    for line in text.split("\n"):
        if not line:
            continue
        offset, legal, length, instruction = line.split("\t", 3)
        ours[int(offset, 16)] = (legal == "1", int(length), instruction)
    return ours


def ObjdumpClasses(dump_text):
    """{offset: (class, length, text)} of objdump's lines."""
    classes = {}
    for offset, length, text, form, note in normal_form.ReadObjdump(dump_text):
        if note in ("refused", "not 68000"):
            kind = REFUSED
        elif note:
            kind = UNKNOWN
        else:
            kind = VALID
        classes[offset] = (kind, length, text)
    return classes


def CapstoneClass(decoder, image, offset):
    """(class, length, text) of capstone's first instruction at an offset."""
    found = next(decoder.disasm_lite(image[offset:offset + 10], offset, 1), None)
    if found is None:
        return REFUSED, 0, "(nothing)"
    _, length, mnemonic, operands = found
    text = (mnemonic + " " + operands).strip()
    if mnemonic in rules.CAPSTONE_REFUSALS:
        return REFUSED, length, text
    return VALID, length, text


class ExampleKeeper:
    """Counts of kinds of finding, with the first three examples of each."""

    def __init__(self):
        self.examples = {}

    def AddExamples(self, other):
        for kind, examples in other.examples.items():
            self.examples.setdefault(kind, []).extend(examples[:3 - len(self.examples.get(kind, []))])

    def Note(self, counter, kind, example):
        counter[kind] += 1
        examples = self.examples.setdefault(kind, [])
        if len(examples) < 3:
            examples.append(example)


class LegalTally(ExampleKeeper):
    """Counts of the words compared, by what each decoder said."""

    def __init__(self):
        super().__init__()
        # (ours legal, objdump's class, capstone's class) -> count
        self.classes = collections.Counter()
        self.exceptions = collections.Counter()
        self.lengths = collections.Counter()
        self.failures = collections.Counter()

    def Add(self, other):
        self.classes.update(other.classes)
        self.exceptions.update(other.exceptions)
        self.lengths.update(other.lengths)
        self.failures.update(other.failures)
        self.AddExamples(other)

    def Compared(self):
        return sum(self.classes.values())

    def Print(self, title, out):
        legal = sum(count for (ours, _, _), count in self.classes.items() if ours)
        print("%s: %d instructions compared, %d legal, %d not legal; %d failures" %
              (title, self.Compared(), legal, self.Compared() - legal, sum(self.failures.values())), file=out)
        for (ours, objdump, capstone), count in sorted(self.classes.items()):
            print("  %7d  objdump %-7s capstone %-7s ours %s" %
                  (count, objdump, capstone, "legal" if ours else "not legal"), file=out)
            kind = ("classes", ours, objdump, capstone)
            for example in self.examples.get(kind, [])[:3] if objdump != capstone else []:
                print("      %s" % example, file=out)
        for heading, counter in (("rule", self.exceptions), ("length rule", self.lengths),
                                 ("FAILURE", self.failures)):
            for kind, count in sorted(counter.items(), key=lambda item: (-item[1], item[0])):
                print("  %s %6d  %s" % (heading, count, kind), file=out)
                for example in self.examples[kind]:
                    print("      %s" % example, file=out)


def Compare(image, ours_text, dump_text, capstone, offsets, label):
    """The LegalTally of one image, over the instruction starts `offsets`
    (every start of ours where None) at which objdump is in step with us."""
    ours = ReadOurs(ours_text)
    theirs = ObjdumpClasses(dump_text)
    tally = LegalTally()
    for offset in sorted(ours) if offsets is None else offsets:
        if offset not in ours or offset not in theirs:
            continue
        legal, length, text = ours[offset]
        objdump, objdump_length, objdump_text = theirs[offset]
        peer, capstone_length, capstone_text = CapstoneClass(capstone, image, offset)
        word = image[offset] << 8 | image[offset + 1] if offset + 1 < len(image) else image[offset] << 8
        example = "%04X at %s 0x%X: ours %r (%s, length %d), objdump %r (%d), capstone %r (%d)" % (
            word, label, offset, text, "legal" if legal else "not legal", length, objdump_text, objdump_length,
            capstone_text, capstone_length)
        key = ("classes", legal, objdump, peer)
        tally.classes[key[1:]] += 1
        examples = tally.examples.setdefault(key, [])
        if len(examples) < 3:
            examples.append(example)
        if objdump == UNKNOWN:
            tally.Note(tally.failures, "objdump text outside the grammar", example)
            continue
        if objdump != peer:
            continue
        agreed = objdump == VALID
        if legal != agreed:
            rule = rules.LegalException(word, agreed)
            if rule:
                tally.Note(tally.exceptions, "%s (both peers %s)" % (rule.name, objdump), example)
            else:
                tally.Note(tally.failures, "both peers %s, ours %s" % (objdump, "legal" if legal else "not legal"),
                           example)
            continue
        if not legal:
            continue
        for name, peer_length in (("objdump", objdump_length), ("capstone", capstone_length)):
            if peer_length == length:
                continue
            rule = rules.PeerLengthRule(name, word)
            if rule:
                tally.Note(tally.lengths, "%s (%s)" % (rule.name, name), example)
            else:
                tally.Note(tally.failures, "%s: length differs" % name, example)
    return tally
