#pragma once

// The code map's options and statuses between the C interface and the C++
// one, shared by varodine_map_code and varodine_source (code_map_c.cpp).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "varodine/code_map.h"
#include "varodine/varodine_c.h"

namespace varodine::c_interface {

// The C++ options of the C ones (the defaults for NULL) into `made`, their
// hints read: VARODINE_OK, or VARODINE_ERROR_HINTS with the message written
// to the caller's hints_error.
int ToMapOptions(const varodine_map_options* options, MapOptions& made);
// Writes `message` into the caller's hints_error buffer, when there is one,
// cut short as snprintf does.
void SetHintsError(const varodine_map_options* options, std::string_view message);
// VARODINE_OK, or the error code of arguments that no map can be made of.
int CheckMapArguments(const std::uint8_t* image, std::size_t imageSize, const varodine_map_options* options);
// The C code of a map's status.
int MapStatusCode(MapStatus status);

}  // namespace varodine::c_interface
