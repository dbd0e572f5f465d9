# Run at build time, after a test binary is linked: lists its GoogleTest
# suites and writes one CTest test per suite (the suite's tests in one
# process), each writing its tests' own times to XML_DIR for
# scripts/test_budget.py.
#   -D EXE=... -D OUT=... -D NAME=... -D LABEL=... -D XML_DIR=... -D WORKDIR=...
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        ASAN_OPTIONS=detect_leaks=0 "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends in '.', perhaps followed
  # by "  # TypeParam = ..."; test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "_" file_suite "${suite}")
    string(APPEND script
      "add_test([==[${NAME}:${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==]"
      " [==[--gtest_output=xml:${XML_DIR}/${NAME}.${file_suite}.xml]==])\n"
      "set_tests_properties([==[${NAME}:${suite}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${WORKDIR}]==]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS ${LABEL})\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE} lists no test suites:\n${listing}")
endif()
file(WRITE "${OUT}" "${script}")
