# The sample store: pointer reads on RAM and HD tracks beside memcpy and
# read(), and the overview of a one-hour stereo file.
tess_bench(bench_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store_bench.cpp LIBS tess_model)
# The store at the sizes users work with: a large page cache, random moves
# over a long track, and import, export and open of 10-minute to 3-hour wave
# files beside cp, sox and dd.
tess_bench(bench_store_scale SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store_scale_bench.cpp LIBS tess_model)
