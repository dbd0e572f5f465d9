# The sample store: pointer reads on RAM and HD tracks beside memcpy and
# read(), and the overview of a one-hour stereo file.
tess_bench(bench_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store_bench.cpp LIBS tess_model)
