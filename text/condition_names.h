#pragma once

#include <array>
#include <string_view>

namespace varodine {

// Indexed by the condition field, word bits 11-8 (first byte bits 3-0).
inline constexpr std::array<std::string_view, 16> ConditionNames = {
    "t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
    "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le",
};

}  // namespace varodine
