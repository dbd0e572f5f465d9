tess_bench(bench_pools SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pools_bench.cpp LIBS tess_model)
