#include "text/image.h"

constinit thread_local std::int32_t ExtensionCount = 0;
