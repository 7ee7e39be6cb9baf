// The source writer through its C++ interface: the statuses, the stream and
// string forms, and the operand forms written by hand from the encodings
// (the round trip, round_trip.py, is what proves that GNU as takes them).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "varodine/source.h"

namespace varodine {
namespace {

SourceOptions Linear(std::uint32_t base = 0) {
  SourceOptions options;
  options.map.base = base;
  options.map.vectors = false;
  options.map.linear = true;
  return options;
}

TEST(SourceWriter, RefusedEntryWritesNothing) {
  const std::vector<std::uint8_t> image = {0x4E, 0x71, 0x4E, 0x75};
  SourceOptions options;
  options.map.entries = {0x1000};
  std::ostringstream out;
  const SourceResult result = WriteSource(image, options, out);
  EXPECT_EQ(result.status, SourceStatus::MapRefused);
  EXPECT_EQ(result.mapStatus, MapStatus::EntryOutsideImage);
  EXPECT_EQ(result.failedEntry, 0);
  EXPECT_TRUE(out.str().empty());
}

TEST(SourceWriter, TinyImages) {
  // No bytes, one byte, an instruction cut by the image's end: a header and
  // the bytes there are as data, in both modes.
  struct Tiny {
    std::vector<std::uint8_t> image;
    std::string rows;
  };
  const Tiny cases[] = {
      {{}, ""},
      {{0x4E}, "\tdc.b $4E\t; offset $00000000\n"},
      {{0x4E, 0xB9, 0x00}, "\tdc.w $4EB9\t; offset $00000000\n\tdc.b $00\t; offset $00000002\n"},
  };
  for (const Tiny& tiny : cases) {
    for (const bool linear : {false, true}) {
      SourceOptions options = Linear();
      options.map.linear = linear && !tiny.image.empty();
      SourceResult result;
      const std::string text = SourceText(tiny.image, options, &result);
      EXPECT_EQ(result.status, SourceStatus::Ok);
      EXPECT_EQ(result.codeLines, 0);
      EXPECT_NE(text.find(std::to_string(tiny.image.size()) + " bytes, CRC-32 $"), std::string::npos) << text;
      EXPECT_NE(text.find(tiny.rows), std::string::npos) << text;
    }
  }
}

TEST(SourceWriter, HeaderNamesTheInput) {
  // The CRC-32 of "123456789" is $CBF43926.
  const std::vector<std::uint8_t> image = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  SourceOptions options = Linear(0x00FC0000);
  options.map.linear = false;
  options.inputName = "check.bin";
  const std::string text = SourceText(image, options);
  EXPECT_NE(text.find("; Assembler source of check.bin,"), std::string::npos) << text;
  EXPECT_NE(text.find("9 bytes, CRC-32 $CBF43926"), std::string::npos) << text;
  EXPECT_NE(text.find("m68k-linux-gnu-ld -Ttext=0x00FC0000 -o image.elf image.o"), std::string::npos) << text;
  // A line end in the name cannot end the comment.
  options.inputName = "two\nlines.bin";
  EXPECT_NE(SourceText(image, options).find("; Assembler source of two?lines.bin,"), std::string::npos);
}

TEST(SourceWriter, FailedStreamIsReported) {
  const std::vector<std::uint8_t> image = {0x4E, 0x71, 0x4E, 0x75};
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(WriteSource(image, Linear(), out).status, SourceStatus::WriteFailed);
}

TEST(SourceWriter, StreamAndStringAgree) {
  // Enough lines for several of the stream's blocks.
  std::vector<std::uint8_t> image;
  for (int k = 0; k < 8000; ++k) {
    const std::uint8_t words[] = {0x30, 0x2F, 0xFF, 0xE8, 0x61, 0x00, 0xFF, 0xFA, 0x4E, 0x75};
    image.insert(image.end(), std::begin(words), std::end(words));
  }
  for (const bool linear : {false, true}) {
    SourceOptions options = Linear(0x7FFFF000);
    options.map.linear = linear;
    options.map.entries = {0x7FFFF000};
    std::ostringstream out;
    const SourceResult streamed = WriteSource(image, options, out);
    SourceResult kept;
    const std::string text = SourceText(image, options, &kept);
    EXPECT_EQ(streamed.status, SourceStatus::Ok);
    EXPECT_EQ(out.str(), text);
    EXPECT_EQ(streamed.codeLines, kept.codeLines);
    EXPECT_EQ(streamed.labels, kept.labels);
    EXPECT_GT(kept.codeLines, 0);
  }
}

// One instruction, alone in a linear image at base 0: the line that holds it.
struct FormCase {
  std::vector<std::uint8_t> bytes;
  std::string line;  // the source line, tab first
};

TEST(SourceWriter, OperandForms) {
  const FormCase cases[] = {
      {{0x70, 0xF0}, "\tmoveq.l #-$10,d0"},                      // moveq's byte is signed
      {{0x30, 0x2F, 0xFF, 0xE8}, "\tmove.w -$18(a7),d0"},         // a signed displacement
      {{0x30, 0x36, 0x00, 0xFE}, "\tmove.w -$2(a6,d0.w),d0"},     // a signed index displacement
      {{0x30, 0x28, 0x00, 0x00}, "\tmove.w $0.w(a0),d0"},         // a zero displacement kept as a field
      {{0x30, 0x38, 0xFF, 0xE8}, "\tmove.w $FFE8.w,d0"},          // an absolute word outside the image
      {{0x4E, 0x56, 0xFF, 0xF0}, "\tlink a6,#-$10"},              // link's displacement is signed
      {{0x10, 0x3C, 0xFF, 0x9F}, "\tmove.b #-$61,d0"},            // a byte immediate written as $FF9F
      {{0x48, 0xE7, 0xC0, 0xC0}, "\tmovem.l d0-d1/a0-a1,-(a7)"},  // the list of predecrement mode in order
      {{0xC3, 0x42}, "\texg d1,d2"},                               // exg without a size
      {{0x4E, 0x4F}, "\ttrap #15"},                                // the trap vector in decimal
      {{0x60, 0x00, 0x7F, 0xFE}, "\tbra.w *+$8000"},               // a target outside the image
      {{0x41, 0xFA, 0x80, 0x00}, "\tlea.l *-$7FFE(pc),a0"},        // the same, pc-relative
  };
  for (const FormCase& form : cases) {
    SourceResult result;
    const std::string text = SourceText(form.bytes, Linear(), &result);
    EXPECT_NE(text.find(form.line + "\n"), std::string::npos) << form.line << "\n" << text;
    EXPECT_EQ(result.codeLines, 1) << form.line;
    EXPECT_EQ(result.keptWords, 0) << form.line;
  }
}

TEST(SourceWriter, LabelsNameTargetsInsideTheImage) {
  // bsr.w to the rts after it; lea of the rts, pc-relative; jsr of it, long.
  const std::vector<std::uint8_t> image = {0x61, 0x00, 0x00, 0x0C, 0x41, 0xFA, 0x00, 0x08,
                                           0x4E, 0xB9, 0x00, 0x01, 0x00, 0x0E, 0x4E, 0x75};
  SourceResult result;
  const std::string text = SourceText(image, Linear(0x10000), &result);
  EXPECT_NE(text.find("\tbsr.w sub_01000E\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tlea.l sub_01000E(pc),a0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tjsr sub_01000E.l\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nsub_01000E\t; "), std::string::npos) << text;
  EXPECT_EQ(result.labels, 1);
}

// Kept words: the rule that keeps each, and the listing's text beside it.
struct KeptCase {
  std::vector<std::uint8_t> bytes;
  std::string line;
};

TEST(SourceWriter, KeptWords) {
  const KeptCase cases[] = {
      {{0xD0, 0x7C, 0x00, 0x12}, "\tdc.w $D07C,$0012\t; add.w #$0012,d0"},          // gas: addi
      {{0x20, 0x3C, 0x00, 0x00, 0x00, 0x01}, "\tdc.w $203C,$0000,$0001\t; move.l #$00000001,d0"},  // gas: moveq
      {{0x10, 0x3C, 0x12, 0x34}, "\tdc.w $103C,$1234\t; move.b #$34,d0"},           // the ignored high byte
      {{0x00, 0x00, 0xFF, 0x00}, "\tdc.w $0000,$FF00\t; ori.b #$00,d0"},            // -$100: gas refuses it
      {{0x30, 0x30, 0x01, 0x00}, "\tdc.w $3030,$0100\t; move.w $00(a0,d0.w),d0"},   // bit 8 of the index word
      {{0x60, 0xFF}, "\tdc.w $60FF\t; bra.b $0001"},                                  // gas refuses the byte $FF
      {{0x41, 0xC0}, "\tdc.w $41C0\t; lea.l d0,a0"},                                  // not a 68000 instruction
  };
  for (const KeptCase& form : cases) {
    SourceResult result;
    const std::string text = SourceText(form.bytes, Linear(), &result);
    EXPECT_NE(text.find(form.line + "\n"), std::string::npos) << form.line << "\n" << text;
    EXPECT_EQ(result.keptWords, 1) << form.line;
    EXPECT_EQ(result.codeLines, 0) << form.line;
    int rules = 0;
    for (const std::int64_t count : result.keptByRule) rules += count != 0 ? 1 : 0;
    EXPECT_EQ(rules, 1) << form.line;
  }
  EXPECT_FALSE(KeptWordRuleText(0).empty());
  EXPECT_TRUE(KeptWordRuleText(kMaxKeptWordRules).empty());
}

// A kept instruction's field that holds an address is written by its label
// on a line of its own, so that the words follow an edit: move.l of an
// address below $80 (the assembler would take moveq for the number), read
// through; and a byte immediate with its ignored high byte set beside an
// absolute long operand.
TEST(SourceWriter, KeptWordsNameTheirAddresses) {
  const std::vector<std::uint8_t> image = {
      0x20, 0x3C, 0x00, 0x00, 0x00, 0x12,              // move.l #$00000012,d0
      0x20, 0x40,                                      // movea.l d0,a0
      0x32, 0x10,                                      // move.w (a0),d1
      0x13, 0xFC, 0x12, 0x34, 0x00, 0x00, 0x00, 0x14,  // move.b #$34,$00000014.l
      0x4E, 0x75,                                      // rts
      0x00, 0x00,                                      // a byte to write
  };
  SourceOptions options;
  options.map.vectors = false;
  options.map.entries = {0};
  SourceResult result;
  const std::string text = SourceText(image, options, &result);
  const CodeMap map = MapCode(Image(image.data(), image.size()), options.map);
  const Label* read = map.LabelAt(0x12);
  const Label* written = map.LabelAt(0x14);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(written, nullptr);
  for (const std::string& lines : {"\tdc.w $203C\t; move.l #$00000012,d0\n\tdc.l " + std::string(map.LabelName(*read).view()) + "\n",
                                  "\tdc.w $13FC,$1234\t; move.b #$34,$00000014.l\n\tdc.l " +
                                      std::string(map.LabelName(*written).view()) + "\n"}) {
    EXPECT_NE(text.find(lines), std::string::npos) << lines << text;
  }
  EXPECT_EQ(result.keptWords, 2);
}

TEST(SourceWriter, DataForms) {
  // A string with a quote, a backslash and a line end; then fill; an odd end.
  std::vector<std::uint8_t> image = {'I', 't', '\'', 's', '\\', '\n', 0};
  image.insert(image.end(), 40, 0xAA);
  image.push_back(0x42);
  SourceOptions options;
  options.map.vectors = false;
  SourceResult result;
  const std::string text = SourceText(image, options, &result);
  EXPECT_EQ(result.codeLines, 0);
  EXPECT_GT(result.dataLines, 0);
  // Whatever the map calls these bytes, no backslash stands in quotes and
  // the last, odd byte is a dc.b.
  EXPECT_EQ(text.find("\\"), std::string::npos) << text;
  EXPECT_NE(text.find("\tdc.b $42\t; offset $0000002F\n"), std::string::npos) << text;
}

TEST(SourceWriter, ArbitraryImagesAndOptions) {
  // Small images of random bytes (a fixed seed) with random bases, entries
  // and modes: a source or a refusal, never a read outside the image (the
  // sanitizer build checks) and a label line for every label of the map.
  std::uint32_t state = 22;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> image(next() % 600);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(next());
    SourceOptions options;
    options.map.base = (next() % 4 == 0) ? 0xFFFFFF00u + next() % 0x100 : next() << 8;
    options.map.vectors = next() % 2 == 0;
    options.map.pointerScan = next() % 2 == 0;
    options.map.linear = !image.empty() && next() % 3 == 0;
    for (std::uint32_t k = next() % 3; k > 0 && !image.empty(); --k) {
      options.map.entries.push_back(options.map.base + (next() % image.size() & ~1u));
    }
    SourceResult result;
    const std::string text = SourceText(image, options, &result);
    if (result.status == SourceStatus::MapRefused) {
      EXPECT_TRUE(text.empty());
      continue;
    }
    ASSERT_EQ(result.status, SourceStatus::Ok);
    const CodeMap map = MapCode(image, options.map);
    EXPECT_EQ(result.labels, static_cast<std::int64_t>(map.labels.size())) << "round " << round;
    for (const Label& label : map.labels) {
      const std::string name(map.LabelName(label).view());
      EXPECT_NE(text.find("\n" + name), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace varodine

namespace varodine {
namespace {

// A Mega Drive image: "SEGA" at $100, the header's ROM start and end the
// image's own, its checksum the sum of the words from $200 on.
std::vector<std::uint8_t> MegaDriveImage(std::uint32_t base, bool rightSum) {
  std::vector<std::uint8_t> image(0x211, 0x20);
  for (std::size_t k = 0; k < 0x100; ++k) image[k] = 0;
  const std::string console = "SEGA MEGA DRIVE ";
  std::copy(console.begin(), console.end(), image.begin() + 0x100);
  auto putLong = [&](std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) image[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
  };
  putLong(0x1A0, base);
  putLong(0x1A4, base + static_cast<std::uint32_t>(image.size()) - 1);
  putLong(0x1A8, 0x00FF0000);
  // From $200: words, and an odd last byte that counts as a word's high byte.
  const std::uint8_t code[17] = {0x12, 0x34, 0x01, 0x02, 0x4E, 0x71, 0x4E, 0x75, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x09};
  std::copy(std::begin(code), std::end(code), image.begin() + 0x200);
  const std::uint16_t sum = 0x1234 + 0x0102 + 0x4E71 + 0x4E75 + 0x0007 + 0x0900;
  image[0x18E] = static_cast<std::uint8_t>(rightSum ? sum >> 8 : 0);
  image[0x18F] = static_cast<std::uint8_t>(rightSum ? sum & 0xFF : 0);
  return image;
}

TEST(SourceWriter, MegaDriveHeaderByFields) {
  for (const bool rightSum : {true, false}) {
    const std::uint32_t base = 0x00100000;
    const std::vector<std::uint8_t> image = MegaDriveImage(base, rightSum);
    SourceOptions options;
    options.map.base = base;
    options.map.vectors = false;
    const std::string text = SourceText(image, options, nullptr);
    for (const char* line : {"image_start\n", "\tdc.b 'SEGA MEGA DRIVE '\t; console name, offset $00000100\n",
                             "\tdc.l image_start\t; ROM start, offset $000001A0\n",
                             "\tdc.l image_end-1\t; ROM end, offset $000001A4\n",
                             "\tdc.l $00FF0000\t; RAM start, offset $000001A8\n", "\nimage_end\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    const std::string checksum = rightSum ? "\tdc.w $B923\t; checksum (the words from $200 on sum to $B923: it holds)"
                                          : "\tdc.w $0000\t; checksum (the words from $200 on sum to $B923: it does "
                                            "not hold)";
    EXPECT_NE(text.find(checksum), std::string::npos) << text;
  }
  // Without "SEGA" at $100 the header's bytes are plain data, and no ROM
  // start or end is named.
  std::vector<std::uint8_t> flat = MegaDriveImage(0, true);
  flat[0x100] = 'X';
  SourceOptions options;
  options.map.vectors = false;
  const std::string text = SourceText(flat, options, nullptr);
  EXPECT_EQ(text.find("Mega Drive"), std::string::npos);
  EXPECT_EQ(text.find("image_start"), std::string::npos);
}

}  // namespace
}  // namespace varodine

namespace varodine {
namespace {

// On a Mega Drive cartridge an absolute address of one of the console's
// ports is written by the port's name, which the source defines; on any
// other image it stays a number.
TEST(SourceWriter, MegaDrivePortsByName) {
  for (const bool megaDrive : {true, false}) {
    std::vector<std::uint8_t> image = MegaDriveImage(0, true);
    if (!megaDrive) image[0x100] = 'X';
    // move.w d0,$00C00000.l; move.b $00A10003.l,d1; rts
    const std::uint8_t code[] = {0x33, 0xC0, 0x00, 0xC0, 0x00, 0x00, 0x12, 0x39, 0x00, 0xA1, 0x00, 0x03, 0x4E, 0x75};
    std::copy(std::begin(code), std::end(code), image.begin() + 0x200);
    SourceOptions options;
    options.map.vectors = false;
    options.map.entries = {0x200};
    const std::string text = SourceText(image, options, nullptr);
    if (megaDrive) {
      for (const char* line : {"VDP_DATA\tequ $00C00000\n", "IO_DATA_1\tequ $00A10003\n", "\tmove.w d0,VDP_DATA.l\n",
                               "\tmove.b IO_DATA_1.l,d1\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
      }
    } else {
      EXPECT_NE(text.find("\tmove.w d0,$00C00000.l\n"), std::string::npos) << text;
      EXPECT_EQ(text.find("VDP_DATA"), std::string::npos);
    }
  }
}

// The console's memory as equates, data written to a port as a number, and
// what the map could not decide (a round number where a label is) listed in
// the header and marked at its line;
// on the flat platform the same image keeps every value a number.
TEST(SourceWriter, TypedValuesByPlatform) {
  std::vector<std::uint8_t> image(0x110, 0);
  // movea.l #$00FF0000,a2; move.w (a2),d0; move.l #$00000020,$00C00004.l;
  // lea $00000100.l,a3; move.l #$00000100,d5; rts
  const std::uint8_t code[] = {0x24, 0x7C, 0x00, 0xFF, 0x00, 0x00, 0x30, 0x12, 0x23, 0xFC, 0x00, 0x00,
                               0x00, 0x20, 0x00, 0xC0, 0x00, 0x04, 0x47, 0xF9, 0x00, 0x00, 0x01, 0x00,
                               0x2A, 0x3C, 0x00, 0x00, 0x01, 0x00, 0x4E, 0x75};
  std::copy(std::begin(code), std::end(code), image.begin());
  image[0x100] = 0x12;  // no run of zeros at $100: the round number points at plain data
  for (const Platform platform : {Platform::MegaDrive, Platform::Flat}) {
    SourceOptions options;
    options.map.vectors = false;
    options.map.entries = {0};
    options.map.platform = platform;
    const std::string text = SourceText(image, options, nullptr);
    const bool megaDrive = platform == Platform::MegaDrive;
    EXPECT_NE(text.find("\tlea.l dat_000100.l,a3\n"), std::string::npos) << text;
    for (const char* line : {"; Platform:     mega drive\n", "ram_FF0000\tequ $00FF0000\n",
                             "\tmovea.l #ram_FF0000,a2\n", "\tmove.l #$00000020,VDP_CONTROL.l\n"}) {
      EXPECT_EQ(text.find(line) != std::string::npos, megaDrive) << line << "\n" << text;
    }
    for (const char* line : {"; Values written as numbers that may be addresses (1): a hint settles each.\n",
                             ";   $00000100 in the instruction at $00000018 (operand 1): a round number at a start, "
                             "with no use that decides\n",
                             "\tmove.l #$00000100,d5\t; address or number? a round number at a start, with no use "
                             "that decides\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    if (!megaDrive) {
      EXPECT_NE(text.find("\tmovea.l #$00FF0000,a2\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace varodine
