// WriteSource: the header comment, then the image region by region in the
// code map's order: instructions for code, data directives of the region's
// kind for the rest, a label line wherever the map names an address.

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "decoder/word_forms.h"
#include "platform/mega_drive.h"
#include "source_writer/instruction_forms.h"
#include "source_writer/source_buffer.h"
#include "text/image.h"
#include "varodine/source.h"

namespace varodine {

namespace {

using source_internal::AppendInstruction;
using source_internal::KeptForm;
using source_internal::LabelLookup;
using source_internal::SourceBuffer;

// The row KeptForm returns becomes an index into result.keptByRule in InstructionLine, so a table
// of rules grown past the public limit stops the build here.
static_assert(source_internal::kKeptFormCount <= kMaxKeptWordRules);

// CRC-32 (the reflected polynomial $EDB88320 of zip and PNG), eight bytes
// a step: table k gives the remainder of a byte followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> kCrcTables = [] {
  // Table 0 is worked out bit by bit: a set low bit is shifted out and the polynomial folded in.
  // For n = 128 seven plain shifts bring the bit down to 1 and the eighth step leaves $EDB88320,
  // so tables[0][128] is the polynomial itself.
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  // Row k follows from row k - 1 by running one more zero byte through table 0, so the rows have
  // to be filled in ascending order.
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t n = 0; n < 256; ++n) tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
  }
  return tables;
}();

// The register starts as all ones and is inverted at the end, as the standard CRC-32 asks; an
// empty image therefore gives 0.
std::uint32_t Crc32(Image image) {
  std::uint32_t crc = 0xFFFFFFFFu;
  std::size_t at = 0;
  const auto& t = kCrcTables;
  for (; at + 8 <= image.size(); at += 8) {
    // The register overlaps just the first four bytes of the step. They are put together low byte
    // first by shifts, so the result does not depend on the host's byte order; the cast on the
    // last one keeps a byte of $80 or more from being shifted into an int's sign bit.
    const std::uint32_t low = crc ^ (static_cast<std::uint32_t>(image[at]) | image[at + 1] << 8 |
                                     image[at + 2] << 16 | static_cast<std::uint32_t>(image[at + 3]) << 24);
    // A byte's table number is how many bytes of the step still follow it: the first has seven
    // after it and uses t[7], the last uses t[0].
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][image[at + 4]] ^ t[2][image[at + 5]] ^ t[1][image[at + 6]] ^ t[0][image[at + 7]];
  }
  // The up to seven bytes left over go through the ordinary one-table step.
  for (; at < image.size(); ++at) crc = t[0][(crc ^ image[at]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string_view ReferenceKindText(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::Call: return "call";
    case ReferenceKind::Branch: return "branch";
    case ReferenceKind::Jump: return "jump";
    case ReferenceKind::Table: return "table";
    case ReferenceKind::Read: return "read";
    case ReferenceKind::AddressTaken: return "address";
    case ReferenceKind::Vector: return "vector";
  }
  return "";
}

// Rows of plain data: this many bytes at most; strings a little longer.
constexpr std::int32_t kDataRowBytes = 16;
// A byte in a string row takes at most five characters (an apostrophe alone in its quotes, plus
// the comma), so 48 bytes need at most 240. That stays inside the 1024 that SourceBuffer keeps
// ready for unchecked writes; a much longer row would have to be held against that limit.
constexpr std::int32_t kStringRowBytes = 48;
// Cross-references named at a label; the rest are counted.
constexpr int kReferencesShown = 8;

// `offset + count`, held at INT_MAX (an image of nearly 2 GiB ends there).
std::int32_t Ahead(std::int32_t offset, std::int32_t count) {
  // The sum is taken in 64 bits because it could overflow an int32: 2147483640 + 16 would be
  // 2147483656 and comes back as 2147483647.
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{offset} + count, INT_MAX));
}

// The bytes that stand inside quotes: printable ASCII but the backslash,
// which GNU as reads as an escape even in MRI mode.
bool Quotable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E && byte != '\\'; }

// The names of the image's first byte and of the place past its last, for
// a header that holds them.
constexpr std::string_view kImageStart = "image_start";
constexpr std::string_view kImageEnd = "image_end";

class SourceWriter {
 public:
  SourceWriter(Image image, const SourceOptions& options, const CodeMap& map, SourceBuffer& out)
      : image_(image), options_(options), map_(map), out_(out) {
    labels_.map = &map;
    labels_.base = map.base;
    labels_.imageSize = map.imageSize;
    // The labels in image order: the map's, by address, from the first at
    // the base or above (those below it lie where the addresses wrap past
    // 2^32, after the others).
    labels_.firstLabel = static_cast<std::size_t>(
        std::lower_bound(map.labels.begin(), map.labels.end(), map.base,
                         [](const Label& label, std::uint32_t address) { return label.address < address; }) -
        map.labels.begin());
    labels_.IndexLabels();
    labels_.memoryNames = map.platform == Platform::MegaDrive;
    const auto& hints = options.map.hints.hints;
    for (std::size_t k = 0; k < hints.size(); ++k) {
      if (hints[k].kind == HintKind::Comment) {
        comments_.emplace_back(static_cast<std::int32_t>(hints[k].start - map.base), k);
      } else if (hints[k].kind == HintKind::Label) {
        names_.emplace_back(hints[k].start, k);
      }
    }
    std::stable_sort(comments_.begin(), comments_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(names_.begin(), names_.end());
  }

  void Header();
  void Body();
  // A name the caller gave, inside a comment: a line end or another control
  // character would end the comment, and each is written as "?".
  void HeaderText(std::string_view text) {
    for (const char c : text) {
      out_.Text(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? std::string_view("?") : std::string_view(&c, 1));
    }
  }
  // The hints' comments of the places from `offset` to `offset + length`
  // (and of any place before, not yet written), each a line.
  void Comments(std::int32_t offset, std::int32_t length);
  // The other names that hints give the label's place, as equates.
  void OtherNames(const Label& label);
  // The names of the platform's memory that the code uses, as equates.
  void MemoryEquates();
  // The values that the map could not type, listed for the reader.
  void AmbiguousValues();
  SourceResult result;

 private:
  // Offsets and addresses as the comments show them.
  void Offset(std::int32_t offset) {
    out_.Text("offset ");
    out_.Hex(static_cast<std::uint32_t>(offset), 8);
  }
  void Address(std::int32_t offset) { out_.Hex(map_.base + static_cast<std::uint32_t>(offset), 8); }
  // The section starts at a multiple of 4 (lead bytes of filler before the
  // base), so that an address's parity is its parity in the section.
  bool OddAddress(std::int32_t offset) const { return ((map_.base + static_cast<std::uint32_t>(offset)) & 1) != 0; }
  // The big-endian word at `offset` (two bytes inside the image).
  std::uint16_t WordAt(std::int32_t offset) const { return BigEndianWordAt(image_.data() + offset); }
  // The big-endian long at `offset` (four bytes inside the image).
  std::uint32_t LongAt(std::int32_t offset) const {
    const auto k = static_cast<std::size_t>(offset);
    return static_cast<std::uint32_t>(image_[k]) << 24 | image_[k + 1] << 16 | image_[k + 2] << 8 | image_[k + 3];
  }
  void DataLineEnd(std::int32_t offset) {
    out_.Text("\t; ");
    Offset(offset);
    out_.EndLine();
    ++result.dataLines;
  }

  const Label& LabelInOrder(std::size_t k) const { return labels_.InOrder(k); }
  // The offset of the next label not yet written, or INT_MAX.
  std::int32_t NextLabel() const {
    return nextLabel_ < map_.labels.size() ? LabelInOrder(nextLabel_).offset : INT_MAX;
  }
  void LabelName(const Label& label) { labels_.AppendName(out_, label); }
  // The labels of the bytes from `offset` to `offset + length`: the one at
  // `offset` on a line of its own, the ones inside (a data address in the
  // middle of an instruction or table entry) as equates of the location.
  void Labels(std::int32_t offset, std::int32_t length);
  void WriteLabels(std::int32_t offset, std::int32_t length);
  void LabelLine(const Label& label);

  void RegionComment(const Region& region);
  // The bytes from `start` to `end` of the region, as its kind writes them.
  void RegionBytes(const Region& region, std::int32_t start, std::int32_t end);
  // Whether the image's Mega Drive header is written field by field: "SEGA"
  // at $100, at an even address, in regions of data alone.
  bool HeaderByFields() const;
  void MegaDriveHeader();
  void FieldLineEnd(std::int32_t offset, std::string_view name);
  void Code(std::int32_t start, std::int32_t end);
  // One instruction of the map, decoded: as an instruction or kept words.
  void InstructionLine(const Instruction& instruction);
  Instruction Decoded(std::int32_t offset) const;
  // The mnemonic of an instruction, decoded with its text or without.
  std::string_view Mnemonic(const Instruction& instruction);
  std::int32_t ListedLength(std::int32_t offset, std::int32_t end) const;
  void ListedLine(std::int32_t offset, std::int32_t length);
  void KeptWords(const Instruction& instruction);
  const TypedValue* NamedField(const Instruction& instruction, std::int32_t at) const;
  void Bytes(std::int32_t start, std::int32_t end);
  void Strings(std::int32_t start, std::int32_t end);
  // One dc.b line's bytes from `offset` to `end`: runs of text quoted, the
  // other bytes as numbers (no line end).
  void StringRow(std::int32_t offset, std::int32_t end);
  void Fill(std::int32_t start, std::int32_t end);
  void Longs(std::int32_t start, std::int32_t end, bool vectors);
  void WordOffsets(const Region& region);
  void Branches(const Region& region);
  // The long at `offset` as dc.l writes it: the typed address's name, else
  // the number.
  void LongValue(std::int32_t offset);
  // A long of plain data that the map typed: dc.l with its name or number.
  void DataLong(std::int32_t offset, const TypedValue& typed);

  Image image_;
  const SourceOptions& options_;
  const CodeMap& map_;
  SourceBuffer& out_;
  LabelLookup labels_;
  std::size_t nextLabel_ = 0;
  // The first reference to the last label written or after: the labels
  // come in ascending addresses (but where they wrap past 2^32).
  std::size_t referenceCursor_ = 0;
  std::size_t nextInstruction_ = 0;
  // An instruction decoded again for its text, whose mnemonic is in use.
  Instruction withText_;
  // The hints' comments by offset (in the order given at one place).
  std::vector<std::pair<std::int32_t, std::size_t>> comments_;
  // The hints' names by address, with the hint's number.
  std::vector<std::pair<std::uint32_t, std::size_t>> names_;
  std::size_t nextComment_ = 0;
  // The first offset at which a label or a comment is still to be written
  // (INT_MIN: not yet known).
  std::int32_t nextStop_ = INT_MIN;
};

void SourceWriter::Header() {
  out_.Text("; Assembler source of ");
  if (options_.inputName.empty()) out_.Text("an image");
  HeaderText(options_.inputName);
  out_.Text(", written by varodine from its code map.");
  out_.EndLine();
  out_.Text(";");
  out_.EndLine();
  out_.Text("; Size:         ");
  out_.Decimal(map_.imageSize);
  out_.Text(" bytes, CRC-32 ");
  out_.Hex(Crc32(image_), 8);
  out_.EndLine();
  out_.Text("; Base:         ");
  out_.Hex(map_.base, 8);
  out_.EndLine();
  out_.Text("; Entries:      ");
  if (options_.map.entries.empty()) out_.Text("none given");
  for (std::size_t k = 0; k < options_.map.entries.size(); ++k) {
    if (k > 0) out_.Text(", ");
    out_.Hex(options_.map.entries[k], 8);
    out_.Text(" (the caller's entry ");
    out_.Decimal(static_cast<std::int64_t>(k));
    out_.Char(')');
  }
  out_.EndLine();
  if (!options_.map.hints.files.empty()) {
    out_.Text("; Hints:        ");
    for (std::size_t k = 0; k < options_.map.hints.files.size(); ++k) {
      const HintFile& file = options_.map.hints.files[k];
      if (k > 0) out_.Text(", ");
      HeaderText(file.name);
      out_.Text(file.source == HintSource::Symbols    ? " (symbols)"
                : file.source == HintSource::Executed ? " (executed addresses)"
                                                      : " (hints)");
    }
    out_.EndLine();
  }
  out_.Text("; Vector table: ");
  out_.Text(VectorTableUseText(map_.vectorTable));
  if (map_.vectorTable == VectorTableUse::Used) {
    const auto vectors = std::count_if(map_.labels.begin(), map_.labels.end(),
                                       [](const Label& label) { return label.kind == LabelKind::Vector; });
    out_.Text("; reset at ");
    out_.Hex(LongAt(4), 8);
    out_.Text(", ");
    out_.Decimal(vectors);
    out_.Text(" handlers inside the image are entries");
  }
  out_.EndLine();
  out_.Text("; Platform:     ");
  out_.Text(PlatformName(map_.platform));
  if (options_.map.platform == Platform::Detect) {
    out_.Text(map_.platform == Platform::MegaDrive ? " (\"SEGA\" at $100)" : " (no known header)");
  }
  out_.EndLine();
  if (options_.map.linear) {
    const std::int32_t end = options_.map.linearEnd <= 0 ? map_.imageSize : options_.map.linearEnd;
    out_.Text("; Linear range: ");
    Address(options_.map.linearStart);
    out_.Text(" to ");
    Address(end);
    out_.Text(", decoded one instruction after another");
    out_.EndLine();
  }
  out_.Text("; Code map:     ");
  out_.Decimal(static_cast<std::int64_t>(map_.regions.size()));
  out_.Text(" regions, ");
  out_.Decimal(static_cast<std::int64_t>(map_.instructions.size()));
  out_.Text(" instructions, ");
  out_.Decimal(static_cast<std::int64_t>(map_.labels.size()));
  out_.Text(" labels, ");
  out_.Decimal(static_cast<std::int64_t>(map_.conflicts.size()));
  out_.Text(" conflicts");
  out_.EndLine();
  out_.Text(";");
  out_.EndLine();
  out_.Text("; To assemble it into the same bytes (GNU binutils for m68k):");
  out_.EndLine();
  out_.Text(";   m68k-linux-gnu-as -m68000 --mri -o image.o image.s");
  out_.EndLine();
  const std::uint32_t lead = map_.base & 3;
  out_.Text(";   m68k-linux-gnu-ld -Ttext=0x");
  out_.HexDigits(map_.base - lead, 8);
  out_.Text(" -o image.elf image.o");
  out_.EndLine();
  out_.Text(";   m68k-linux-gnu-objcopy -O binary -j .text image.elf image.bin");
  out_.EndLine();
  if (lead != 0) {
    out_.Text(";   tail -c +");
    out_.Decimal(lead + 1);
    out_.Text(" image.bin >image.cut.bin");
    out_.EndLine();
    out_.Text("; GNU as aligns .text to 4 bytes: the source starts with ");
    out_.Decimal(lead);
    out_.Text(" bytes of filler before the base, which the last command cuts off.");
    out_.EndLine();
  }
  if (static_cast<std::uint64_t>(map_.base) + static_cast<std::uint64_t>(map_.imageSize) > 0x100000000u) {
    out_.Text("; The image runs past $FFFFFFFF: the linker refuses to place it at this base.");
    out_.EndLine();
  }
  out_.Text(";");
  out_.EndLine();
  out_.Text("; The code goes to the default section (.text); the linker puts it at the base.");
  out_.EndLine();
  out_.Text("; Words kept as dc.w are instructions that the assembler would encode otherwise.");
  out_.EndLine();
  if (labels_.memoryNames) {
    out_.Text(";");
    out_.EndLine();
    out_.Text("; A Mega Drive cartridge: the console's ports and the memory that the code names.");
    out_.EndLine();
    for (const platform::PortName& port : platform::kPortNames) {
      out_.Text(port.name);
      out_.Text("\tequ ");
      out_.Hex(port.address, 8);
      out_.EndLine();
    }
    MemoryEquates();
  }
  AmbiguousValues();
  out_.EndLine();
}

void SourceWriter::MemoryEquates() {
  std::vector<std::uint32_t> named;
  for (const TypedValue& value : map_.values) {
    if (value.type == ValueType::Address && value.evidence == ValueEvidence::PlatformMemory &&
        platform::PortNameAt(value.value).empty()) {
      named.push_back(value.value);
    }
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  for (const std::uint32_t address : named) {
    source_internal::AppendMemoryName(out_, address);
    out_.Text("\tequ ");
    out_.Hex(address, 8);
    out_.EndLine();
  }
}

void SourceWriter::AmbiguousValues() {
  const auto count = std::count_if(map_.values.begin(), map_.values.end(),
                                   [](const TypedValue& value) { return value.type == ValueType::Ambiguous; });
  if (count == 0) return;
  out_.Text(";");
  out_.EndLine();
  out_.Text("; Values written as numbers that may be addresses (");
  out_.Decimal(count);
  out_.Text("): a hint settles each.");
  out_.EndLine();
  for (const TypedValue& value : map_.values) {
    if (value.type != ValueType::Ambiguous) continue;
    out_.Text(";   ");
    out_.Hex(value.value, 8);
    if (value.instruction >= 0) {
      out_.Text(" in the instruction at ");
      Address(value.instruction);
      out_.Text(" (operand ");
      out_.Decimal(value.operand + 1);
      out_.Char(')');
    } else {
      out_.Text(" in data at ");
      Address(value.at);
    }
    out_.Text(": ");
    out_.Text(ValueEvidenceText(value.evidence));
    out_.EndLine();
  }
}

void SourceWriter::Body() {
  if (const std::uint32_t lead = map_.base & 3; lead != 0) {
    out_.Text("\tdcb.b ");
    out_.Decimal(lead);
    out_.Text(",$00\t; filler before the base, not part of the image");
    out_.EndLine();
  }
  const bool header = HeaderByFields();
  // The image's start and end named, for the header's ROM start and end.
  if (header) {
    out_.Text(kImageStart);
    out_.EndLine();
  }
  for (const Region& region : map_.regions) {
    if (header && region.end > platform::kHeaderStart && region.start < platform::kHeaderEnd) {
      // The region's bytes before the header, the header once, the rest.
      Region part = region;
      if (region.start < platform::kHeaderStart) {
        part.end = platform::kHeaderStart;
        RegionComment(part);
        RegionBytes(region, part.start, part.end);
      }
      if (region.end >= platform::kHeaderEnd) MegaDriveHeader();
      if (region.end > platform::kHeaderEnd) {
        part.start = platform::kHeaderEnd;
        part.end = region.end;
        RegionComment(part);
        RegionBytes(region, part.start, part.end);
      }
      continue;
    }
    RegionComment(region);
    RegionBytes(region, region.start, region.end);
  }
  // Labels past the last region (none in a map that covers the image).
  while (nextLabel_ < map_.labels.size()) Labels(NextLabel(), 0);
  if (header) {
    out_.EndLine();
    out_.Text(kImageEnd);
    out_.EndLine();
  }
  // No `end` directive: in MRI mode it pads the section to an even size.
}

void SourceWriter::RegionBytes(const Region& region, std::int32_t start, std::int32_t end) {
  switch (region.kind) {
    case RegionKind::Code:
      Code(start, end);
      break;
    case RegionKind::String:
      Strings(start, end);
      break;
    case RegionKind::Fill:
      Fill(start, end);
      break;
    case RegionKind::Pointers:
      Longs(start, end, false);
      break;
    case RegionKind::JumpTable:
      if (region.tableForm == Region::TableForm::WordOffsets) {
        WordOffsets(region);
      } else if (region.tableForm == Region::TableForm::BranchInstructions) {
        Branches(region);
      } else if (region.tableForm == Region::TableForm::LongAddresses) {
        Longs(start, end, false);
      } else {
        Bytes(start, end);
      }
      break;
    case RegionKind::Data:
      if (region.evidence.kind == EvidenceKind::VectorTable) {
        Longs(start, end, true);
      } else {
        Bytes(start, end);
      }
      break;
  }
}

bool SourceWriter::HeaderByFields() const {
  if (map_.platform != Platform::MegaDrive || map_.imageSize < platform::kHeaderEnd ||
      OddAddress(platform::kHeaderStart)) {
    return false;
  }
  for (const Region& region : map_.regions) {
    if (region.end <= platform::kHeaderStart || region.start >= platform::kHeaderEnd) continue;
    // Code or a jump table there is the map's finding: written as it is.
    if (region.kind == RegionKind::Code || region.kind == RegionKind::JumpTable) return false;
  }
  return true;
}

void SourceWriter::FieldLineEnd(std::int32_t offset, std::string_view name) {
  out_.Text("	; ");
  out_.Text(name);
  out_.Text(", ");
  Offset(offset);
  out_.EndLine();
  ++result.dataLines;
}

void SourceWriter::MegaDriveHeader() {
  out_.EndLine();
  out_.Text("; Mega Drive cartridge header, ");
  Address(platform::kHeaderStart);
  out_.Text(" to ");
  Address(platform::kHeaderEnd);
  out_.EndLine();
  const auto lastByte = map_.base + static_cast<std::uint32_t>(map_.imageSize) - 1;
  for (const platform::HeaderField& field : platform::kHeaderFields) {
    Labels(field.offset, field.length);
    const auto k = static_cast<std::size_t>(field.offset);
    const std::uint32_t value = field.length == 4 ? LongAt(field.offset) : 0;
    switch (field.kind) {
      case platform::HeaderFieldKind::Text:
      case platform::HeaderFieldKind::Bytes:
        StringRow(field.offset, field.offset + field.length);
        FieldLineEnd(field.offset, field.name);
        break;
      case platform::HeaderFieldKind::Checksum: {
        const auto held = static_cast<std::uint16_t>(image_[k] << 8 | image_[k + 1]);
        const std::uint16_t sum = platform::MegaDriveChecksum(image_);
        out_.Text("	dc.w ");
        out_.Hex(held, 4);
        out_.Text("	; checksum (the words from $200 on sum to ");
        out_.Hex(sum, 4);
        out_.Text(held == sum ? ": it holds" : ": it does not hold");
        out_.Text("), ");
        Offset(field.offset);
        out_.EndLine();
        ++result.dataLines;
        break;
      }
      case platform::HeaderFieldKind::RomStart:
      case platform::HeaderFieldKind::RomEnd:
      case platform::HeaderFieldKind::Long:
        out_.Text("	dc.l ");
        if (field.kind == platform::HeaderFieldKind::RomStart && value == map_.base) {
          out_.Text(kImageStart);
        } else if (field.kind == platform::HeaderFieldKind::RomEnd && value == lastByte) {
          out_.Text(kImageEnd);
          out_.Text("-1");
        } else {
          out_.Hex(value, 8);
        }
        FieldLineEnd(field.offset, field.name);
        break;
    }
  }
  out_.EndLine();
}

void SourceWriter::RegionComment(const Region& region) {
  out_.EndLine();
  out_.Text("; ");
  out_.Text(RegionKindName(region.kind));
  out_.Text(", ");
  Address(region.start);
  out_.Text(" to ");
  // The end is exclusive: it is the address just after the region's last byte.
  Address(region.end);
  out_.Text(": ");
  out_.Text(EvidenceText(region.evidence, map_.base));
  out_.EndLine();
}

void SourceWriter::LabelLine(const Label& label) {
  LabelName(label);
  ++result.labels;
  const auto& references = map_.references;
  const auto before = [](const Reference& r, std::uint32_t to) { return r.to < to; };
  // On from the last label's references, a few steps walked, else searched.
  constexpr std::size_t kWalked = 16;
  std::size_t at = referenceCursor_;
  if (at > references.size() || (at > 0 && references[at - 1].to >= label.address)) at = 0;
  for (std::size_t step = 0; at < references.size() && references[at].to < label.address; ++step, ++at) {
    if (step == kWalked) {
      at = static_cast<std::size_t>(std::lower_bound(references.begin() + static_cast<std::ptrdiff_t>(at),
                                                     references.end(), label.address, before) -
                                    references.begin());
      break;
    }
  }
  referenceCursor_ = at;
  const auto first = references.begin() + static_cast<std::ptrdiff_t>(at);
  // Most labels have a few references: walked, and searched past those.
  auto last = first;
  while (last != references.end() && last - first < std::ptrdiff_t{kWalked} && last->to == label.address) ++last;
  if (last != references.end() && last->to == label.address) {
    last = std::upper_bound(last, references.end(), label.address,
                            [](std::uint32_t to, const Reference& r) { return to < r.to; });
  }
  const auto shownEnd = last - first > kReferencesShown ? first + kReferencesShown : last;
  for (auto reference = first; reference != shownEnd; ++reference) {
    out_.Text(reference == first ? "\t; " : ", ");
    out_.Text(ReferenceKindText(reference->kind));
    out_.Text(" from ");
    Address(reference->from);
  }
  if (const auto more = last - shownEnd; more > 0) {
    out_.Text(" and ");
    out_.Decimal(more);
    out_.Text(" more");
  }
  out_.EndLine();
}

void SourceWriter::OtherNames(const Label& label) {
  // Every hinted name of the place but the one the label took: an equate of
  // the label, so that each name can be used.
  const auto& hints = options_.map.hints.hints;
  const auto first = std::lower_bound(names_.begin(), names_.end(), std::pair<std::uint32_t, std::size_t>{label.address, 0});
  if (first == names_.end() || first->first != label.address) return;
  const LabelText taken = map_.LabelName(label);
  for (auto name = first; name != names_.end() && name->first == label.address; ++name) {
    const std::string& text = hints[name->second].text;
    if (text == taken.view() ||
        std::any_of(first, name, [&](const auto& earlier) { return hints[earlier.second].text == text; })) {
      continue;
    }
    out_.Text(text);
    out_.Text("\tequ ");
    out_.Text(taken.view());
    out_.EndLine();
  }
}

void SourceWriter::Comments(std::int32_t offset, std::int32_t length) {
  const std::int32_t end = Ahead(offset, std::max(length, 1));
  while (nextComment_ < comments_.size() && comments_[nextComment_].first < end) {
    const Hint& hint = options_.map.hints.hints[comments_[nextComment_].second];
    out_.Text("; ");
    HeaderText(hint.text);
    out_.EndLine();
    ++nextComment_;
  }
}

void SourceWriter::Labels(std::int32_t offset, std::int32_t length) {
  // Most lines have neither a label nor a comment: one test for them.
  if (nextStop_ >= Ahead(offset, std::max(length, 1))) return;
  Comments(offset, length);
  WriteLabels(offset, length);
  nextStop_ = std::min(NextLabel(), nextComment_ < comments_.size() ? comments_[nextComment_].first : INT_MAX);
}

void SourceWriter::WriteLabels(std::int32_t offset, std::int32_t length) {
  if (NextLabel() >= Ahead(offset, std::max(length, 1))) return;
  while (nextLabel_ < map_.labels.size()) {
    const Label& label = LabelInOrder(nextLabel_);
    if (label.offset == offset) {
      LabelLine(label);
      OtherNames(label);
    } else if (label.offset < Ahead(offset, length)) {
      // Inside the line's bytes (or, in a map whose regions skip it, before them).
      LabelName(label);
      out_.Text("\tequ *");
      out_.Char(label.offset >= offset ? '+' : '-');
      out_.SignedHex(label.offset >= offset ? label.offset - offset : offset - label.offset);
      out_.EndLine();
      ++result.labels;
    } else {
      return;
    }
    ++nextLabel_;
  }
}

void SourceWriter::Code(std::int32_t start, std::int32_t end) {
  const auto& starts = map_.instructions;
  std::int32_t offset = start;
  while (offset < end) {
    while (nextInstruction_ < starts.size() && starts[nextInstruction_] < offset) ++nextInstruction_;
    if (nextInstruction_ < starts.size() && starts[nextInstruction_] == offset) {
      ++nextInstruction_;
      if (const std::int32_t length = ListedLength(offset, end); length > 0) {
        ListedLine(offset, length);
        offset += length;
        continue;
      }
      const Instruction instruction = Decoded(offset);
      if (instruction.length > 0 && instruction.bytesInImage == instruction.length &&
          Ahead(offset, instruction.length) <= end) {
        InstructionLine(instruction);
        offset += instruction.length;
        continue;
      }
    }
    // Bytes of a code region that no instruction of the map covers.
    const std::int32_t next = nextInstruction_ < starts.size() ? std::min(starts[nextInstruction_], end) : end;
    Bytes(offset, std::max(next, offset + 1));
    offset = std::max(next, offset + 1);
  }
}

// The advance of the instruction at `offset` where its line is the
// listing's text as it stands, which needs no more of it than the text: a
// form listed as is (FormListedAsIs), at an even address, whole in the image
// and up to `end`, holding no typed value. Otherwise 0, and it is decoded.
std::int32_t SourceWriter::ListedLength(std::int32_t offset, std::int32_t end) const {
  static constinit WordFormBits listed(source_internal::FormListedAsIs);
  if (OddAddress(offset) || offset + 2 > map_.imageSize) return 0;
  const std::uint16_t word = WordAt(offset);
  if (!listed(word)) return 0;
  const std::int32_t length = WordForms().Length(word);
  if (Ahead(offset, length) > std::min(end, map_.imageSize)) return 0;
  const auto values = labels_.ValuesFrom(offset);
  if (values != map_.values.end() && values->at < offset + length) return 0;
  return length;
}

// The line InstructionLine writes of such an instruction.
void SourceWriter::ListedLine(std::int32_t offset, std::int32_t length) {
  static constinit WordFormBits endsBlock(
      [](const WordForm& form) { return form.flow == Flow::Return || form.flow == Flow::Jump; });
  Labels(offset, length);
  out_.Char('\t');
  out_.Advance(static_cast<std::size_t>(ListedText(image_, offset, out_.Reserve(kMaxTextLength + 1))));
  ++result.codeLines;
  out_.EndLine();
  if (endsBlock(WordAt(offset))) out_.EndLine();
}

// The instruction at `offset`: an instruction that the processor runs
// without its text, which is made only where a line takes it (most of them
// are written in the source's own forms, with the mnemonic alone); any other
// word, which is kept as words with its text beside them, with it.
Instruction SourceWriter::Decoded(std::int32_t offset) const {
  static constinit WordFormBits runs([](const WordForm& form) {
    constexpr std::uint8_t kRuns = WordForm::kValid | WordForm::kLegal;
    return (form.flags & kRuns) == kRuns;
  });
  if (offset + 2 > map_.imageSize) return Decode(image_, offset, map_.base);
  return runs(WordAt(offset)) ? DecodeFields(image_, offset, map_.base) : Decode(image_, offset, map_.base);
}

std::string_view SourceWriter::Mnemonic(const Instruction& instruction) {
  if (instruction.textLength > 0) return instruction.mnemonic();
  if (const std::string_view listed = ListedMnemonic(image_, instruction.offset); !listed.empty()) return listed;
  withText_ = Decode(image_, instruction.offset, map_.base);
  return withText_.mnemonic();
}

void SourceWriter::InstructionLine(const Instruction& instruction) {
  Labels(instruction.offset, instruction.length);
  const int form = KeptForm(instruction);
  out_.Char('\t');
  if (form < 0) {
    static constinit WordFormBits asListed(source_internal::FormTextAsListed);
    if (!asListed(BigEndianWordAt(instruction.bytes.data()))) {
      AppendInstruction(out_, instruction, Mnemonic(instruction), labels_);
    } else if (instruction.textLength > 0) {
      out_.Text(instruction.text());
    } else {
      out_.Advance(static_cast<std::size_t>(ListedText(image_, instruction.offset, out_.Reserve(kMaxTextLength + 1))));
    }
    ++result.codeLines;
    const auto values = labels_.ValuesFrom(instruction.offset);
    const bool holds = values != map_.values.end() && values->at < instruction.offset + instruction.length;
    for (int k = 0; holds && k < instruction.operandCount; ++k) {
      const TypedValue* typed = labels_.ValueOf(instruction.offset, k);
      if (typed == nullptr || typed->type != ValueType::Ambiguous) continue;
      out_.Text("\t; address or number? ");
      out_.Text(ValueEvidenceText(typed->evidence));
      break;
    }
  } else {
    if (instruction.textLength > 0) {
      KeptWords(instruction);
    } else {
      KeptWords(Decode(image_, instruction.offset, map_.base));
    }
    ++result.keptWords;
    ++result.keptByRule[static_cast<std::size_t>(form)];
  }
  out_.EndLine();
  if (instruction.flow == Flow::Return || instruction.flow == Flow::Jump) out_.EndLine();
}

// The long field at `at` bytes into the instruction when it holds an
// address that the source names: a label of the image (plus a distance), or
// a name of the platform's memory. (An absolute short stays a number: as a
// dc.w GNU as takes a label's place in its section, which need not fit.)
const TypedValue* SourceWriter::NamedField(const Instruction& instruction, std::int32_t at) const {
  for (int k = 0; k < instruction.operandCount; ++k) {
    const TypedValue* typed = labels_.ValueOf(instruction.offset, k);
    if (typed == nullptr || typed->at != instruction.offset + at || typed->type != ValueType::Address ||
        typed->size != 4) {
      continue;
    }
    const bool named = labels_.At(typed->label) != nullptr ||
                       (typed->evidence == ValueEvidence::PlatformMemory && labels_.memoryNames);
    return named ? typed : nullptr;
  }
  return nullptr;
}

// An instruction as the words it is made of, the listing's text beside
// them. A long field that holds an address is written by its name on a line
// of its own (dc.l), so that the kept instruction follows an edit as the
// others do.
void SourceWriter::KeptWords(const Instruction& instruction) {
  if (OddAddress(instruction.offset)) {
    out_.Text("dc.b ");
    for (std::int32_t at = 0; at < instruction.length; ++at) {
      if (at > 0) out_.Char(',');
      out_.Hex(instruction.bytes[static_cast<std::size_t>(at)], 2);
    }
    out_.Text("\t; ");
    out_.Text(instruction.text());
    return;
  }
  // Runs of words, each up to the next named field; the operation word
  // first, which no field starts at, with the text beside it.
  std::int32_t at = 0;
  while (at < instruction.length) {
    const TypedValue* field = at > 0 ? NamedField(instruction, at) : nullptr;
    if (at > 0) {
      out_.EndLine();
      out_.Char('\t');
    }
    if (field != nullptr) {
      out_.Text("dc.l ");
      source_internal::AppendValue(out_, field, field->value, labels_);
      at += field->size;
      continue;
    }
    const bool first = at == 0;
    out_.Text("dc.w ");
    for (const std::int32_t run = at; at < instruction.length && (at == run || NamedField(instruction, at) == nullptr);
         at += 2) {
      if (at > run) out_.Char(',');
      const auto k = static_cast<std::size_t>(at);
      out_.Hex(static_cast<std::uint32_t>(instruction.bytes[k] << 8 | instruction.bytes[k + 1]), 4);
    }
    if (first) {
      out_.Text("\t; ");
      out_.Text(instruction.text());
    }
  }
}

void SourceWriter::Bytes(std::int32_t start, std::int32_t end) {
  std::int32_t offset = start;
  auto typed = labels_.ValuesFrom(start);
  while (offset < end) {
    while (typed != map_.values.end() && typed->at < offset) ++typed;
    if (typed != map_.values.end() && typed->at == offset && typed->instruction < 0 && Ahead(offset, 4) <= end &&
        !OddAddress(offset)) {
      Labels(offset, 4);
      DataLong(offset, *typed);
      offset += 4;
      continue;
    }
    Labels(offset, 1);
    std::int32_t rowEnd = std::min({end, NextLabel(), Ahead(offset, kDataRowBytes)});
    if (typed != map_.values.end() && typed->instruction < 0) rowEnd = std::min(rowEnd, std::max(typed->at, offset + 1));
    // dc.w only at even addresses (the assembler aligns it), the odd byte
    // before or after a row of words as dc.b.
    if (OddAddress(offset) || rowEnd - offset == 1) {
      out_.Text("\tdc.b ");
      out_.Hex(image_[static_cast<std::size_t>(offset)], 2);
      DataLineEnd(offset);
      ++offset;
      continue;
    }
    rowEnd = offset + ((rowEnd - offset) & ~1);
    out_.Text("\tdc.w ");
    for (std::int32_t at = offset; at < rowEnd; at += 2) {
      if (at > offset) out_.Char(',');
      const auto k = static_cast<std::size_t>(at);
      out_.Char('$');
      out_.HexByte(image_[k]);
      out_.HexByte(image_[k + 1]);
    }
    DataLineEnd(offset);
    offset = rowEnd;
  }
}

void SourceWriter::DataLong(std::int32_t offset, const TypedValue& typed) {
  out_.Text("\tdc.l ");
  source_internal::AppendValue(out_, &typed, typed.value, labels_);
  out_.Text("\t; ");
  if (typed.type == ValueType::Ambiguous) {
    out_.Text("address or number? ");
    out_.Text(ValueEvidenceText(typed.evidence));
    out_.Text(", ");
  }
  Offset(offset);
  out_.EndLine();
  ++result.dataLines;
}

void SourceWriter::StringRow(std::int32_t offset, std::int32_t end) {
  out_.Text("\tdc.b ");
  bool quoted = false;
  for (std::int32_t at = offset; at < end; ++at) {
    const std::uint8_t byte = image_[static_cast<std::size_t>(at)];
    if (Quotable(byte)) {
      if (!quoted) {
        if (at > offset) out_.Char(',');
        out_.Char('\'');
        quoted = true;
      }
      // A quote inside quotes is written twice.
      if (byte == '\'') out_.Char('\'');
      out_.Char(static_cast<char>(byte));
    } else {
      if (quoted) out_.Char('\'');
      quoted = false;
      if (at > offset) out_.Char(',');
      out_.Hex(byte, 2);
    }
  }
  if (quoted) out_.Char('\'');
}

void SourceWriter::Strings(std::int32_t start, std::int32_t end) {
  std::int32_t offset = start;
  while (offset < end) {
    Labels(offset, 1);
    const std::int32_t rowEnd = std::min({end, NextLabel(), Ahead(offset, kStringRowBytes)});
    StringRow(offset, rowEnd);
    DataLineEnd(offset);
    offset = rowEnd;
  }
}

// Takes the value from the first byte of a run, so the region must hold one repeated byte. A label
// splits the run: $200 to $210 with a label at $208 gives two lines of 8 bytes.
void SourceWriter::Fill(std::int32_t start, std::int32_t end) {
  std::int32_t offset = start;
  while (offset < end) {
    Labels(offset, 1);
    const std::int32_t runEnd = std::min(end, NextLabel());
    out_.Text("\tdcb.b ");
    out_.Decimal(runEnd - offset);
    out_.Char(',');
    out_.Hex(image_[static_cast<std::size_t>(offset)], 2);
    DataLineEnd(offset);
    offset = runEnd;
  }
}

void SourceWriter::LongValue(std::int32_t offset) {
  const TypedValue* typed = labels_.DataValueAt(offset);
  source_internal::AppendValue(out_, typed, LongAt(offset), labels_);
}

void SourceWriter::Longs(std::int32_t start, std::int32_t end, bool vectors) {
  std::int32_t offset = start;
  while (Ahead(offset, 4) <= end && !OddAddress(offset)) {
    Labels(offset, 4);
    out_.Text("\tdc.l ");
    LongValue(offset);
    out_.Text("\t; ");
    if (vectors && (offset & 3) == 0) {
      const int vector = offset / 4;
      out_.Text("vector ");
      out_.Decimal(vector);
      if (!VectorName(vector).empty()) {
        out_.Char(' ');
        out_.Text(VectorName(vector));
      }
      out_.Text(", ");
    }
    Offset(offset);
    out_.EndLine();
    ++result.dataLines;
    offset += 4;
  }
  Bytes(offset, end);
}

void SourceWriter::WordOffsets(const Region& region) {
  const Label* base = labels_.At(region.tableBase);
  std::int32_t offset = region.start;
  while (Ahead(offset, 2) <= region.end && !OddAddress(offset)) {
    Labels(offset, 2);
    const auto k = static_cast<std::size_t>(offset);
    const auto word = static_cast<std::uint16_t>(image_[k] << 8 | image_[k + 1]);
    const std::uint32_t target = region.tableBase + static_cast<std::uint32_t>(static_cast<std::int16_t>(word));
    const Label* label = labels_.At(target);
    out_.Text("\tdc.w ");
    if (base != nullptr && label != nullptr) {
      LabelName(*label);
      out_.Char('-');
      LabelName(*base);
    } else {
      out_.Hex(word, 4);
    }
    DataLineEnd(offset);
    offset += 2;
  }
  Bytes(offset, region.end);
}

void SourceWriter::Branches(const Region& region) {
  // Each entry one bra.s, bra.w or jmp of the table's entry size.
  std::int32_t offset = region.start;
  while (Ahead(offset, region.entrySize) <= region.end) {
    const Instruction instruction = Decode(image_, offset, map_.base);
    const bool branch = instruction.operation == Operation::Bra || instruction.operation == Operation::Jmp;
    if (!branch || instruction.length != region.entrySize) break;
    InstructionLine(instruction);
    offset += region.entrySize;
  }
  Bytes(offset, region.end);
}

}  // namespace

std::string_view KeptWordRuleText(int rule) { return source_internal::KeptFormText(rule); }

namespace {

SourceResult Write(Image image, const SourceOptions& options, SourceBuffer& out) {
  SourceResult result;
  const CodeMap map = MapCode(image, options.map);
  if (map.status != MapStatus::Ok) {
    result.status = SourceStatus::MapRefused;
    result.mapStatus = map.status;
    result.failedEntry = map.failedEntry;
    result.hintsError = map.hintsError;
    return result;
  }
  SourceWriter writer(image, options, map, out);
  writer.Header();
  writer.Body();
  return writer.result;
}

}  // namespace

SourceResult WriteSource(Image image, const SourceOptions& options, std::ostream& out) {
  SourceBuffer buffer(&out, 0);
  SourceResult result = Write(image, options, buffer);
  // The buffer hands on full blocks by itself; the last, partly filled one needs this call.
  buffer.Flush();
  out.flush();
  // Tested after the flush, so that an error that shows only when the stream empties its own
  // buffer is caught too. It replaces whatever status Write returned.
  if (!out) result.status = SourceStatus::WriteFailed;
  return result;
}

std::string SourceText(Image image, const SourceOptions& options, SourceResult* result) {
  // About 6 characters a byte of code, about as many of data, at first no
  // more than 64 MiB; it grows when more are needed.
  SourceBuffer buffer(nullptr, std::min<std::size_t>(image.size() * 6, std::size_t{64} << 20) + 4096);
  SourceResult written = Write(image, options, buffer);
  // The counts and status are optional for the caller; without them a refused map shows only as an
  // empty string.
  if (result != nullptr) *result = written;
  // Cuts the text to what was written and moves it out, so nothing may be appended to the buffer
  // afterwards.
  return buffer.Take();
}

}  // namespace varodine
