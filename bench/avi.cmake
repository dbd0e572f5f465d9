tess_bench(bench_avi SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/avi_bench.cpp LIBS tess_model)
