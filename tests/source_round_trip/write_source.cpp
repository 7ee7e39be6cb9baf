// The round trip's writer: the source of an image through the library, and
// what the source holds, as numbers the test script reads.
//
//   varodine_write_source INPUT OUTPUT [--base N] [--entry N]... [--no-vectors] [--pointer-scan] [--linear] [--kept-forms FILE]
//
// With --kept-forms, FILE gets a line for each instruction of the map that
// the writer keeps as words: the rule's number, its bytes in hexadecimal and
// the instruction text that the writer would have given it otherwise, for
// the test to assemble.
//
// Prints one line of "name value" pairs: the lines of code, of data, the
// kept instructions (and each rule's count), the labels written and the
// labels of the map and its instructions that the image holds whole.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "varodine/code_map.h"
#include "source_writer/instruction_forms.h"
#include "source_writer/source_buffer.h"
#include "varodine/source.h"

namespace {

bool ReadNumber(const char* text, std::uint32_t& value) {
  char* end = nullptr;
  const unsigned long long number = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0' || number > 0xFFFFFFFFull) return false;
  value = static_cast<std::uint32_t>(number);
  return true;
}

// The kept instructions of the map's code, as instructions.
bool WriteKeptForms(const std::vector<std::uint8_t>& image, const varodine::CodeMap& map, const char* path) {
  std::ofstream out(path, std::ios::binary);
  varodine::source_internal::SourceBuffer text(&out, 0);
  varodine::source_internal::LabelLookup noLabels;
  for (const std::int32_t offset : map.instructions) {
    const varodine::Instruction instruction = varodine::Decode(image, offset, map.base);
    const int rule = varodine::source_internal::KeptForm(instruction);
    if (rule < 0 || instruction.length == 0) continue;
    text.Decimal(rule);
    text.Char('\t');
    for (std::int32_t at = 0; at < instruction.length; ++at) {
      text.HexDigits(instruction.bytes[static_cast<std::size_t>(at)], 2);
    }
    text.Char('\t');
    varodine::source_internal::AppendInstruction(text, instruction, noLabels);
    text.EndLine();
  }
  text.Flush();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT [--base N] [--entry N]... [--no-vectors] [--pointer-scan] [--linear]\n", argv[0]);
    return 2;
  }
  varodine::SourceOptions options;
  const char* keptForms = nullptr;
  options.inputName = argv[1];
  for (int k = 3; k < argc; ++k) {
    const std::string_view option = argv[k];
    std::uint32_t value = 0;
    if ((option == "--base" || option == "--entry") && k + 1 < argc && ReadNumber(argv[k + 1], value)) {
      if (option == "--base") {
        options.map.base = value;
      } else {
        options.map.entries.push_back(value);
      }
      ++k;
    } else if (option == "--pointer-scan") {
      options.map.pointerScan = true;
    } else if (option == "--no-vectors") {
      options.map.vectors = false;
    } else if (option == "--kept-forms" && k + 1 < argc) {
      keptForms = argv[++k];
    } else if (option == "--linear") {
      options.map.linear = true;
    } else {
      std::fprintf(stderr, "%s: unknown option or value: %s\n", argv[0], argv[k]);
      return 2;
    }
  }
  std::vector<std::uint8_t> image;
  std::FILE* input = std::fopen(argv[1], "rb");
  if (input == nullptr) {
    std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
    return 1;
  }
  std::uint8_t block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, input)) > 0;) image.insert(image.end(), block, block + got);
  const bool readFailed = std::ferror(input) != 0;
  std::fclose(input);
  if (readFailed) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary);
  const varodine::SourceResult result = varodine::WriteSource(image, options, output);
  if (result.status != varodine::SourceStatus::Ok) {
    std::fprintf(stderr, "%s: the source was not written (%s)\n", argv[0],
                 result.status == varodine::SourceStatus::MapRefused
                     ? std::string(varodine::MapStatusText(result.mapStatus)).c_str()
                     : "write failed");
    return 1;
  }
  const varodine::CodeMap map = varodine::MapCode(image, options.map);
  // The map's instructions that the image holds whole (one cut by the
  // image's end can only be bytes).
  std::size_t whole = 0;
  for (const std::int32_t offset : map.instructions) {
    const varodine::Instruction instruction = varodine::Decode(image, offset, map.base);
    if (instruction.length > 0 && instruction.bytesInImage == instruction.length) ++whole;
  }
  std::printf("code %lld data %lld kept %lld labels %lld map_labels %zu map_instructions %zu\n",
              static_cast<long long>(result.codeLines), static_cast<long long>(result.dataLines),
              static_cast<long long>(result.keptWords), static_cast<long long>(result.labels), map.labels.size(),
              whole);
  if (keptForms != nullptr && !WriteKeptForms(image, map, keptForms)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], keptForms);
    return 1;
  }
  for (int rule = 0; rule < varodine::kMaxKeptWordRules; ++rule) {
    if (result.keptByRule[static_cast<std::size_t>(rule)] == 0) continue;
    std::printf("kept_rule %d %lld %s\n", rule, static_cast<long long>(result.keptByRule[static_cast<std::size_t>(rule)]),
                std::string(varodine::KeptWordRuleText(rule)).c_str());
  }
  return 0;
}
