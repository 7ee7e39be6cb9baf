#pragma once

// varodine: an assembler source of an image, from its code map, that
// assembles back to the same bytes with GNU as in MRI mode:
//
//   m68k-linux-gnu-as -m68000 --mri -o image.o image.s
//   m68k-linux-gnu-ld -Ttext=BASE -o image.elf image.o
//   m68k-linux-gnu-objcopy -O binary -j .text image.elf image.bin

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "varodine/code_map.h"
#include "varodine/instruction.h"

namespace varodine {

// Room for the rules under which an instruction is kept as dc.w words.
inline constexpr int kMaxKeptWordRules = 12;

struct SourceOptions {
  MapOptions map;               // base, entries, vectors, pointer pass, linear range
  std::string_view inputName;   // named in the header comment; "" for none
};

enum class SourceStatus : std::uint8_t {
  Ok,
  MapRefused,   // the code map refused the options: see `mapStatus`
  WriteFailed,  // the stream failed
};

struct SourceResult {
  SourceStatus status = SourceStatus::Ok;
  MapStatus mapStatus = MapStatus::Ok;
  std::int32_t failedEntry = -1;
  HintsError hintsError;  // MapRefused for the hints: which hint, where, why
  // What the source holds, for the caller's report.
  std::int64_t codeLines = 0;      // instructions written as instructions
  std::int64_t dataLines = 0;      // dc, dcb lines
  std::int64_t keptWords = 0;      // instructions of the map written as dc.w: their encoding would not round trip
  std::int64_t labels = 0;
  // keptWords by the rule that kept them (KeptWordRuleText names each).
  std::array<std::int64_t, kMaxKeptWordRules> keptByRule{};
};

// The reason of a rule of keptByRule ("" past the last one): which field the
// assembler would encode otherwise.
std::string_view KeptWordRuleText(int rule);

// Writes the source of the image to `out` with "\n" line ends (a stream
// opened as text gets the platform's). The status is WriteFailed when the
// stream has failed.
SourceResult WriteSource(Image image, const SourceOptions& options, std::ostream& out);

// The same source as a string; the result's status is never WriteFailed.
std::string SourceText(Image image, const SourceOptions& options, SourceResult* result = nullptr);

}  // namespace varodine
