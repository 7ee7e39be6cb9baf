#pragma once

// A label's name written straight where it goes, for a writer that names
// many: CodeMap::LabelName is the same name as a value.

#include <cstddef>

#include "varodine/code_map.h"

namespace varodine {

// The name of `label` written at `out`, which has room for kMaxLabelLength
// characters (no NUL after it); its length.
std::size_t WriteLabelName(const CodeMap& map, const Label& label, char* out);

}  // namespace varodine
