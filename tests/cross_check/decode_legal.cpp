// decode_legal IMAGE [STRIDE]: whether Decode calls each instruction legal,
// for the cross-check of legal against the classification of other decoders.
//
// With STRIDE, the instruction at every multiple of STRIDE bytes (the entries
// of an every-word image); without, every instruction from offset 0 on, each
// at the offset where the one before it ends. One line per instruction,
// fields separated by tabs:
//
//   offset  legal  length  text
//
// offset in hexadecimal (eight digits), legal 1 or 0, length in bytes, and
// the instruction's text.
#include <varodine/varodine.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

bool ParseStride(std::string_view text, std::int32_t& stride) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stride);
  return error == std::errc() && end == text.data() + text.size() && stride > 0;
}

void AppendLine(const varodine::Instruction& instruction, std::string& out) {
  char fields[32];
  const int length = std::snprintf(fields, sizeof fields, "%08X\t%d\t%d\t", static_cast<unsigned>(instruction.offset),
                                   instruction.legal ? 1 : 0, static_cast<int>(instruction.length));
  out.append(fields, static_cast<std::size_t>(length)).append(instruction.text()).append("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::int32_t stride = 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !ParseStride(argv[2], stride))) {
    std::fprintf(stderr, "usage: decode_legal IMAGE [STRIDE]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "decode_legal: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string out;
  for (std::int32_t offset = 0; static_cast<std::size_t>(offset) < image.size();) {
    const varodine::Instruction instruction = varodine::Decode(image, offset);
    AppendLine(instruction, out);
    if (instruction.length <= 0) break;
    const std::int32_t step = stride > 0 ? stride : instruction.length;
    if (offset > std::numeric_limits<std::int32_t>::max() - step) break;
    offset += step;
    if (out.size() >= (1u << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
