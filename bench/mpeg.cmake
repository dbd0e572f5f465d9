tess_bench(bench_mpeg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mpeg_bench.cpp LIBS tess_model)
