#pragma once

// A fixture image assembled at build time, with its symbols as the truth.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "varodine/code_map.h"

namespace varodine::map_test {

struct Fixture {
  std::vector<std::uint8_t> bytes;
  std::map<std::string, std::uint32_t> symbols;  // name -> address
  std::uint32_t base = 0;

  Image image() const { return {bytes.data(), bytes.size()}; }
  // The symbol's address; fails the test when the fixture has no such symbol.
  std::uint32_t Address(const std::string& name) const {
    auto found = symbols.find(name);
    EXPECT_NE(found, symbols.end()) << "no symbol " << name;
    return found == symbols.end() ? 0 : found->second;
  }
  std::int32_t Offset(const std::string& name) const { return static_cast<std::int32_t>(Address(name) - base); }
};

// Options that trace from the given entries alone, without the vector table.
inline MapOptions EntriesOnly(std::vector<std::uint32_t> entries) {
  MapOptions options;
  options.vectors = false;
  options.entries = std::move(entries);
  return options;
}

inline Fixture LoadFixture(const std::string& name, std::uint32_t base = 0) {
  Fixture fixture;
  fixture.base = base;
  const std::string path = std::string(VARODINE_MAP_FIXTURE_DIR) + "/" + name;
  std::ifstream image(path + ".bin", std::ios::binary);
  EXPECT_TRUE(image.good()) << path << ".bin";
  fixture.bytes.assign(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
  std::ifstream symbols(path + ".sym");
  std::string line;
  while (std::getline(symbols, line)) {
    std::istringstream fields(line);
    std::string value, type, symbol;
    if (fields >> value >> type >> symbol) fixture.symbols[symbol] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
  }
  return fixture;
}

// The map's own rules: regions cover the image in order without gaps,
// instructions ascend inside code regions without overlapping, labels ascend
// and are unique, references and conflicts are in their order.
inline void ExpectWellFormed(const CodeMap& map, Image image) {
  std::int32_t next = 0;
  for (const Region& region : map.regions) {
    EXPECT_EQ(region.start, next);
    EXPECT_LT(region.start, region.end);
    next = region.end;
  }
  EXPECT_EQ(next, map.imageSize);
  std::int32_t previousEnd = 0;
  for (std::int32_t offset : map.instructions) {
    EXPECT_GE(offset, previousEnd);
    EXPECT_EQ(map.KindAt(offset), RegionKind::Code) << offset;
    previousEnd = offset + Decode(image, offset, map.base).length;
  }
  for (std::size_t k = 1; k < map.labels.size(); ++k) EXPECT_LT(map.labels[k - 1].address, map.labels[k].address);
  for (std::size_t k = 1; k < map.references.size(); ++k) {
    const Reference& a = map.references[k - 1];
    const Reference& b = map.references[k];
    EXPECT_TRUE(a.to < b.to || (a.to == b.to && a.from <= b.from));
  }
  for (std::size_t k = 1; k < map.conflicts.size(); ++k) {
    EXPECT_LE(map.conflicts[k - 1].offset, map.conflicts[k].offset);
  }
}

// The typed value of the instruction at `instruction` in its operand
// `operand`, or null.
inline const TypedValue* ValueAt(const CodeMap& map, std::int32_t instruction, int operand) {
  for (const TypedValue& value : map.values) {
    if (value.instruction == instruction && value.operand == operand) return &value;
  }
  return nullptr;
}

}  // namespace varodine::map_test
