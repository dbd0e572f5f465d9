# The equalizer's three-band cascade and the dynamics over ten minutes of
# 16-bit stereo in RAM, beside sox's equalizer x3 and compand.
tess_bench(bench_eq_dynamics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/eq_dynamics_bench.cpp LIBS tess_effects)
