// A noise reduction's setup file as its dialog's Load Setup reads it
// (tests/fuzz/fuzz_nr_files.h).
#include "tests/fuzz/fuzz_nr_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_nr::Run(data, size, fuzz_nr::Kind::DenoiseEff);
}
