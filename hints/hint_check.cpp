// CheckHints: the hints against the image, before the map takes them. Each
// hint on its own first, in the order read: its place inside the image, an
// even address where code or a table starts, a range that ends after it
// starts (hints made by a program rather than read can lack that). Then the
// pairs that contradict each other: code (an entry, a code hint, a table)
// where a data range lies, and a number and an address for the same value.
// Of all such pairs the one whose later hint comes first is reported, at
// that later hint's line, so that the message points at the line that
// brought the contradiction in, whatever the number of hints.
//
// Not contradictions: two labels for one place (the later wins), two
// comments (both kept), an entry twice, data ranges that overlap, a number
// or an address inside a data range (a data long's value).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <compare>
#include <vector>

#include "hints/reading.h"
#include "varodine/hints.h"

namespace varodine {

namespace {

using hints_internal::AddressText;

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

// Data and code ranges take their ends; every other hint its one place.
bool HasRange(const Hint& hint) { return hint.kind == HintKind::Data || (hint.kind == HintKind::Code && hint.range); }
bool IsCode(const Hint& hint) {
  return hint.kind == HintKind::Entry || hint.kind == HintKind::Code || hint.kind == HintKind::Table;
}
std::uint64_t EndOf(const Hint& hint) { return HasRange(hint) ? hint.end : std::uint64_t{hint.start} + 1; }

// Whether the hint comes from a symbol list or a list of executed
// addresses, which describe the whole machine rather than the image.
bool FromTool(const Hints& hints, const Hint& hint) {
  const auto file = static_cast<std::size_t>(hint.file);
  return hint.file >= 0 && file < hints.files.size() && hints.files[file].source != HintSource::Hints;
}

std::string FileOf(const Hints& hints, const Hint& hint) {
  const auto file = static_cast<std::size_t>(hint.file);
  return hint.file >= 0 && file < hints.files.size() ? hints.files[file].name : std::string("hints");
}

// "data $00001000-$00001200", "number $00000224 operand 2".
std::string Describe(const Hint& hint) {
  std::string text(HintKindName(hint.kind));
  text += ' ' + AddressText(hint.start);
  if (HasRange(hint)) text += '-' + AddressText(hint.end);
  if ((hint.kind == HintKind::Number || hint.kind == HintKind::Address) && hint.operand != 0) {
    text += " operand " + std::to_string(hint.operand);
  }
  return text;
}

HintsError Refuse(const Hints& hints, const Hint& hint, HintsStatus status, const std::string& what) {
  return hints_internal::Refusal(status, FileOf(hints, hint), hint.line, what);
}

// The first hint that does not fit the image on its own.
HintsError CheckPlaces(const Hints& hints, std::uint32_t base, std::int64_t size) {
  const std::int64_t end = std::int64_t{base} + std::max<std::int64_t>(size, 0);
  const std::string image = size > 0 ? "the image (" + AddressText(base) + " to " +
                                           AddressText(static_cast<std::uint32_t>(end - 1)) + ")"
                                     : "the image (it is empty)";
  const auto inside = [&](std::int64_t address) { return address >= base && address < end; };
  for (const Hint& hint : hints.hints) {
    if (HasRange(hint) && hint.end <= hint.start) {
      return Refuse(hints, hint, HintsStatus::BadRange,
                    "the range " + AddressText(hint.start) + "-" + AddressText(hint.end) + " ends before it starts");
    }
    // A symbol list names the RAM and the ports as well, and an emulator
    // runs code copied to RAM: what the lists of other tools say of places
    // outside the image is left to the map, which passes over it.
    if (FromTool(hints, hint) && !inside(hint.start)) continue;
    if (!inside(hint.start)) {
      return Refuse(hints, hint, HintsStatus::OutsideImage, AddressText(hint.start) + " lies outside " + image);
    }
    if (!inside(static_cast<std::int64_t>(EndOf(hint)) - 1)) {
      return Refuse(hints, hint, HintsStatus::OutsideImage,
                    "the range " + AddressText(hint.start) + "-" + AddressText(hint.end) + " runs past the end of " +
                        image);
    }
    if (IsCode(hint) && hint.start % 2 != 0) {
      return Refuse(hints, hint, HintsStatus::Unreadable,
                    Describe(hint) + " is odd: code and tables start at even addresses");
    }
    if (hint.kind == HintKind::Table && (hint.count < 1 || hint.count > hints_internal::kMostTableEntries)) {
      return Refuse(hints, hint, HintsStatus::Unreadable,
                    Describe(hint) + " counts " + std::to_string(hint.count) + " entries, not 1 to 65536");
    }
    if ((hint.kind == HintKind::Number || hint.kind == HintKind::Address) && (hint.operand < 0 || hint.operand > 2)) {
      return Refuse(hints, hint, HintsStatus::Unreadable,
                    Describe(hint) + " names no operand (1, 2, or 0 for the value wherever it is)");
    }
  }
  return {};
}

// A pair of hints that contradict each other: their indexes, the later
// first, so that the smallest pair is the one to report.
using Pair = std::pair<std::int32_t, std::int32_t>;
Pair Ordered(std::int32_t a, std::int32_t b) { return {std::max(a, b), std::min(a, b)}; }

// Code where data lies. The data ranges cut the address space into pieces
// between their ends; each piece knows the first data range over it. The
// first data hint over a code hint's places makes its earliest pair.
Pair CodeInData(const std::vector<Hint>& hints) {
  struct Bound {
    std::uint64_t address;
    bool ends;  // whether a range ends there, else starts
    std::int32_t index;
    auto operator<=>(const Bound&) const = default;
  };
  std::vector<Bound> bounds;
  for (std::size_t k = 0; k < hints.size(); ++k) {
    if (hints[k].kind != HintKind::Data) continue;
    bounds.push_back({hints[k].start, false, static_cast<std::int32_t>(k)});
    bounds.push_back({EndOf(hints[k]), true, static_cast<std::int32_t>(k)});
  }
  if (bounds.empty()) return {kNone, kNone};
  std::sort(bounds.begin(), bounds.end());
  // Piece p runs from starts[p] to starts[p + 1]; first[p]: its first data hint.
  std::vector<std::uint64_t> starts;
  std::vector<std::int32_t> first;
  std::multiset<std::int32_t> over;
  for (std::size_t k = 0; k < bounds.size();) {
    const std::uint64_t address = bounds[k].address;
    for (; k < bounds.size() && bounds[k].address == address; ++k) {
      if (bounds[k].ends) {
        over.erase(over.find(bounds[k].index));
      } else {
        over.insert(bounds[k].index);
      }
    }
    starts.push_back(address);
    first.push_back(over.empty() ? kNone : *over.begin());
  }
  Pair best{kNone, kNone};
  for (std::size_t k = 0; k < hints.size(); ++k) {
    if (!IsCode(hints[k])) continue;
    const std::uint64_t end = EndOf(hints[k]);
    auto piece = std::upper_bound(starts.begin(), starts.end(), std::uint64_t{hints[k].start});
    if (piece == starts.begin()) ++piece;  // before every data range
    for (auto p = piece - 1; p != starts.end() && *p < end; ++p) {
      const std::int32_t data = first[static_cast<std::size_t>(p - starts.begin())];
      if (data != kNone) best = std::min(best, Ordered(static_cast<std::int32_t>(k), data));
    }
  }
  return best;
}

// A number and an address for the same place and operand: of each such
// value the first number and the first address.
Pair NumberAndAddress(const std::vector<Hint>& hints) {
  struct Value {
    std::uint32_t place;
    std::int32_t operand;
    std::int32_t index;
    auto operator<=>(const Value&) const = default;
  };
  std::vector<Value> values;
  for (std::size_t k = 0; k < hints.size(); ++k) {
    if (hints[k].kind == HintKind::Number || hints[k].kind == HintKind::Address) {
      values.push_back({hints[k].start, hints[k].operand, static_cast<std::int32_t>(k)});
    }
  }
  std::sort(values.begin(), values.end());
  Pair best{kNone, kNone};
  for (std::size_t k = 0; k < values.size();) {
    std::int32_t number = kNone;
    std::int32_t address = kNone;
    const std::size_t group = k;
    for (; k < values.size() && values[k].place == values[group].place && values[k].operand == values[group].operand;
         ++k) {
      const std::int32_t at = values[k].index;
      std::int32_t& first = hints[static_cast<std::size_t>(at)].kind == HintKind::Number ? number : address;
      if (first == kNone) first = at;  // the indexes ascend within a value
    }
    if (number != kNone && address != kNone) best = std::min(best, Ordered(number, address));
  }
  return best;
}

}  // namespace

HintsError CheckHints(const Hints& hints, std::uint32_t base, std::int64_t size) {
  HintsError error = CheckPlaces(hints, base, size);
  if (!error.ok()) return error;
  const Pair pair = std::min(CodeInData(hints.hints), NumberAndAddress(hints.hints));
  if (pair.first == kNone) return {};
  const Hint& later = hints.hints[static_cast<std::size_t>(pair.first)];
  const Hint& earlier = hints.hints[static_cast<std::size_t>(pair.second)];
  return Refuse(hints, later, HintsStatus::Contradiction,
                Describe(later) + " contradicts " + Describe(earlier) + " of " + FileOf(hints, earlier) + ":" +
                    std::to_string(earlier.line));
}

}  // namespace varodine
