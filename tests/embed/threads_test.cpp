#include <gtest/gtest.h>

#include <varodine/varodine.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return {bytes.begin(), bytes.end()};
}

// Bytes of every opcode line, with operands of every length, from a fixed
// generator so that each seed gives its own image.
std::vector<std::uint8_t> GeneratedImage(std::uint32_t seed, std::size_t length) {
  std::vector<std::uint8_t> image(length);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : image) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return image;
}

// The listing built line by line through DecodeInstruction, as a debugger
// stepping through an image would.
std::string ListByInstructions(varodine::Image image, std::int32_t start) {
  std::string listing;
  std::string text;
  for (std::int32_t cursor = start; cursor < static_cast<std::int32_t>(image.size());) {
    varodine::DecodeInstruction(image, cursor, text);
    listing += '\t';
    listing += text;
  }
  return listing;
}

// The image decoded as data: each instruction's text, length, target and
// operand addresses, one line each.
std::string DescribeByDecode(varodine::Image image) {
  std::string description;
  for (std::int32_t offset = 0; offset < static_cast<std::int32_t>(image.size());) {
    const varodine::Instruction instruction = varodine::Decode(image, offset, 0x00FC0000);
    description += instruction.text();
    description += ' ' + std::to_string(instruction.length) + ' ' + std::to_string(instruction.target.value_or(0));
    for (const varodine::Operand& operand : instruction.operands()) description += ' ' + std::to_string(operand.address);
    description += '\n';
    offset += instruction.length;
  }
  return description;
}

// Several threads decode different images at once (and two of them the same
// image); every listing, and every image decoded as data, must be the one
// that a single thread gives. The references are made line by line, so that
// the threads are the first in the process to list: they make the listing's
// shared word texts together, several of them the same words at once.
TEST(Threads, ListingsOnSeveralThreadsAtOnceMatchTheSequentialOnes) {
  std::vector<std::vector<std::uint8_t>> images = {
      ReadBytes(std::string(VARODINE_EXAMPLES_DIR) + "/checksum.bin"),
      ReadBytes(std::string(VARODINE_TEST_DATA_DIR) + "/all_families.bin"),
  };
  for (std::uint32_t seed = 1; seed <= 6; ++seed) images.push_back(GeneratedImage(seed, 48 * 1024 + seed));
  images.push_back(images[2]);

  std::vector<std::string> sequential, sequentialData;
  for (const std::vector<std::uint8_t>& image : images) {
    sequential.push_back(ListByInstructions(image, 0));
    sequentialData.push_back(DescribeByDecode(image));
  }

  const std::size_t count = images.size();
  std::vector<std::string> listed(count), stepped(count), written(count), decoded(count);
  std::latch start(static_cast<std::ptrdiff_t>(count));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int round = 0; round < 3; ++round) {
        listed[i] = varodine::ListImage(images[i], 0);
        stepped[i] = ListByInstructions(images[i], 0);
        std::ostringstream out;
        varodine::WriteListing(images[i], 0, 0, out);
        written[i] = out.str();
        decoded[i] = DescribeByDecode(images[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(sequential[i].empty());
    EXPECT_EQ(listed[i], sequential[i]);
    EXPECT_EQ(stepped[i], sequential[i]);
    EXPECT_EQ(written[i], sequential[i]);
    EXPECT_EQ(decoded[i], sequentialData[i]);
    EXPECT_EQ(varodine::ListImage(images[i], 0), sequential[i]);
  }
}

// Threads that are the first in the process to decode make the decoder's
// shared forms together, several of them the same words at once: each
// thread's instructions as data are those that one thread gives afterwards.
TEST(Threads, DecodingThreadsThatMakeTheFormsMatchOneThread) {
  std::vector<std::vector<std::uint8_t>> images = {
      ReadBytes(std::string(VARODINE_TEST_DATA_DIR) + "/all_families.bin"),
  };
  for (std::uint32_t seed = 11; seed <= 16; ++seed) images.push_back(GeneratedImage(seed, 16 * 1024 + seed));
  images.push_back(images[1]);

  const std::size_t count = images.size();
  std::vector<std::string> decoded(count);
  std::latch start(static_cast<std::ptrdiff_t>(count));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      decoded[i] = DescribeByDecode(images[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(decoded[i].empty());
    EXPECT_EQ(decoded[i], DescribeByDecode(images[i]));
  }
}

}  // namespace
