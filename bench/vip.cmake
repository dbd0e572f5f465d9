# The VIP renderer: one buffer of 32 stereo tracks in both precisions.
tess_bench(bench_vip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vip_render_bench.cpp LIBS tess_vip_play)
# A ten-minute eight-track VIP of HD wave files rendered into a WAVE file,
# beside sox mixing the same files (sox as a program, from scripts/deps.sh).
tess_bench(bench_vip_wave SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vip_wave_bench.cpp LIBS tess_vip_play)
