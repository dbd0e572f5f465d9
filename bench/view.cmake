# Drawing of project windows: only with the window libraries.
if(TESS_GUI)
  tess_bench(bench_view SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/view_draw_bench.cpp LIBS tess_view_draw)
endif()
if(TESS_GUI)
  tess_bench(bench_vip_views SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vip_views_bench.cpp LIBS tess_view_draw)
endif()
