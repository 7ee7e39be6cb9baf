#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "listing/listing.h"

namespace varodine {

namespace {

std::string ReadDataFile(const std::string& name) {
  std::ifstream file(std::string(VARODINE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// One example of every instruction family of every opcode line, back to back,
// listed in one run: the regression net of the decoder as a whole.
TEST(AllFamilies, ListingMatchesByteForByte) {
  const std::string bytes = ReadDataFile("all_families.bin");
  const std::string expected = ReadDataFile("all_families.asm");
  ASSERT_FALSE(bytes.empty());
  ASSERT_FALSE(expected.empty());
  const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());

  const std::string listing = ListImage(Image(image), 0, 0);

  // Name the first line that differs, then hold the whole listing to the byte.
  const std::vector<std::string> listed = Lines(listing);
  const std::vector<std::string> wanted = Lines(expected);
  for (std::size_t i = 0; i < listed.size() && i < wanted.size(); ++i) {
    if (listed[i] != wanted[i]) {
      ADD_FAILURE() << "first difference at line " << i + 1 << ":\n  listed: " << listed[i]
                    << "\n  wanted: " << wanted[i];
      break;
    }
  }
  EXPECT_EQ(listing, expected);
}

}  // namespace

}  // namespace varodine
