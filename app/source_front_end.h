#pragma once

namespace varodine {

// One run of varodine-source, from the arguments to the source written;
// returns the exit code. It never waits for input.
int RunVarodineSource(int argc, char** argv);

}  // namespace varodine
