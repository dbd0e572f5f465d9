tess_bench(bench_projects_fixup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/projects_fixup_bench.cpp LIBS tess_model)
