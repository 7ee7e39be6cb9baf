#include "text/image.h"

std::int32_t ExtensionCount = 0;
