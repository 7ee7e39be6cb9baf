#pragma once

// The Mega Drive cartridge's header: where an image is one, its fields and
// their names, and the checksum that the header holds.

#include <array>
#include <cstdint>
#include <string_view>

#include "varodine/instruction.h"

namespace varodine::platform {

// What a header field holds, as the source writes it.
enum class HeaderFieldKind : std::uint8_t {
  Text,      // characters (bytes where they are not printable)
  Checksum,  // the word that the sum of the words from $200 on should give
  RomStart,  // the address of the image's first byte
  RomEnd,    // the address of the image's last byte
  Long,      // a number
  Bytes,
};

struct HeaderField {
  std::int32_t offset;
  std::int32_t length;
  HeaderFieldKind kind;
  std::string_view name;
};

inline constexpr std::int32_t kHeaderStart = 0x100;
inline constexpr std::int32_t kHeaderEnd = 0x200;

// The header's fields in their order, from $100 to $200 without gaps.
inline constexpr std::array<HeaderField, 16> kHeaderFields = {{
    {0x100, 16, HeaderFieldKind::Text, "console name"},
    {0x110, 16, HeaderFieldKind::Text, "copyright and date"},
    {0x120, 48, HeaderFieldKind::Text, "domestic title"},
    {0x150, 48, HeaderFieldKind::Text, "overseas title"},
    {0x180, 14, HeaderFieldKind::Text, "serial number"},
    {0x18E, 2, HeaderFieldKind::Checksum, "checksum"},
    {0x190, 16, HeaderFieldKind::Text, "devices"},
    {0x1A0, 4, HeaderFieldKind::RomStart, "ROM start"},
    {0x1A4, 4, HeaderFieldKind::RomEnd, "ROM end"},
    {0x1A8, 4, HeaderFieldKind::Long, "RAM start"},
    {0x1AC, 4, HeaderFieldKind::Long, "RAM end"},
    {0x1B0, 12, HeaderFieldKind::Bytes, "save RAM"},
    {0x1BC, 12, HeaderFieldKind::Text, "modem"},
    {0x1C8, 40, HeaderFieldKind::Text, "notes"},
    {0x1F0, 3, HeaderFieldKind::Text, "regions"},
    {0x1F3, 13, HeaderFieldKind::Bytes, "reserved"},
}};

// The console's ports that code reads and writes by their address, with
// the names the source gives them, in ascending order.
struct PortName {
  std::uint32_t address;
  std::string_view name;
};
inline constexpr std::array<PortName, 14> kPortNames = {{
    {0x00A10001, "IO_VERSION"},
    {0x00A10003, "IO_DATA_1"},
    {0x00A10005, "IO_DATA_2"},
    {0x00A10007, "IO_DATA_3"},
    {0x00A10009, "IO_CONTROL_1"},
    {0x00A1000B, "IO_CONTROL_2"},
    {0x00A1000D, "IO_CONTROL_3"},
    {0x00A11100, "Z80_BUS_REQUEST"},
    {0x00A11200, "Z80_RESET"},
    {0x00A14000, "TMSS"},
    {0x00C00000, "VDP_DATA"},
    {0x00C00004, "VDP_CONTROL"},
    {0x00C00008, "VDP_HV_COUNTER"},
    {0x00C00011, "PSG"},
}};

// The name of the port at `address`, or "".
std::string_view PortNameAt(std::uint32_t address);

// The console's memory outside the cartridge, as its 68000 sees it (24
// address lines: a long's top byte is not decoded, and an absolute short
// from $8000 up, sign-extended to $FFFFxxxx, reaches work RAM).
enum class MemoryKind : std::uint8_t { None, Z80, Io, Video, WorkRam };
struct MemoryArea {
  std::uint32_t start;  // 24-bit addresses, the end past the last byte
  std::uint32_t end;
  MemoryKind kind;
  std::string_view prefix;  // of the names that the source gives its addresses
};
inline constexpr std::array<MemoryArea, 7> kMemoryAreas = {{
    {0xA00000, 0xA10000, MemoryKind::Z80, "z80_"},      // the Z80's RAM and its sound chip
    {0xA10000, 0xA10020, MemoryKind::Io, "io_"},        // version, controller data and control
    {0xA11100, 0xA11102, MemoryKind::Io, "io_"},        // the Z80's bus request
    {0xA11200, 0xA11202, MemoryKind::Io, "io_"},        // the Z80's reset
    {0xA14000, 0xA14004, MemoryKind::Io, "io_"},        // TMSS
    {0xC00000, 0xC00020, MemoryKind::Video, "vdp_"},    // the video chip's data, control and HV counter ports, the PSG
    {0xE00000, 0x1000000, MemoryKind::WorkRam, "ram_"}, // 64 KiB of work RAM, mirrored from $E00000
}};

// The area that a 32-bit address reaches, or None: only addresses whose top
// byte is $00 (or $FF, for work RAM) are taken as the console's.
const MemoryArea* MemoryAreaAt(std::uint32_t address);

// Whether the image is a Mega Drive cartridge: "SEGA" at $100, the header
// whole inside the image.
bool IsMegaDriveImage(Image image);

// The 16-bit sum of the big-endian words from $200 to the image's end (a
// last odd byte as the high byte of a word), as the console's boot code
// checks it; 0 for an image no longer than $200.
std::uint16_t MegaDriveChecksum(Image image);

}  // namespace varodine::platform
