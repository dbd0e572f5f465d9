# Amplitude modulation and the waveform generator over ten minutes of 16-bit
# stereo in memory, beside sox's tremolo and synth on the same data.
tess_bench(bench_modulation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/modulation_bench.cpp LIBS tess_effects)
