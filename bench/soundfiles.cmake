tess_bench(bench_soundfiles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/soundfiles_bench.cpp LIBS tess_model)
