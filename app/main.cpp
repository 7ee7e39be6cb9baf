/*
 * Program entry: passes the command line to RunVarodine and returns its exit code.
 */
#include "app/front_end.h"

int main(int argc, char** argv) { return varodine::RunVarodine(argc, argv); }
