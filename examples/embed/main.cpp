// Lists the code image named on the command line to standard output, then
// steps through it instruction by instruction to count them.
#include <varodine/varodine.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: embed_example IMAGE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(file), {}};
  if (!file || !varodine::WriteListing(image, 0, 0, std::cout)) return 1;

  int count = 0;
  for (std::int32_t cursor = 0; cursor < static_cast<std::int32_t>(image.size()); ++count) {
    varodine::DecodeInstruction(image, cursor);
  }
  std::cout << count << " instructions\n";
}
