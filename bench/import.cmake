# Cold import of wave files as fresh processes beside cp and sox.
tess_bench(bench_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/import_bench.cpp LIBS tess_model)
# The import as its own process, run by bench_import as a child.
add_executable(import_child ${CMAKE_CURRENT_SOURCE_DIR}/import_child.cpp)
target_link_libraries(import_child PRIVATE tess_model)
add_dependencies(bench_import import_child)
