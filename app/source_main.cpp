/*
 * The process entry point: RunVarodineSource does the run and supplies the exit code.
 */
#include "app/source_front_end.h"

int main(int argc, char** argv) { return varodine::RunVarodineSource(argc, argv); }
