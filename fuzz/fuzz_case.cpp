#include "fuzz/fuzz_case.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "listing/listing.h"
#include "fuzz/listing_invariants.h"
#include "text/text_buffer.h"
#include "varodine/instruction.h"

namespace varodine {

namespace {

// Bytes that the image is set among when it is listed as part of a larger
// buffer: anything read from them would change the listing.
constexpr std::size_t kSurroundBytes = 16;
constexpr std::uint8_t kSurroundByte = 0xA5;

std::uint32_t BigEndianWord(const std::uint8_t* header, std::size_t at) {
  return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
         std::uint32_t{header[at + 2]} << 8 | std::uint32_t{header[at + 3]};
}

void PutBigEndianWord(std::vector<std::uint8_t>& bytes, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
}

// The listing as the program writes it, block by block; false if a block
// that is not the last one came back shorter than asked for.
bool ListInBlocks(const Image& image, std::int32_t startOffset, std::int32_t endOffset, std::size_t blockBytes,
                  WordTextTable* words, LoopInstructions instructions, std::string& listing) {
  TextBuffer block;
  std::int32_t cursor = startOffset;
  bool more = true;
  while (more) {
    block.clear();
    more = AppendListingBlock(image, cursor, endOffset, block, blockBytes, words, instructions);
    if (more && block.size() < blockBytes) return false;
    listing += block.view();
  }
  return true;
}

// Where the structured decoder puts the image's first byte.
constexpr std::uint32_t kBase = 0x00FC0000;

std::int32_t LineOffset(std::string_view line) {
  return static_cast<std::int32_t>(std::stoul(std::string(line.substr(line.size() - 8)), nullptr, 16));
}

// Every line of the listing decoded again as data at its offset: the same
// text, validity and advance, an operand for each operand text, and every
// program-counter address showing its low 16 bits in its text.
std::string CheckDecodedLines(const Image& image, const std::string& listing) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from < listing.size();) {
    const std::size_t end = listing.find('\n', from);
    lines.emplace_back(listing.data() + from, end - from);
    from = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::int32_t offset = LineOffset(line);
    const Instruction instruction = Decode(image, offset, kBase);
    const std::string_view shown = line.substr(1, line.find('\t', 1) - 1);
    if (instruction.text() != shown) return "Decode's text differs from the listing's at " + std::to_string(offset);
    if (instruction.valid == (line.find("; Invalid Opcode") != std::string_view::npos)) {
      return "Decode's validity differs from the listing's at " + std::to_string(offset);
    }
    if (i + 1 < lines.size() && LineOffset(lines[i + 1]) - offset != instruction.length) {
      return "Decode's length differs from the listing's advance at " + std::to_string(offset);
    }
    const std::size_t blank = shown.find(' ');
    std::size_t texts = 0;
    if (instruction.valid && blank != std::string_view::npos && blank + 1 < shown.size()) {
      int depth = 0;
      texts = 1;
      for (const char c : shown.substr(blank + 1)) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        texts += c == ',' && depth == 0 ? 1 : 0;
      }
    }
    if (texts != instruction.operands().size()) return "Decode's operand count differs at " + std::to_string(offset);
    for (const Operand& operand : instruction.operands()) {
      const bool pc = operand.kind == OperandKind::PcDisplacement || operand.kind == OperandKind::PcIndexed ||
                      operand.kind == OperandKind::BranchTarget;
      if (!pc) continue;
      char digits[5];
      const std::uint32_t low = (operand.address - kBase) & 0xFFFF;
      for (int k = 0; k < 4; ++k) digits[k] = "0123456789ABCDEF"[(low >> (12 - 4 * k)) & 0xF];
      digits[4] = '\0';
      if (shown.find(std::string("$") + digits) == std::string_view::npos) {
        return "Decode's target address differs from the text at " + std::to_string(offset);
      }
    }
  }
  return {};
}

}  // namespace

FuzzCase ReadFuzzCase(const std::uint8_t* data, std::size_t size) {
  std::uint8_t header[kFuzzHeaderBytes] = {};
  std::copy(data, data + std::min(size, kFuzzHeaderBytes), header);
  FuzzCase fuzzCase;
  if (size > kFuzzHeaderBytes) fuzzCase.image.assign(data + kFuzzHeaderBytes, data + size);

  const std::uint32_t range = static_cast<std::uint32_t>(fuzzCase.image.size()) + 11;
  const std::uint32_t start = BigEndianWord(header, 1);
  const std::uint32_t end = BigEndianWord(header, 5);
  fuzzCase.startOffset = (header[0] & 1) != 0 ? static_cast<std::int32_t>(start & 0x7FFFFFFF)
                                              : static_cast<std::int32_t>(start % range);
  fuzzCase.endOffset = (header[0] & 2) != 0 ? static_cast<std::int32_t>(end) : static_cast<std::int32_t>(end % range);
  fuzzCase.blockBytes = 1 + std::size_t{8} * (header[0] >> 2);
  return fuzzCase;
}

std::vector<std::uint8_t> MakeFuzzInput(const std::vector<std::uint8_t>& image, std::int32_t startOffset,
                                        std::int32_t endOffset) {
  std::vector<std::uint8_t> input = {3};
  PutBigEndianWord(input, static_cast<std::uint32_t>(startOffset));
  PutBigEndianWord(input, static_cast<std::uint32_t>(endOffset));
  input.insert(input.end(), image.begin(), image.end());
  return input;
}

std::string CheckFuzzCase(const FuzzCase& fuzzCase) {
  // The image in storage of its own exact size, so that the sanitizers report
  // any read outside it.
  const std::vector<std::uint8_t> alone = fuzzCase.image;
  const Image image(alone);
  const std::string listing = ListImage(image, fuzzCase.startOffset, fuzzCase.endOffset);
  std::string fault = CheckListing(image, fuzzCase.startOffset, fuzzCase.endOffset, listing);
  if (!fault.empty()) return fault;

  std::vector<std::uint8_t> surrounded(kSurroundBytes, kSurroundByte);
  surrounded.insert(surrounded.end(), alone.begin(), alone.end());
  surrounded.insert(surrounded.end(), kSurroundBytes, kSurroundByte);
  const Image inside = Image(surrounded).subspan(kSurroundBytes, alone.size());
  if (ListImage(inside, fuzzCase.startOffset, fuzzCase.endOffset) != listing) {
    return "the listing changes with the bytes around the image";
  }

  // Past its end the image reads as zeros: with real zeros there the listing
  // goes on from where it stopped, and what it had listed stays the same.
  std::vector<std::uint8_t> zeroFilled = alone;
  zeroFilled.insert(zeroFilled.end(), kSurroundBytes, 0);
  const std::string longer = ListImage(Image(zeroFilled), fuzzCase.startOffset, fuzzCase.endOffset);
  if (longer.compare(0, listing.size(), listing) != 0) {
    return "bytes past the end of the image do not read as zeros";
  }

  // In blocks, decoded and copied from the word texts, by the loop for the
  // processor's best instructions and by the one for any.
  struct Way {
    WordTextTable* words;
    LoopInstructions instructions;
    const char* name;
  };
  for (const Way way : {Way{nullptr, LoopInstructions::kBest, ""},
                        Way{&WordTexts(), LoopInstructions::kBest, " from the word texts"},
                        Way{&WordTexts(), LoopInstructions::kBaseline, " from the word texts, baseline loop"}}) {
    std::string inBlocks;
    if (!ListInBlocks(image, fuzzCase.startOffset, fuzzCase.endOffset, fuzzCase.blockBytes, way.words,
                      way.instructions, inBlocks)) {
      return "a block of the listing ended short of its size before the listing ended";
    }
    if (inBlocks != listing) {
      return "the listing written in blocks of " + std::to_string(fuzzCase.blockBytes) + " bytes" + way.name +
             " differs from the listing written at once";
    }
  }
  return CheckDecodedLines(image, listing);
}

}  // namespace varodine
