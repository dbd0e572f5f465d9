// A ".fff" setup with its twin, as the Advanced Settings' Load Setup reads
// it (tests/fuzz/fuzz_fft_files.h).
#include "tests/fuzz/fuzz_fft_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_fft::Run(data, size, true); }
