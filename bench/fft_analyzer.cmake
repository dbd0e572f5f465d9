# The FFT Analyzer: Analyze All of ten minutes of stereo beside a plain fftwf
# loop making the same block magnitudes from memory; and the dialog's plot,
# whole at n 32768 and a stroke's span, painted into its back buffer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
tess_bench(bench_fft_analyzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fft_analyzer_bench.cpp
  LIBS tess_spectral PkgConfig::BENCH_FFTW3F)
if(TESS_GUI)
  tess_bench(bench_fft_plot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fft_plot_bench.cpp LIBS tess_spectral_ui)
endif()
