# The project file: save and load of a large VIP (64 tracks, 10,000 objects),
# with the mixer installed (it makes the automation points a VIP brings).
tess_bench(bench_projfiles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/projfiles_bench.cpp LIBS tess_mixer)
