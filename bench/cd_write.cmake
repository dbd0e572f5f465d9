tess_bench(bench_cd_write SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cd_write_bench.cpp LIBS tess_cd)
