# The real FFT beside FFTW's own plans at every length, and the equalizer's
# magnitude FFT beside the radix-2 transform it replaced. FFTW is linked here
# too, as the peer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
tess_bench(bench_fft_kernel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fft_kernel_bench.cpp
  LIBS tess_effects tess_spectral_fft PkgConfig::BENCH_FFTW3F)
# The same two, each timed in a process of its own (run by hand, not by
# scripts/bench.sh: it is no Google Benchmark program).
add_executable(fft_processes ${CMAKE_CURRENT_SOURCE_DIR}/fft_processes.cpp)
target_link_libraries(fft_processes PRIVATE tess_spectral_fft PkgConfig::BENCH_FFTW3F benchmark::benchmark)
