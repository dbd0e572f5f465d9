# Resampling, the phase vocoder and the splice stretcher over a minute in
# RAM, beside soxr and libsamplerate in memory and sox's tempo and stretch;
# soxr and libsamplerate are linked by this benchmark only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
tess_bench(bench_resample SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resample_bench.cpp
  LIBS tess_effects PkgConfig::SAMPLERATE PkgConfig::SOXR)
