#pragma once

// What the bytes that no path reached are: text, fill, pointers or plain data.

#include <cstdint>

#include "code_map/map_builder.h"

namespace varodine::code_map_internal {

// The regions of the unreached bytes from `start` to `end`, appended to the map.
void ClassifyData(MapBuilder& builder, std::int32_t start, std::int32_t end);
// The instruction (or table entry) that refers to `offset`, the first by its
// own offset; -1 when none does. The map's references are sorted by then.
std::int32_t FirstReferenceTo(const MapBuilder& builder, std::int32_t offset);

}  // namespace varodine::code_map_internal
