tess_bench(bench_cd SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cd_toc_bench.cpp LIBS tess_cd)
