# The VIP renderer: one buffer of 32 stereo tracks in both precisions.
tess_bench(bench_vip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vip_render_bench.cpp LIBS tess_vip_play)
