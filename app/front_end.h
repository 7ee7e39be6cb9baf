#pragma once

namespace varodine {

// One run of the program, from the banner to the wait for Enter; returns the
// exit code.
int RunVarodine(int argc, char** argv);

}  // namespace varodine
