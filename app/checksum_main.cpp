/*
 * Runs the checksum tool on the process's own standard streams.
 */
#include <iostream>

#include "app/checksum_front_end.h"

int main(int argc, char** argv) { return varodine::RunVarodineChecksum(argc, argv, std::cout, std::cerr); }
