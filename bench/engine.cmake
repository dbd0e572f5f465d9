# The engine's kernels: mixing, panning, varispeed. The varispeed figures are
# measured beside libsamplerate's SRC_LINEAR on the same input; libsamplerate
# is linked by this benchmark only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
tess_bench(bench_engine_kernels SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_kernels_bench.cpp
  LIBS tess_engine PkgConfig::SAMPLERATE)
