# The project file: save and load of a large VIP (64 tracks, 10,000 objects),
# with the mixer installed (it makes the automation points a VIP brings).
tess_bench(bench_projfiles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/projfiles_bench.cpp LIBS tess_mixer)
# A cold VIP load as its own process, run by bench_projfiles as a child.
add_executable(vipload_child ${CMAKE_CURRENT_SOURCE_DIR}/vip_load_child.cpp)
target_link_libraries(vipload_child PRIVATE tess_mixer)
add_dependencies(bench_projfiles vipload_child)
