# The noise reductions: ten minutes of stereo reduced offline by both beside
# sox's noisered, and the spectral one's real-time refill.
tess_bench(bench_noise_reduction SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/noise_reduction_bench.cpp
  LIBS tess_spectral)
