#include "decoder/line_handlers.h"

// Not decoded yet: these words list as invalid words.
int DecodeArithmeticLogic(const Image& image, std::int32_t& cursor, std::string& text) { return DecodeInvalidLine(image, cursor, text); }
