# Normalize (peak and scaling), Fade In/Out and Switch Channels over ten
# minutes of 16-bit stereo in RAM, beside sox's gain -n, fade and remix 2 1
# on the same data as a wave file.
tess_bench(bench_normalize_fade SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/normalize_fade_bench.cpp LIBS tess_effects)
