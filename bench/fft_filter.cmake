# The FFT filter: ten minutes of stereo filtered offline beside sox's sinc
# low-pass, and the real-time refill of a play buffer at every resolution
# and real-time precision.
tess_bench(bench_fft_filter SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fft_filter_bench.cpp
  LIBS tess_spectral)
