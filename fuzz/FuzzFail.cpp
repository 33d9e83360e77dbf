/*
 * The reason goes to stderr before the abort, since abort need not flush buffered streams.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"

void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
