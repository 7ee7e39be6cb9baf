#pragma once

#include <string_view>

#include "text/text_buffer.h"

namespace varodine {

// A text buffer with room for a line, holding `start`: what a helper appends
// to when it is called in the middle of an instruction's text.
inline TextBuffer TextWith(std::string_view start) {
  TextBuffer text;
  text.ReserveLine();
  text += start;
  return text;
}

}  // namespace varodine
