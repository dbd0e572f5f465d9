# The mixer's files and automation: Track Bouncing's road over a ten-minute
# eight-track VIP beside sox mixing the same files (sox as a program, from
# scripts/deps.sh), the automation's work per output buffer, and a 999-track
# setup file saved and loaded.
tess_bench(bench_mixer_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixer_files_bench.cpp LIBS tess_vip_play tess_mixer)
