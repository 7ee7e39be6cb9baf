#pragma once

// varodine: the user's word over the map's. Hints are read from a hints
// file (one directive a line), from a symbol list as nm prints it, and from
// an emulator's list of the code addresses it ran; the code map and the
// source take them through MapOptions::hints.
//
// A hints file:
//
//   # a comment, to the end of a line
//   entry   $000200                 code starts here
//   code    $000200                 code starts here (or a range: decoded one instruction after another)
//   data    $001000-$001200         never code (the end excluded)
//   table   $002000 words 12        a jump table of exactly 12 entries: words (offsets from the table's
//                                   start), longs (addresses) or branches (bra or jmp instructions)
//   number  $000224                 the value of the instruction (or data long) at $000224 is a number
//   number  $000224 2               ... the value of its second operand
//   address $000300                 ... an address
//   label   $000200 main            the name of the place
//   comment $000200 Start           a comment line before the place
//
// Addresses are $hex or 0xhex, at most 8 digits (full addresses, as the
// instructions see them: base + offset); a range START-END is written without
// blanks and its end is excluded. Directive names and table forms are taken
// in either case; a `#` ends a line anywhere, also inside a comment's text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varodine {

enum class HintKind : std::uint8_t { Entry, Code, Data, Table, Number, Address, Label, Comment };
// "entry", "code", "data", "table", "number", "address", "label", "comment".
std::string_view HintKindName(HintKind kind);

// A table hint's entries.
enum class HintTableForm : std::uint8_t { Words, Longs, Branches };

struct Hint {
  HintKind kind = HintKind::Entry;
  std::uint32_t start = 0;  // the address the hint names
  std::uint32_t end = 0;    // a range's end (excluded); start + 1 for a single place
  bool range = false;       // whether the line gave a range
  // Number, Address: the operand (1 or 2), or 0 for the value wherever it is.
  std::int32_t operand = 0;
  // Table: its form and its number of entries.
  HintTableForm form = HintTableForm::Words;
  std::int32_t count = 0;
  // Label: the name; Comment: the text.
  std::string text;
  // Where it was read: the index of its file in Hints::files, and the line
  // (from 1).
  std::int32_t file = 0;
  std::int32_t line = 0;
};

// What a hints file, a symbol list and a list of executed addresses are.
enum class HintSource : std::uint8_t { Hints, Symbols, Executed };

struct HintFile {
  std::string name;  // as the caller gave it (a path, or a name of the caller's choice)
  HintSource source = HintSource::Hints;
};

// Hints from any number of files, in the order read: a later one wins over
// an earlier one of the same kind at the same place.
struct Hints {
  std::vector<HintFile> files;
  std::vector<Hint> hints;
  bool empty() const { return hints.empty(); }
};

enum class HintsStatus : std::uint8_t {
  Ok,
  Unreadable,     // a line that is no directive, a directive's value that cannot be read, or code at an odd address
  BadRange,       // a range that ends where it starts or before
  OutsideImage,   // a place outside the image
  Contradiction,  // two hints that say opposite things of one place (code and data, number and address)
};

struct HintsError {
  HintsStatus status = HintsStatus::Ok;
  std::string file;      // the file's name
  std::int32_t line = 0; // from 1
  std::string message;   // one line: "FILE:LINE: what is wrong"
  bool ok() const { return status == HintsStatus::Ok; }
};

// Reads `text` (the whole of one file named `name`) of the kind `source`
// and adds its hints to `hints`. On an error `hints` is left as it was.
// Symbols: lines as nm prints them ("00000200 T main"): text symbols (T, t)
// become entries and labels, the others labels (the map follows such an
// entry after its own paths, where the bytes read as a routine: nm does not
// tell a routine from a table in the text section); symbols that are no name an
// assembler takes ($d, .L1) are left out. Executed: one hexadecimal address
// a line ("0x" or "$" before it allowed): entries.
HintsError ReadHints(std::string_view text, std::string_view name, HintSource source, Hints& hints);

// Whether the hints fit the image of `size` bytes at `base`: every place
// inside it (the places outside it that a symbol list or an executed list
// names are passed over, here and by the map: those lists describe the
// whole machine), and no two that contradict each other.
HintsError CheckHints(const Hints& hints, std::uint32_t base, std::int64_t size);

}  // namespace varodine
