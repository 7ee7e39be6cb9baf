/*
 * Checks the library's calls as an embedding program would make them, through the public header
 * alone. Most cases run on a hand-made eight-byte image; one compares a whole example image with
 * its listing on disk. DecodeInstruction advances the caller's cursor, so consecutive calls in a
 * test depend on their order. ListImage is held to fixed text, and WriteListing is then held to
 * ListImage.
 */
#include <gtest/gtest.h>

#include <varodine/varodine.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps line ends intact for byte-for-byte comparison. A file that cannot be opened
// records a failure but still returns an empty string.
std::string ReadExample(const std::string& name) {
  std::ifstream file(std::string(VARODINE_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// nop, an invalid word, moveq.l #$05,d0, rts.
const std::vector<std::uint8_t> kWorked = {0x4E, 0x71, 0xA0, 0x00, 0x70, 0x05, 0x4E, 0x75};

TEST(PublicInterface, DecodeInstructionGivesOneLineAndMovesTheCursor) {
  std::int32_t cursor = 0;
  EXPECT_EQ(varodine::DecodeInstruction(kWorked, cursor), "nop\t; offset $00000000\n");
  EXPECT_EQ(cursor, 2);
  std::string text = "left over";
  // This overload must replace the old text, not append to it.
  varodine::DecodeInstruction(kWorked, cursor, text);
  EXPECT_EQ(text, "dc.w $A000\t; Invalid Opcode\t; offset $00000002\n");
  EXPECT_EQ(cursor, 4);
  varodine::DecodeInstruction(kWorked, cursor, text);
  EXPECT_EQ(text, "moveq.l #$05,d0\t; offset $00000004\n");
  EXPECT_EQ(cursor, 6);
}

TEST(PublicInterface, BytesPastTheCallersImageReadAsZero) {
  // move.l #$1234xxxx,d0 cut short after its first immediate word.
  const std::uint8_t cut[] = {0x20, 0x3C, 0x12, 0x34};
  std::int32_t cursor = 0;
  EXPECT_EQ(varodine::DecodeInstruction(cut, cursor), "move.l #$12340000,d0\t; offset $00000000\n");
  // The cursor moves by the full six-byte length, past the four bytes supplied.
  EXPECT_EQ(cursor, 6);
  cursor = 100;
  // Offset 100 is $64; the zero word read there decodes as ori.b.
  EXPECT_EQ(varodine::DecodeInstruction(cut, cursor), "ori.b #$00,d0\t; offset $00000064\n");
  EXPECT_EQ(varodine::ListImage(varodine::Image(), 0), "");
}

TEST(PublicInterface, CursorNeverPassesTheLargestOffset) {
  // A two-byte step from here would overflow by one, so the cursor must stop at the maximum.
  std::int32_t cursor = std::numeric_limits<std::int32_t>::max() - 1;
  varodine::DecodeInstruction(kWorked, cursor);
  EXPECT_EQ(cursor, std::numeric_limits<std::int32_t>::max());
}

TEST(PublicInterface, ListImageIsTheProgramsListing) {
  const std::string image = ReadExample("checksum.bin");
  const std::vector<std::uint8_t> bytes(image.begin(), image.end());
  EXPECT_EQ(varodine::ListImage(bytes, 0), ReadExample("checksum.asm"));
}

TEST(PublicInterface, ListImageStartAndEnd) {
  // End 5 still lists the moveq that starts at 4, but not the rts at 6.
  EXPECT_EQ(varodine::ListImage(kWorked, 2, 5),
            "\tdc.w $A000\t; Invalid Opcode\t; offset $00000002\n\tmoveq.l #$05,d0\t; offset $00000004\n");
  // An end below the start still gives one instruction.
  EXPECT_EQ(varodine::ListImage(kWorked, 4, 1), "\tmoveq.l #$05,d0\t; offset $00000004\n");
  EXPECT_EQ(varodine::ListImage(kWorked, 6, -1), "\trts\t; offset $00000006\n");
  EXPECT_EQ(varodine::ListImage(kWorked, 8), "");
}

TEST(PublicInterface, WriteListingWritesTheSameBytes) {
  // Large enough for several blocks of the writer.
  std::vector<std::uint8_t> large;
  for (int i = 0; i < 50000; ++i) large.insert(large.end(), {0x23, 0xF9, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
  // The image has 500000 bytes, so 999990 lies beyond it, while 3 falls inside the first ten-byte
  // instruction.
  for (const std::int32_t end : {0, 999990, 3}) {
    SCOPED_TRACE(end);
    std::ostringstream out;
    EXPECT_TRUE(varodine::WriteListing(large, 0, end, out));
    EXPECT_EQ(out.str(), varodine::ListImage(large, 0, end));
  }
  std::ostringstream worked;
  EXPECT_TRUE(varodine::WriteListing(kWorked, 0, 0, worked));
  EXPECT_EQ(worked.str(), varodine::ListImage(kWorked, 0));
  EXPECT_GT(varodine::ListImage(large, 0).size(), std::size_t{1} << 21);
}

TEST(PublicInterface, WriteListingReportsAFailedStream) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_FALSE(varodine::WriteListing(kWorked, 0, 0, out));
}

}  // namespace
