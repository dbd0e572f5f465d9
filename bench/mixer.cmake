# The channel strips: 64 stereo tracks and the master chain with every stage
# on, each kernel alone, and sox running equalizer x3, compand and echo on the
# same frames (sox as a program, from scripts/deps.sh).
tess_bench(bench_mixer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixer_chain_bench.cpp LIBS tess_mixer)
# The mixer window's display step, full paint and control reports: only with
# the window libraries.
if(TESS_GUI)
  tess_bench(bench_mixer_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixer_window_bench.cpp LIBS tess_mixer_ui)
endif()
