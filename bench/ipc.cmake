# Messages between programs: a parameter message to a peer process and its
# answer.
tess_bench(bench_ipc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ipc_bench.cpp LIBS tess_platform_ipc)
