# The oscillograph's pictures: only with the window libraries.
if(TESS_GUI)
  tess_bench(bench_oscillograph SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/oscillograph_bench.cpp LIBS tess_engine_ui)
endif()
