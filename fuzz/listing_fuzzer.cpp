// libFuzzer entry: every input is an image with its start and end offsets,
// listed and checked by CheckFuzzCase; a broken rule aborts with its text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const varodine::FuzzCase fuzzCase = varodine::ReadFuzzCase(data, size);
  const std::string fault = varodine::CheckFuzzCase(fuzzCase);
  if (!fault.empty()) {
    std::fprintf(stderr, "listing rule broken (image of %zu bytes, start %d, end %d): %s\n", fuzzCase.image.size(),
                 static_cast<int>(fuzzCase.startOffset), static_cast<int>(fuzzCase.endOffset), fault.c_str());
    std::abort();
  }
  return 0;
}
