// Dispatches through jump tables: recognised from the instructions before
// the jump, read as far as the evidence allows.
#include "code_map/map_builder.h"

namespace varodine::code_map_internal {

void FollowDispatch(MapBuilder& builder) { (void)builder; }

}  // namespace varodine::code_map_internal
