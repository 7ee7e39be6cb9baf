// The Mega Drive cartridge's header.
#include "platform/mega_drive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace varodine::platform {

namespace {

// Carries the expected offset through the table, so a gap, an overlap or an empty field stops the
// build: the checksum at 0x18E with length 2 demands that the next field start at 0x190.
constexpr bool FieldsCoverTheHeader() {
  std::int32_t next = kHeaderStart;
  for (const HeaderField& field : kHeaderFields) {
    if (field.offset != next || field.length <= 0) return false;
    if ((field.kind == HeaderFieldKind::RomStart || field.kind == HeaderFieldKind::RomEnd ||
         field.kind == HeaderFieldKind::Long) &&
        field.length != 4) {
      return false;
    }
    next += field.length;
  }
  return next == kHeaderEnd;
}
static_assert(FieldsCoverTheHeader(), "the header's fields lie one after another from $100 to $200");

// PortNameAt's binary search relies on this order; equal addresses are rejected too.
constexpr bool PortsAscend() {
  for (std::size_t k = 1; k < kPortNames.size(); ++k) {
    if (kPortNames[k - 1].address >= kPortNames[k].address) return false;
  }
  return true;
}
static_assert(PortsAscend(), "the ports in ascending order of their addresses");

constexpr bool AreasAscend() {
  for (std::size_t k = 1; k < kMemoryAreas.size(); ++k) {
    // Ends are exclusive, so areas may touch, as the first two do at 0xA10000.
    if (kMemoryAreas[k - 1].end > kMemoryAreas[k].start) return false;
  }
  return true;
}
static_assert(AreasAscend(), "the memory areas in ascending order, apart");

}  // namespace

std::string_view PortNameAt(std::uint32_t address) {
  const auto* found = std::lower_bound(kPortNames.begin(), kPortNames.end(), address,
                                       [](const PortName& port, std::uint32_t value) { return port.address < value; });
  // The search yields the first port not below the address, so equality must still be checked:
  // 0xA10002 lands on IO_DATA_1 and gives an empty name.
  return found != kPortNames.end() && found->address == address ? found->name : std::string_view();
}

const MemoryArea* MemoryAreaAt(std::uint32_t address) {
  const std::uint32_t top = address >> 24;
  const std::uint32_t low = address & 0xFFFFFF;
  for (const MemoryArea& area : kMemoryAreas) {
    if (low < area.start || low >= area.end) continue;
    // The areas are disjoint, so the first match on the low 24 bits decides. 0xFFFF8000 reaches
    // work RAM, while 0xFFC00004 matches the video area and yields null.
    if (top == 0 || (top == 0xFF && area.kind == MemoryKind::WorkRam)) return &area;
    return nullptr;
  }
  return nullptr;
}

bool IsMegaDriveImage(Image image) {
  // Checked first so that the reads below stay inside the image.
  if (image.size() < static_cast<std::size_t>(kHeaderEnd)) return false;
  constexpr std::string_view kConsole = "SEGA";
  for (std::size_t k = 0; k < kConsole.size(); ++k) {
    if (image[static_cast<std::size_t>(kHeaderStart) + k] != static_cast<std::uint8_t>(kConsole[k])) return false;
  }
  return true;
}

std::uint16_t MegaDriveChecksum(Image image) {
  std::uint32_t sum = 0;
  for (std::size_t k = static_cast<std::size_t>(kHeaderEnd); k < image.size(); k += 2) {
    const std::uint32_t low = k + 1 < image.size() ? image[k + 1] : 0;
    sum += (std::uint32_t{image[k]} << 8) | low;
  }
  // Wrapping of the 32-bit sum cannot disturb the low 16 bits kept here.
  return static_cast<std::uint16_t>(sum);
}

}  // namespace varodine::platform
