/*
 * These tests pin down which streams MapImage takes: a regular file with bytes in it is mapped,
 * while an empty file and a pipe are refused and left to LoadImage.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/files.h"

namespace varodine {

namespace {

// Mapped with its pages at once or as they are read, the same bytes.
TEST(MapImage, RegularFileMappedWhole) {
  for (const bool allPagesNow : {true, false}) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string bytes = "\x4E\x71\x4E\x75\x00";
    std::fwrite(bytes.data(), 1, 5, file);
    std::fflush(file);
    Image image;
    ASSERT_TRUE(MapImage(file, image, allPagesNow));
    std::fclose(file);  // the mapping stays
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()),
              (std::vector<std::uint8_t>{0x4E, 0x71, 0x4E, 0x75, 0x00}));
    // The mapping outlives its stream, so it needs this release of its own in both rounds.
    UnmapImage(image);
  }
}

TEST(MapImage, EmptyFileIsLeftToLoadImage) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Image image;
  EXPECT_FALSE(MapImage(file, image));
  EXPECT_TRUE(image.empty());
  std::fclose(file);
}

TEST(MapImage, PipeIsLeftToLoadImage) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "\x4E\x71", 2), 2);
  // Without this close the pipe would have no end, and LoadImage would wait for more bytes.
  close(ends[1]);
  std::FILE* stream = fdopen(ends[0], "rb");
  ASSERT_NE(stream, nullptr);
  Image image;
  EXPECT_FALSE(MapImage(stream, image));
  std::vector<std::uint8_t> loaded;
  // Both bytes must still arrive, so the refused MapImage may not have read from the pipe.
  EXPECT_EQ(LoadImage(stream, loaded), LoadStatus::Loaded);
  EXPECT_EQ(loaded, (std::vector<std::uint8_t>{0x4E, 0x71}));
  std::fclose(stream);
}

}  // namespace

}  // namespace varodine
