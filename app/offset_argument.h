#pragma once

#include <cstdint>

namespace varodine {

// Converts a decimal offset argument: leading white space, an optional sign,
// then digits up to the first non-digit; no digits gives 0. Values beyond the
// signed 32-bit range saturate to its nearest bound.
std::int32_t ConvertOffset(const char* text);

}  // namespace varodine
