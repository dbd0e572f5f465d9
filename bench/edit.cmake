# The destructive sample commands on a one-hour HD project beside sox doing
# the same edit of the same wave file.
tess_bench(bench_sample_ops SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sample_ops_bench.cpp LIBS tess_edit)
