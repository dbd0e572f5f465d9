# The plug-in host: 10 minutes of stereo through mda's Limiter beside
# lv2apply on the same length, the host's own work per buffer, and 64
# chained tracks. The tests' LV2 bundle is built here too when the tests are
# not.
if(NOT TARGET tess_test_plugins)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/plugins/lv2 ${CMAKE_BINARY_DIR}/bench/lv2)
endif()
tess_bench(bench_plugins SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugins_bench.cpp LIBS tess_plugins)
add_dependencies(bench_plugins tess_test_plugins tess_lv2_probe)
target_compile_definitions(bench_plugins PRIVATE
  TESS_TEST_LV2_PATH="$<TARGET_FILE_DIR:tess_test_plugins>/.."
  TESS_LV2_PROBE="$<TARGET_FILE:tess_lv2_probe>")
