// The assembler source through the C interface (<varodine/varodine_c.h>):
// WriteSource of <varodine/source.h> into a caller's buffer, as
// varodine_listing writes the listing. No exception leaves the function: the
// only one that the calls inside can throw is an allocation's failure.
#include <cstdint>
#include <ostream>
#include <string_view>

#include "bindings/c/c_buffers.h"
#include "bindings/c/map_options_c.h"
#include "varodine/code_map.h"
#include "varodine/source.h"
#include "varodine/varodine_c.h"

extern "C" {

int varodine_source(const uint8_t* image, size_t image_size, const varodine_map_options* options,
                    const char* input_name, char* buffer, size_t capacity, size_t* length) {
  if (length != nullptr) *length = 0;
  if (buffer == nullptr && capacity > 0) return VARODINE_ERROR_NULL;
  const int refused = varodine::c_interface::CheckMapArguments(image, image_size, options);
  if (refused != VARODINE_OK) return refused;
  // Room for the source's bytes, one byte being kept for the NUL.
  const std::size_t room = capacity > 0 ? capacity - 1 : 0;
  std::size_t written = 0;
  try {
    varodine::SourceOptions sourceOptions;
    const int read = varodine::c_interface::ToMapOptions(options, sourceOptions.map);
    if (read != VARODINE_OK) return read;
    if (input_name != nullptr) sourceOptions.inputName = input_name;
    varodine::c_interface::CallerBuffer target(buffer, room);
    std::ostream out(&target);
    const varodine::SourceResult result =
        varodine::WriteSource(varodine::Image(image, image_size), sourceOptions, out);
    if (result.status == varodine::SourceStatus::MapRefused) {
      if (result.mapStatus == varodine::MapStatus::HintsRefused) {
        varodine::c_interface::SetHintsError(options, result.hintsError.message);
      }
      return varodine::c_interface::MapStatusCode(result.mapStatus);
    }
    if (result.status != varodine::SourceStatus::Ok) return VARODINE_ERROR_MEMORY;
    written = target.Written();
  } catch (...) {
    return VARODINE_ERROR_MEMORY;
  }
  return varodine::c_interface::FinishText(buffer, capacity, written, length);
}

}  // extern "C"
