// decode_targets IMAGE BASE: the listing of an image as Decode sees it, with
// every address that an instruction names, for the cross-check of targets.
//
// One line per instruction, from offset 0 on, each at the offset where the
// one before it ends, fields separated by tabs:
//
//   offset  length  mnemonic  flow  target  operands  text
//
// offset in hexadecimal (eight digits), length in bytes, the mnemonic without
// its size, the flow (none, jump, branch, call, return, trap), the target as
// eight hexadecimal digits or "-", then the operands that hold an address in
// the text's order as kind:address, joined by blanks ("-" where none does),
// and last the instruction's text. BASE is the address of the first byte,
// decimal or hexadecimal with 0x.
#include <varodine/varodine.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// By the value of varodine::Flow.
constexpr std::array<std::string_view, 6> kFlowNames = {"none", "jump", "branch", "call", "return", "trap"};

std::string_view FlowName(varodine::Flow flow) {
  const auto index = static_cast<std::size_t>(flow);
  return index < kFlowNames.size() ? kFlowNames[index] : "?";
}

struct AddressKind {
  varodine::OperandKind kind;
  std::string_view name;
};

constexpr std::array<AddressKind, 5> kAddressKinds = {{
    {varodine::OperandKind::AbsoluteShort, "absolute_short"},
    {varodine::OperandKind::AbsoluteLong, "absolute_long"},
    {varodine::OperandKind::PcDisplacement, "pc_displacement"},
    {varodine::OperandKind::PcIndexed, "pc_indexed"},
    {varodine::OperandKind::BranchTarget, "branch_target"},
}};

// The name of an operand kind that holds an address, or empty.
std::string_view AddressKindName(varodine::OperandKind kind) {
  for (const AddressKind& each : kAddressKinds) {
    if (each.kind == kind) return each.name;
  }
  return {};
}

bool ParseBase(std::string_view text, std::uint32_t& base) {
  int radix = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    radix = 16;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), base, radix);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

void Append(std::string& out, const char* format, std::uint32_t value) {
  char field[16];
  const int length = std::snprintf(field, sizeof field, format, static_cast<unsigned>(value));
  out.append(field, static_cast<std::size_t>(length));
}

void AppendLine(const varodine::Instruction& instruction, std::string& out) {
  Append(out, "%08X\t", static_cast<std::uint32_t>(instruction.offset));
  Append(out, "%u\t", static_cast<std::uint32_t>(instruction.length));
  out.append(instruction.mnemonic()).append("\t").append(FlowName(instruction.flow)).append("\t");
  if (instruction.target) {
    Append(out, "%08X\t", *instruction.target);
  } else {
    out.append("-\t");
  }
  bool any = false;
  for (const varodine::Operand& operand : instruction.operands()) {
    const std::string_view name = AddressKindName(operand.kind);
    if (name.empty()) continue;
    if (any) out.append(" ");
    out.append(name).append(":");
    Append(out, "%08X", operand.address);
    any = true;
  }
  if (!any) out.append("-");
  out.append("\t").append(instruction.text()).append("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t base = 0;
  if (argc != 3 || !ParseBase(argv[2], base)) {
    std::fprintf(stderr, "usage: decode_targets IMAGE BASE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "decode_targets: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string out;
  for (std::int32_t offset = 0; static_cast<std::size_t>(offset) < image.size();) {
    const varodine::Instruction instruction = varodine::Decode(image, offset, base);
    AppendLine(instruction, out);
    if (instruction.length <= 0) break;
    offset += instruction.length;
    if (out.size() >= (1u << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
