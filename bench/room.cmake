# The convolution and the room simulation over a minute of 16-bit stereo in
# memory, beside sox's fir with the same one-second impulse.
tess_bench(bench_room_convolution SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/room_convolution_bench.cpp LIBS tess_effects)
