# Fast Reverb, Simple Filter's low-pass and DSP 7 over a minute of 16-bit
# stereo in RAM, beside sox's reverb and lowpass -1 on the same length.
tess_bench(bench_reverb_filter SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reverb_filter_bench.cpp LIBS tess_effects)
