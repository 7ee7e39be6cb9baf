// The bytes that no path reached, cut where code refers into them.
#include <cstdint>

#include "code_map/data_kinds.h"
#include "code_map/map_builder.h"
#include "varodine/code_map.h"

namespace varodine::code_map_internal {

void ClassifyData(MapBuilder& builder, std::int32_t start, std::int32_t end) {
  CodeMap& map = *builder.map;
  std::int32_t offset = start;
  while (offset < end) {
    Region region;
    region.start = offset;
    region.kind = RegionKind::Data;
    const std::int32_t from = (builder.marks[static_cast<std::size_t>(offset)] & (kMarkRead | kMarkTable)) != 0
                                  ? FirstReferenceTo(builder, offset)
                                  : -1;
    region.evidence = from >= 0 ? Evidence{EvidenceKind::Reference, from, 0} : Evidence{};
    std::int32_t next = offset + 1;
    while (next < end && (builder.marks[static_cast<std::size_t>(next)] & (kMarkRead | kMarkTable)) == 0) ++next;
    region.end = next;
    map.regions.push_back(region);
    offset = next;
  }
}

}  // namespace varodine::code_map_internal
