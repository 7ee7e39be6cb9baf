#pragma once

#include <ostream>

namespace varodine {

// One run of varodine-checksum, from the arguments (the program's name first)
// to the checksum written or checked; its reports go to `out`, its refusals
// to `err`. Returns the exit code. It never waits for input.
int RunVarodineChecksum(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace varodine
