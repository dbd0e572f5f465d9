# Precompiled headers. Reading GoogleTest, Qt Widgets and the standard library
# is most of what a test's or a window's source costs the compiler, hundreds
# of times over in a build; each of the headers below is compiled once and
# reused by every target of its kind. A reusing target must be compiled with
# the same options as the header was (sanitizers, optimisation, position
# independence): clang refuses a header made otherwise, which shows at once as
# a build error. Made only with clang, which builds the tests: GCC 12 at -O2
# warns of bounds in the standard library's string copies where a header
# precompiled ahead of a source changes what it inlines, and the optimised
# build GCC makes is built once.
#
#   tess_core_lib_pch   the core libraries (no Qt)
#   tess_core_test_pch  tests without Qt (tess_test outside the ui folders)
#   tess_qt_test_pch    window tests (linking Qt6::Test)
#   tess_qt_lib_pch     window libraries linking Qt6::Widgets

set(TESS_PCH_STD <algorithm> <cmath> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <memory> <optional> <sstream> <string> <vector>)
set(TESS_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox>
  <QGridLayout> <QGroupBox> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QPainter>
  <QPushButton> <QRadioButton> <QScrollBar> <QTimer> <QVBoxLayout> <QWidget>)

# Each is made by an object library of one empty source, in the folder whose
# compile options its users share.
# tess_make_pch(<name> <source> HEADERS ... [LIBS ...] [OPTIONS ...]
#               [INCLUDES ...] [DEFINES ...])
# TESS_PCH=OFF compiles every source on its own: slower for one build, but a
# second checkout of the same sources (a worktree) then hits the compiler
# cache, which a precompiled header, holding its own folder's paths, forbids.
option(TESS_PCH "Precompiled headers (clang builds)" ON)

function(tess_make_pch name source)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT TESS_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;OPTIONS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} OBJECT ${source})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  # A header stamped with its build time makes every user of it a cache miss.
  target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
endfunction()

# tess_use_pch(<target> <pch>)
function(tess_use_pch target pch)
  if(TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()
