// Prints the code map of an image, one record a line, for the scorer.
//
//   dump_map IMAGE [--base ADDRESS] [--entry ADDRESS]... [--no-vectors]
//            [--pointer-scan] [--linear START END]
//            [--hints FILE] [--symbols FILE] [--executed FILE]
//
// Numbers are decimal or 0x hexadecimal. Lines (fields separated by one
// space, offsets decimal, addresses 0x and eight hexadecimal digits):
//
//   map STATUS FAILED_ENTRY BASE SIZE VECTOR_TABLE
//   region START END KIND EVIDENCE FROM DETAIL ENTRY_SIZE FORM TABLE_BASE
//   instruction OFFSET
//   label ADDRESS OFFSET KIND NAME
//   xref FROM TO KIND
//   conflict OFFSET FROM KIND
//
// Exit code 0 with the map printed (whatever its status), 2 on a wrong
// argument, an image that cannot be read or hints that cannot be read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "varodine/code_map.h"
#include "varodine/hints.h"

namespace varodine {
namespace {

// There is no default case here or in the word functions below, so a compiler that checks switches
// over enums can point at an enumerator without a word. Each word is free of spaces, because a
// space separates the fields of a record.
const char* RegionKindWord(RegionKind kind) {
  switch (kind) {
    case RegionKind::Code: return "code";
    case RegionKind::String: return "string";
    case RegionKind::Fill: return "fill";
    case RegionKind::Pointers: return "pointers";
    case RegionKind::JumpTable: return "jump_table";
    case RegionKind::Data: return "data";
  }
  // Reached only by a value that matches no case; a one-character word still fills the field, so
  // the fields after it keep their positions.
  return "?";
}

const char* EvidenceWord(EvidenceKind kind) {
  switch (kind) {
    case EvidenceKind::Entry: return "entry";
    case EvidenceKind::Vector: return "vector";
    case EvidenceKind::Table: return "table";
    case EvidenceKind::Linear: return "linear";
    case EvidenceKind::Pointer: return "pointer";
    case EvidenceKind::VectorTable: return "vector_table";
    case EvidenceKind::TableRead: return "table_read";
    case EvidenceKind::Reference: return "reference";
    case EvidenceKind::Unreached: return "unreached";
    case EvidenceKind::Stored: return "stored";
    case EvidenceKind::Hint: return "hint";
  }
  return "?";
}

// None has a word of its own, so the FORM field is filled for every region and TABLE_BASE stays
// the last field of the line.
const char* TableFormWord(Region::TableForm form) {
  switch (form) {
    case Region::TableForm::None: return "none";
    case Region::TableForm::WordOffsets: return "word_offsets";
    case Region::TableForm::BranchInstructions: return "branch_instructions";
    case Region::TableForm::LongAddresses: return "long_addresses";
  }
  return "?";
}

const char* LabelKindWord(LabelKind kind) {
  switch (kind) {
    case LabelKind::Vector: return "vector";
    case LabelKind::Entry: return "entry";
    case LabelKind::Call: return "call";
    case LabelKind::Jump: return "jump";
    case LabelKind::Table: return "table";
    case LabelKind::String: return "string";
    case LabelKind::Data: return "data";
  }
  return "?";
}

const char* ReferenceKindWord(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::Call: return "call";
    case ReferenceKind::Branch: return "branch";
    case ReferenceKind::Jump: return "jump";
    case ReferenceKind::Table: return "table";
    case ReferenceKind::Read: return "read";
    case ReferenceKind::AddressTaken: return "address_taken";
    case ReferenceKind::Vector: return "vector";
  }
  return "?";
}

const char* ConflictKindWord(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::IntoInstruction: return "into_instruction";
    case ConflictKind::InvalidWord: return "invalid_word";
    case ConflictKind::IntoData: return "into_data";
    case ConflictKind::OddTarget: return "odd_target";
    case ConflictKind::TableCut: return "table_cut";
  }
  return "?";
}

// The word is the first field after "map". A status other than ok is still printed as a normal
// record and does not change the exit code.
const char* MapStatusWord(MapStatus status) {
  switch (status) {
    case MapStatus::Ok: return "ok";
    case MapStatus::EntryOutsideImage: return "entry_outside_image";
    case MapStatus::EntryOdd: return "entry_odd";
    case MapStatus::RangeOutsideImage: return "range_outside_image";
    case MapStatus::ImageTooLarge: return "image_too_large";
    case MapStatus::HintsRefused: return "hints_refused";
  }
  return "?";
}

const char* VectorTableWord(VectorTableUse use) {
  switch (use) {
    case VectorTableUse::Used: return "used";
    case VectorTableUse::TurnedOff: return "turned_off";
    case VectorTableUse::TooSmall: return "too_small";
    case VectorTableUse::ResetOdd: return "reset_odd";
    case VectorTableUse::ResetOutside: return "reset_outside";
  }
  return "?";
}

// A 32-bit number, decimal or 0x hexadecimal, the whole text.
bool ParseNumber(const char* text, std::uint32_t& value) {
  // strtoull leaves end at the first character it did not use, which is how trailing text is
  // noticed: "12x" stops at the x.
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 0);
  // Empty text needs its own test, since end then also points at the terminator. The minus sign is
  // refused because strtoull would negate into the unsigned range instead of failing. A number too
  // big for strtoull comes back as its maximum, so the last comparison catches that too:
  // 0xFFFFFFFF passes, 0x100000000 does not.
  if (*text == '\0' || *text == '-' || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<std::uint32_t>(parsed);
  return true;
}

// Returns the exit code so that a caller can write "return Usage(...)". The text goes to stderr,
// which leaves stdout to the map's records.
int Usage(const char* problem) {
  std::fprintf(stderr, "dump_map: %s\nusage: dump_map IMAGE [--base ADDRESS] [--entry ADDRESS]... "
                       "[--no-vectors] [--pointer-scan] [--linear START END] [--hints FILE] [--symbols FILE] "
                       "[--executed FILE]\n", problem);
  return 2;
}

// The hints file `path` of the kind `source`, added to `hints`; false with
// the reason printed when it cannot be read.
bool AddHints(const char* path, HintSource source, Hints& hints) {
  std::ifstream file(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // The iterators read the stream's buffer and leave its flags alone, so what shows here is a
  // failed open, which sets failbit without eofbit. An empty file passes and reaches ReadHints as
  // empty text.
  if (!file && !file.eof()) {
    std::fprintf(stderr, "dump_map: cannot read %s\n", path);
    return false;
  }
  const HintsError error = ReadHints(text, path, source, hints);
  if (!error.ok()) std::fprintf(stderr, "dump_map: %s\n", error.message.c_str());
  return error.ok();
}

// Handles all options first, reading hint files as they come up, then loads the image, maps it and
// prints. A wrong argument therefore ends the run before anything is written to stdout.
int Run(int argc, char** argv) {
  if (argc < 2) return Usage("no image given");
  MapOptions options;
  // argv[1] is taken as the image whatever it looks like, so options start at 2.
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    std::uint32_t value = 0;
    // An option that needs a value but stands last fails the i + 1 test and falls through to the
    // final else, which is why that message also speaks of a missing value.
    if ((option == "--base" || option == "--entry") && i + 1 < argc) {
      if (!ParseNumber(argv[++i], value)) return Usage("not a number");
      // A repeated --base replaces the earlier one, while each --entry is appended in command-line
      // order.
      if (option == "--base") options.base = value;
      else options.entries.push_back(value);
    } else if ((option == "--hints" || option == "--symbols" || option == "--executed") && i + 1 < argc) {
      const HintSource source = option == "--hints"     ? HintSource::Hints
                                : option == "--symbols" ? HintSource::Symbols
                                                        : HintSource::Executed;
      // AddHints has already printed the reason, so this returns 2 without the usage text.
      if (!AddHints(argv[++i], source, options.hints)) return 2;
    } else if (option == "--no-vectors") {
      options.vectors = false;
    } else if (option == "--pointer-scan") {
      options.pointerScan = true;
    } else if (option == "--linear" && i + 2 < argc) {
      std::uint32_t start = 0;
      std::uint32_t end = 0;
      // Offsets are kept as signed 32-bit numbers; without this limit 0x80000000 would turn
      // negative in the casts below.
      if (!ParseNumber(argv[i + 1], start) || !ParseNumber(argv[i + 2], end) || start > 0x7FFFFFFF ||
          end > 0x7FFFFFFF) {
        return Usage("not an offset");
      }
      options.linear = true;
      options.linearStart = static_cast<std::int32_t>(start);
      options.linearEnd = static_cast<std::int32_t>(end);
      // Skips both values: with --linear at index 4 they are at 5 and 6, and the loop's own step
      // then goes on to 7.
      i += 2;
    } else {
      return Usage("unknown option or missing value");
    }
  }

  std::ifstream file(argv[1], std::ios::binary);
  if (!file) return Usage("cannot open the image");
  // The braces keep this from being parsed as a function declaration. Each char is converted to an
  // unsigned byte, so 0xFF is stored as 255.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return Usage("cannot read the image");

  // bytes is declared before map and lives until Run returns, so the image's storage outlasts the
  // map and all the printing below.
  const CodeMap map = MapCode(Image(bytes.data(), bytes.size()), options);
  // The casts give printf exactly the int and unsigned that %d and %X expect. %08X pads to the
  // fixed eight digits, so 0x200 prints as 0x00000200.
  std::printf("map %s %d 0x%08X %d %s\n", MapStatusWord(map.status), static_cast<int>(map.failedEntry),
              static_cast<unsigned>(map.base), static_cast<int>(map.imageSize), VectorTableWord(map.vectorTable));
  for (const Region& region : map.regions) {
    std::printf("region %d %d %s %s %d %d %d %s 0x%08X\n", static_cast<int>(region.start),
                static_cast<int>(region.end), RegionKindWord(region.kind), EvidenceWord(region.evidence.kind),
                static_cast<int>(region.evidence.from), static_cast<int>(region.evidence.detail),
                static_cast<int>(region.entrySize), TableFormWord(region.tableForm),
                static_cast<unsigned>(region.tableBase));
  }
  for (const std::int32_t offset : map.instructions) std::printf("instruction %d\n", static_cast<int>(offset));
  for (const Label& label : map.labels) {
    // A view need not end in a null character, which %s relies on, so the name is copied into a
    // string that lives through the printf.
    const std::string name(map.LabelName(label).view());
    // A nameless label prints "-", which keeps NAME from being an empty field at the end of the
    // line.
    std::printf("label 0x%08X %d %s %s\n", static_cast<unsigned>(label.address), static_cast<int>(label.offset),
                LabelKindWord(label.kind), name.empty() ? "-" : name.c_str());
  }
  for (const Reference& reference : map.references) {
    // FROM is an offset into the image and TO is an address, hence decimal for one and hexadecimal
    // for the other; with a base other than 0 the two cannot be compared directly.
    std::printf("xref %d 0x%08X %s\n", static_cast<int>(reference.from), static_cast<unsigned>(reference.to),
                ReferenceKindWord(reference.kind));
  }
  for (const Conflict& conflict : map.conflicts) {
    std::printf("conflict %d %d %s\n", static_cast<int>(conflict.offset), static_cast<int>(conflict.from),
                ConflictKindWord(conflict.kind));
  }
  // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
  // that failed earlier. Either one gives 2, so a truncated map is not reported as success.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}

}  // namespace
}  // namespace varodine

int main(int argc, char** argv) { return varodine::Run(argc, argv); }
