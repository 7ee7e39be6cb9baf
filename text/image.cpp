/*
 * Holds each thread's own count of consumed extension bytes, initially zero.
 */
#include "text/image.h"

namespace varodine {

constinit thread_local std::int32_t ExtensionCount = 0;

}  // namespace varodine
