# Drawing of project windows: only with the window libraries (TESS_GUI).
if(TARGET tess_view_draw)
  tess_bench(bench_view SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/view_draw_bench.cpp LIBS tess_view_draw)
endif()
