#!/usr/bin/env python3
"""Lists code images with varodine and with GNU objdump and compares them.

    cross_check.py exhaustive --varodine PROGRAM --objdump OBJDUMP --work DIR PATTERN
    cross_check.py focused --varodine PROGRAM --objdump OBJDUMP --work DIR
    cross_check.py real --varodine PROGRAM --objdump OBJDUMP --gcc GCC --objcopy OBJCOPY
                        --work DIR [--header FILE]... SOURCE...
    cross_check.py targets --decoder DECODE_TARGETS --objdump OBJDUMP --work DIR --base BASE...
                           [--pattern PATTERN]... [--focused] [--gcc GCC --objcopy OBJCOPY [--header FILE]... SOURCE...]
    cross_check.py legal --decoder DECODE_LEGAL --objdump OBJDUMP --work DIR [--pattern PATTERN]... [--focused]
                         [--gcc GCC --objcopy OBJCOPY [--header FILE]... SOURCE...]
    cross_check.py rules
    cross_check.py patterns

Both listings are brought to the normal form of normal_form.py and compared
instruction by instruction: same offset, same length, same instruction. The
comparison covers every instruction that objdump lists as a valid 68000
instruction; words that objdump refuses (.short) or lists as an instruction of
another processor are counted, not compared. The run fails on any
disagreement that is not one of the conventions of rules.py. The exit code is 77
when objdump is not installed (the tests are then skipped).

targets compares, instead of the texts, the addresses that Decode gives as
data (flow, target, the address of every absolute, pc-relative and branch
operand) with objdump's, in full 32 bits, with the images loaded at each BASE;
target_check.py says how.

legal compares Decode's legal with the classification of objdump and of
capstone's Python binding (python3-capstone; the test is skipped without it),
word by word; legal_check.py says how.
"""

import argparse
import collections
import concurrent.futures
import gzip
import os
import re
import shutil
import subprocess
import sys

import exhaustive_image
import focused_images
import legal_check
import normal_form
import rules
import target_check

SKIPPED = 77

class Tally(legal_check.ExampleKeeper):
    """Counts for one kind of instruction (the words under test, or all)."""

    def __init__(self):
        super().__init__()
        self.listed = 0
        self.refused = 0
        self.other_processor = 0
        self.out_of_step = 0
        self.compared = 0
        self.agreements = 0
        self.conventions = collections.Counter()
        self.disagreements = collections.Counter()

    def Add(self, other):
        for name in ("listed", "refused", "other_processor", "out_of_step", "compared", "agreements"):
            setattr(self, name, getattr(self, name) + getattr(other, name))
        self.conventions.update(other.conventions)
        self.disagreements.update(other.disagreements)
        self.AddExamples(other)

    def Print(self, title, out):
        disagreeing = sum(self.disagreements.values())
        conventional = sum(self.conventions.values())
        print("%s: %d listed by objdump, %d refused by objdump (.short), %d of another processor, "
              "%d not at an instruction start of ours; %d compared: %d agree, %d differ by our "
              "conventions, %d disagree" % (title, self.listed, self.refused, self.other_processor,
                                            self.out_of_step, self.compared, self.agreements,
                                            conventional, disagreeing), file=out)
        for heading, counter in (("convention", self.conventions), ("DISAGREEMENT", self.disagreements)):
            for kind, count in sorted(counter.items(), key=lambda item: (-item[1], item[0])):
                print("  %s %6d  %s" % (heading, count, kind), file=out)
                for example in self.examples[kind]:
                    print("      %s" % example, file=out)


def Kind(ours, theirs):
    """A short name for the way in which two forms differ."""
    if ours.mnemonic != theirs.mnemonic:
        return "mnemonic: ours %s, objdump %s" % (ours.mnemonic, theirs.mnemonic)
    if ours.size != theirs.size:
        return "%s: size: ours %s, objdump %s" % (theirs.mnemonic, ours.size, theirs.size)
    if len(ours.operands) != len(theirs.operands):
        return "%s: operand count: ours %d, objdump %d" % (theirs.mnemonic, len(ours.operands),
                                                          len(theirs.operands))
    for position, (a, b) in enumerate(zip(ours.operands, theirs.operands)):
        if a != b:
            return "%s: operand %d: ours %s, objdump %s" % (theirs.mnemonic, position + 1, Shape(a), Shape(b))
    return "identical"


def Shape(operand):
    """The addressing mode of a normal operand, without its numbers."""
    shape = re.sub(r"0x[0-9A-F]+", "n", operand)
    return re.sub(r"(?<![a-z])([da])[0-7]", r"\1n", shape)


def Compare(image, ours_text, theirs_text, is_under_test, label):
    """Tallies (words under test, all instructions) for one image."""
    ours = normal_form.ReadOurs(ours_text)
    ours_at = {}
    for index, (offset, text, form, note) in enumerate(ours):
        end = ours[index + 1][0] if index + 1 < len(ours) else len(image)
        ours_at[offset] = (end - offset, text, form, note)
    under_test, everything = Tally(), Tally()
    for offset, length, text, form, note in normal_form.ReadObjdump(theirs_text):
        tally = under_test if is_under_test(offset) else None
        for each in (tally, everything):
            if each is None:
                continue
            each.listed += 1
        if note == "refused":
            for each in (tally, everything):
                if each is not None:
                    each.refused += 1
            continue
        if note == "not 68000":
            for each in (tally, everything):
                if each is not None:
                    each.other_processor += 1
            continue
        if offset not in ours_at:
            for each in (tally, everything):
                if each is not None:
                    each.out_of_step += 1
            continue
        our_length, our_text, our_form, our_note = ours_at[offset]
        example = "%s at %s 0x%X [%s]: ours %r, objdump %r" % (
            image[offset:offset + max(length, our_length)].hex(" ").upper(), label, offset,
            "length %d/%d" % (our_length, length), our_text, text)
        if note:
            kind, convention = "objdump text outside the grammar: " + note, None
        elif our_note == "invalid":
            kind, convention = "%s: listed as an invalid word by us" % form.mnemonic, None
        elif our_note:
            kind, convention = "our text outside the grammar: " + our_note, None
        elif our_length != length:
            kind, convention = "%s: length: ours %d, objdump %d" % (form.mnemonic, our_length, length), None
        elif our_form == form:
            kind, convention = None, None
        else:
            kind = Kind(our_form, form)
            convention = rules.Convention(offset, our_form, form)
        for each in (tally, everything):
            if each is None:
                continue
            each.compared += 1
            if kind is None:
                each.agreements += 1
            elif convention:
                each.Note(each.conventions, "%s (%s)" % (convention.name, kind), example)
            else:
                each.Note(each.disagreements, kind, example)
    return under_test, everything


def Run(command, **options):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options)


def ListBoth(image_path, arguments):
    listing_path = image_path + ".lst"
    Run([arguments.varodine, image_path, listing_path], stdin=subprocess.DEVNULL)
    with open(listing_path, encoding="latin-1") as listing:
        ours = listing.read()
    return ours, Objdump(arguments, image_path)


def Objdump(arguments, image_path, *options):
    return Run([arguments.objdump, "-D", "-z", "--insn-width=10", "-b", "binary", "-m", "m68k:68000", *options,
                image_path]).stdout.decode("latin-1")


def WriteImage(arguments, name, image):
    """Writes an image to the work directory: (bytes, path)."""
    image_path = os.path.join(arguments.work, "%s.bin" % name.replace(" ", "_"))
    with open(image_path, "wb") as out:
        out.write(image)
    return image, image_path


def EveryWordImage(arguments, pattern):
    return WriteImage(arguments, "every_word_" + pattern, exhaustive_image.Build(pattern))


def Exhaustive(arguments):
    image, image_path = EveryWordImage(arguments, arguments.pattern)
    ours, theirs = ListBoth(image_path, arguments)
    entries = exhaustive_image.ENTRY_BYTES
    words, everything = Compare(image, ours, theirs, lambda offset: offset % entries == 0, arguments.pattern)
    print("Every instruction word 0000-FFFF, extension words %s" %
          " ".join("%04X" % word for word in exhaustive_image.PATTERNS[arguments.pattern]))
    words.Print("instruction words", sys.stdout)
    everything.Print("all instructions (with those decoded from extension and nop words)", sys.stdout)
    return 1 if everything.disagreements else 0


def Focused(arguments):
    failed = 0
    for name, (build, entry_bytes) in focused_images.IMAGES.items():
        image, image_path = WriteImage(arguments, name, build())
        entries = (lambda offset: True) if entry_bytes is None else (lambda offset: offset % entry_bytes == 0)
        words, everything = Compare(image, *ListBoth(image_path, arguments), entries, name)
        words.Print(name, sys.stdout)
        if entry_bytes is not None:
            everything.Print(name + ", all instructions", sys.stdout)
        failed |= bool(everything.disagreements)
    return 1 if failed else 0


def CodeSections(arguments, object_path):
    headers = Run([arguments.objdump, "-h", object_path]).stdout.decode("latin-1").split("\n")
    sections = []
    for index, line in enumerate(headers):
        fields = line.split()
        if len(fields) >= 7 and fields[0].isdigit() and index + 1 < len(headers):
            if "CODE" in headers[index + 1] and int(fields[2], 16) > 0:
                sections.append(fields[1])
    return sections


def Readable(source, work):
    """The source itself, or, where the package ships it compressed, a copy
    unpacked into the work directory."""
    if os.path.exists(source):
        return source
    if os.path.exists(source + ".gz"):
        copy = os.path.join(work, os.path.basename(source))
        with gzip.open(source + ".gz", "rb") as packed, open(copy, "wb") as out:
            out.write(packed.read())
        return copy
    raise SystemExit("%s is missing: tests/install_test_deps.sh installs the packages that ship it" % source)


def BuildImages(arguments, source, level):
    """Compiles one source and writes each of its code sections as an image."""
    stem = "%s%s" % (os.path.splitext(os.path.basename(source))[0], level)
    object_path = os.path.join(arguments.work, stem + ".o")
    includes = ["-I", os.path.join(arguments.work, "include"), "-I", os.path.dirname(source)]
    Run([arguments.gcc, "-m68000", level, "-w", "-c"] + includes + [source, "-o", object_path])
    images = []
    for section in CodeSections(arguments, object_path):
        image_path = os.path.join(arguments.work, "%s%s.bin" % (stem, section))
        Run([arguments.objcopy, "-O", "binary", "-j", section, object_path, image_path])
        images.append(("%s %s %s" % (os.path.basename(source), level, section), image_path))
    return images


def CompiledImages(arguments, pool):
    """[(label, image path)] of every code section of every source at every level."""
    # The library headers that the sources include, and nothing else of the
    # host's include directory, for the cross compiler.
    include = os.path.join(arguments.work, "include")
    os.makedirs(include, exist_ok=True)
    for header in arguments.header:
        link = os.path.join(include, os.path.basename(header))
        if not os.path.lexists(link):
            os.symlink(header, link)
    sources = [Readable(source, arguments.work) for source in arguments.sources]
    jobs = [(source, level) for source in sources for level in arguments.levels]
    built = list(pool.map(lambda job: BuildImages(arguments, *job), jobs))
    return [image for group in built for image in group]


def Pool():
    return concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2)


def RealCode(arguments):
    totals = Tally()
    instructions = 0
    with Pool() as pool:
        images = CompiledImages(arguments, pool)
        listed = list(pool.map(lambda image: ListBoth(image[1], arguments), images))
    print("Compiled code: %d sources at %s, %d code sections" %
          (len(arguments.sources), " ".join(arguments.levels), len(images)))
    for (label, image_path), (ours, theirs) in zip(images, listed):
        with open(image_path, "rb") as data:
            image = data.read()
        tally, _ = Compare(image, ours, theirs, lambda offset: True, label)
        instructions += tally.listed
        if tally.disagreements or tally.conventions:
            tally.Print(label, sys.stdout)
        totals.Add(tally)
    print("%d instructions by objdump's count" % instructions)
    totals.Print("compiled code, all sections", sys.stdout)
    return 1 if totals.disagreements else 0


def DecodeTargets(arguments, label, image_path, base):
    """The TargetTally of one image at one base: decode_targets against objdump."""
    with open(image_path, "rb") as data:
        image = data.read()
    ours = Run([arguments.decoder, image_path, "0x%X" % base]).stdout.decode("latin-1")
    theirs = Objdump(arguments, image_path, "--adjust-vma=0x%X" % base)
    return target_check.Compare(image, base, ours, theirs, label)


def Targets(arguments):
    with Pool() as pool:
        images = [("every word %s" % pattern, EveryWordImage(arguments, pattern)[1])
                  for pattern in arguments.pattern]
        if arguments.focused:
            images += [(name, WriteImage(arguments, name, build())[1])
                       for name, (build, _) in focused_images.IMAGES.items()]
        if arguments.sources:
            images += CompiledImages(arguments, pool)
        jobs = [(label, path, base) for label, path in images for base in arguments.base]
        tallies = list(pool.map(lambda job: DecodeTargets(arguments, *job), jobs))
    print("Targets as full 32-bit addresses: %d images at the bases %s" %
          (len(images), " ".join("0x%08X" % base for base in arguments.base)))
    totals = target_check.TargetTally()
    for base in arguments.base:
        at_base = target_check.TargetTally()
        for (_, _, job_base), tally in zip(jobs, tallies):
            if job_base == base:
                at_base.Add(tally)
        at_base.Print("base 0x%08X" % base, sys.stdout, shown=3)
        totals.Add(at_base)
    if len(arguments.base) > 1:
        totals.Print("all bases", sys.stdout)
    if not totals.compared["flow"]:
        print("FAILED: no instruction was compared")
        return 1
    return 1 if totals.disagreements else 0


def DecodeLegal(arguments, label, image_path, stride):
    """The LegalTally of one image: decode_legal against objdump and capstone,
    at every multiple of `stride`, or along our instructions for None. Each
    image has a capstone decoder of its own: one is not to be shared between
    threads."""
    capstone = legal_check.CapstoneDecoder()
    with open(image_path, "rb") as data:
        image = data.read()
    ours = Run([arguments.decoder, image_path] + ([str(stride)] if stride else [])).stdout.decode("latin-1")
    offsets = range(0, len(image), stride) if stride else None
    return legal_check.Compare(image, ours, Objdump(arguments, image_path), capstone, offsets, label)


def Legal(arguments):
    if legal_check.CapstoneDecoder() is None:
        print("SKIPPED: capstone's Python binding is not installed (Debian package python3-capstone, which "
              "tests/install_test_deps.sh installs)")
        return SKIPPED
    images = [("every word %s" % pattern, EveryWordImage(arguments, pattern)[1], exhaustive_image.ENTRY_BYTES)
              for pattern in arguments.pattern]
    if arguments.focused:
        focused = dict(focused_images.IMAGES, **focused_images.LEGAL_IMAGES)
        images += [(name, WriteImage(arguments, name, build())[1], entry_bytes)
                   for name, (build, entry_bytes) in focused.items()]
    compiled = 0
    with Pool() as pool:
        if arguments.sources:
            code = CompiledImages(arguments, pool)
            compiled = len(code)
            images += [(label, path, None) for label, path in code]
        tallies = list(pool.map(lambda image: DecodeLegal(arguments, *image), images))
    totals = legal_check.LegalTally()
    compiled_code = legal_check.LegalTally()
    for index, ((label, _, _), tally) in enumerate(zip(images, tallies)):
        if index < len(images) - compiled:
            tally.Print(label, sys.stdout)
        elif tally.failures:
            tally.Print(label, sys.stdout)
        if index >= len(images) - compiled:
            compiled_code.Add(tally)
        totals.Add(tally)
    if compiled:
        compiled_code.Print("compiled code, %d code sections" % compiled, sys.stdout)
    if len(images) > 1:
        totals.Print("all images", sys.stdout)
    if not any(ours for ours, _, _ in totals.classes) or all(ours for ours, _, _ in totals.classes):
        print("FAILED: the images hold no legal word, or no word that is not legal")
        return 1
    return 1 if totals.failures else 0


def Rules(arguments):
    del arguments
    print(rules.Describe())
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("exhaustive", "focused", "real", "targets", "legal"):
        command = commands.add_parser(name)
        command.add_argument("--objdump", required=True)
        command.add_argument("--work", required=True)
        if name == "targets":
            command.add_argument("--decoder", required=True, help="the decode_targets program")
        elif name == "legal":
            command.add_argument("--decoder", required=True, help="the decode_legal program")
        else:
            command.add_argument("--varodine", required=True)
        if name in ("real", "targets", "legal"):
            # The compiled code: sources, and what compiles them.
            command.add_argument("--gcc", required=name == "real")
            command.add_argument("--objcopy", required=name == "real")
            command.add_argument("--header", action="append", default=[])
            command.add_argument("--levels", type=lambda text: text.split(","), default=["-O0", "-O1", "-O2", "-Os"],
                                 help="optimisation levels, joined by commas: --levels=-O0,-O2")
            command.add_argument("sources", nargs="+" if name == "real" else "*")
    commands.choices["exhaustive"].add_argument("pattern", choices=sorted(exhaustive_image.PATTERNS))
    targets = commands.choices["targets"]
    targets.add_argument("--base", action="append", type=lambda text: int(text, 0) & 0xFFFFFFFF, required=True,
                         help="an address of the image's first byte; repeated for more")
    targets.add_argument("--pattern", action="append", default=[], choices=sorted(exhaustive_image.PATTERNS),
                         help="an every-word image to compare; repeated for more")
    targets.add_argument("--focused", action="store_true", help="compare the focused images too")
    legal = commands.choices["legal"]
    legal.add_argument("--pattern", action="append", default=[], choices=sorted(exhaustive_image.PATTERNS),
                       help="an every-word image to compare; repeated for more")
    legal.add_argument("--focused", action="store_true", help="compare the focused images too")
    commands.add_parser("rules")
    commands.add_parser("patterns")
    arguments = parser.parse_args()
    if arguments.command == "rules":
        return Rules(arguments)
    if arguments.command == "patterns":
        print(";".join(sorted(exhaustive_image.PATTERNS)))
        return 0
    found = shutil.which(arguments.objdump)
    if not found:
        print("SKIPPED: %s is not installed (Debian package binutils-m68k-linux-gnu, which "
              "tests/install_test_deps.sh installs)" % arguments.objdump)
        return SKIPPED
    arguments.objdump = found
    os.makedirs(arguments.work, exist_ok=True)
    if arguments.command in ("targets", "legal") and arguments.sources and not (arguments.gcc and arguments.objcopy):
        parser.error("%s: compiling sources needs --gcc and --objcopy" % arguments.command)
    return {"exhaustive": Exhaustive, "focused": Focused, "real": RealCode,
            "targets": Targets, "legal": Legal}[arguments.command](arguments)


if __name__ == "__main__":
    sys.exit(main())
