# tess_in_ui_folder(<out>): whether the folder being configured is a ui/
# folder or lies inside one (view/ui/draw/ as view/ui/ does).
function(tess_in_ui_folder out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "(^|/)ui(/|$)")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# tess_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per folder; its folder's parent (the project root) is the
# include root, so headers are included as "model/base/prim.h". Sources are
# named one by one, never globbed; the layer check reports a source file of a
# library's folder that no target compiles.
function(tess_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  tess_in_ui_folder(window_library)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder STREQUAL "widgets")
    set(window_library ON)
  endif()
  # The core libraries, which the fuzz harnesses link, carry the fuzzer's
  # coverage; the window libraries, which no harness links, do not.
  if(TESS_FUZZ_COVERAGE AND NOT window_library)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # A library over a system package takes that package's compile options
  # (-pthread among them), which the shared header was not made with.
  set(over_package OFF)
  foreach(lib ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
    if(lib MATCHES "^PkgConfig::")
      set(over_package ON)
    endif()
  endforeach()
  if(NOT over_package AND NOT window_library)
    tess_use_pch(${name} tess_core_lib_pch)
  endif()
  if(ARG_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
    if("Qt6::Widgets" IN_LIST ARG_PUBLIC_LIBS)
      tess_use_pch(${name} tess_qt_lib_pch)
    endif()
  endif()
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
endfunction()

# tess_hot_loops(<target>): a library whose signal loops (transforms, filter
# banks, the phase vocoder, the effects' kernels) carry the program's
# processing time is compiled at -O3 in the optimised builds. GCC at -O2
# vectorises only a loop that needs neither a remainder loop nor a run-time
# overlap check, which almost no loop over a frame or a buffer is: at -O2
# such loops run scalar, two to three times slower. scripts/run.sh and
# scripts/bench.sh take the same build type, so the program and the
# benchmarks get the same code. Debug builds (the tests) are left as they are.
function(tess_hot_loops target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O3>)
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
  # The window tests share Qt's precompiled header, the others GoogleTest's;
  # a ui folder's test that links no Qt Test (Qt Gui alone, or no Qt) has
  # options of its own and reads its headers.
  tess_in_ui_folder(window_test)
  if("Qt6::Test" IN_LIST ARG_LIBS)
    tess_use_pch(${name} tess_qt_test_pch)
    # A modal window nobody answers fails its test (tests/support/modal_guard.h).
    target_link_libraries(${name} PRIVATE tess_modal_guard)
  elseif(NOT window_test)
    tess_use_pch(${name} tess_core_test_pch)
  endif()
  # Window tests carry the label "ui": scripts/test.sh --quick leaves them out.
  set(label core)
  if(window_test)
    set(label ui)
  endif()
  tess_register_test(${name} ${label})
endfunction()

# tess_register_test(<target> <label>): CTest runs each GoogleTest suite of the
# binary in a process of its own. A process of a sanitized test binary takes
# most of a second to start (relocations, the sanitizers' own set-up, the
# static initialisers of every library), which one process per test paid some
# 1700 times over; a suite's tests share a process and still run alone in the
# shuffled runs of scripts/test.sh. Each suite writes its tests' times for
# scripts/test_budget.py.
function(tess_register_test name label)
  # Not position independent: the loader then has no relative relocations to
  # apply to the binary at each start.
  target_link_options(${name} PRIVATE -no-pie)
  # Each test process in a home of its own (tests/support/test_home.cpp).
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:tess_test_home>)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites_file}
            -D NAME=${name} -D LABEL=${label} -D XML_DIR=${CMAKE_BINARY_DIR}/test-times
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake
    BYPRODUCTS ${suites_file} VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites_file}]==])
"
    "  include([==[${suites_file}]==])
"
    "else()
"
    "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
"
    "endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
