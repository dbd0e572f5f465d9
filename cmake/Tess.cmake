# tess_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per folder; its folder's parent (the project root) is the
# include root, so headers are included as "model/base/prim.h". Sources are
# named one by one, never globbed; the layer check reports a source file of a
# library's folder that no target compiles.
function(tess_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  endif()
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
endfunction()

# tess_test(<name> [BELOW_MODEL] SOURCES ... LIBS ...): a GoogleTest binary
# registered with CTest. It links the core fixture (tess_test_support, which
# brings the model) unless BELOW_MODEL: a test of a library below the model
# links only what LIBS names (tess_platform_test_support for scripted services).
function(tess_test name)
  cmake_parse_arguments(ARG "BELOW_MODEL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(NOT ARG_BELOW_MODEL)
    list(APPEND ARG_LIBS tess_test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # Window tests carry the label "ui": scripts/test.sh --quick leaves them out.
  set(label core)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/ui$")
    set(label ui)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${label})
endfunction()
