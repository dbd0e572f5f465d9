# Declipping of a ten-minute stereo HD project beside sox changing the volume
# of the same wave file (no peer declips).
tess_bench(bench_declip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/declip_bench.cpp LIBS tess_spectral)
