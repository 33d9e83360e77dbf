#pragma once
// The one entry point every fuzz target defines. libFuzzer calls it with each input; the replay
// driver (ReplayMain.cpp) calls it with every file of the stored corpora, so they run as plain tests.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A broken promise found by a target: print it and abort, so both libFuzzer and the replay see a crash.
[[noreturn]] void FuzzFail(const char* what);
