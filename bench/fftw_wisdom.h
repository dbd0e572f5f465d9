#pragma once
// FFTW's own wisdom, as a program of its own keeps it for its next runs: every
// power-of-two real transform up to `largest`, both ways, measured without a
// time limit, written to `file`. True when it was written.
#include <fftw3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

inline bool SaveFFTWOwnWisdom(const std::string& file, int32_t largest) {
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  for (int32_t n = 2; n <= largest; n *= 2) {
    float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    auto* c = reinterpret_cast<fftwf_complex*>(s);
    fftwf_destroy_plan(fftwf_plan_dft_r2c_1d(n, s, c, FFTW_MEASURE));
    fftwf_destroy_plan(fftwf_plan_dft_c2r_1d(n, c, s, FFTW_MEASURE));
    fftwf_free(s);
  }
  return fftwf_export_wisdom_to_filename(file.c_str()) != 0;
}

}  // namespace bench
