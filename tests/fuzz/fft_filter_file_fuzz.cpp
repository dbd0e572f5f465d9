// "fftfilt.tfi" with its ".tfix" twin, as the FFT filter's dialog reads it
// when it opens again (tests/fuzz/fuzz_fft_files.h).
#include "tests/fuzz/fuzz_fft_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_fft::Run(data, size, false); }
