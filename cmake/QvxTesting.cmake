# Test programs: GoogleTest, one ctest entry per program (a program's cases run in one process;
# `--gtest_filter` picks cases, see docs/building.md).
#
# Cross-built for Windows (the `win32` preset), GoogleTest is built from Debian's sources, since
# no prebuilt one exists for the target, and ctest runs every test program through wine
# (CMAKE_CROSSCOMPILING_EMULATOR, set by the toolchain file). A test that runs a built program
# some other way (a cmake -P script that starts it) prefixes the command with
# ${CMAKE_CROSSCOMPILING_EMULATOR}, empty on Linux, and calls qvx_test_runs_target_program.

if(CMAKE_CROSSCOMPILING)
  set(QVX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build (Debian: googletest)")
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${QVX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

# Every wine start costs seconds, the first one in a new prefix many more: one fixture makes the
# build's prefix and keeps its wineserver running for the whole test run, and stops it at the end.
if(CMAKE_CROSSCOMPILING AND WIN32)
  find_program(QVX_WINESERVER wineserver REQUIRED)
  find_program(QVX_WINEBOOT wineboot REQUIRED)
  set(fixture -DWINESERVER=${QVX_WINESERVER} -DWINEBOOT=${QVX_WINEBOOT} -DPREFIX=${QVX_WINEPREFIX}
              -P ${CMAKE_SOURCE_DIR}/cmake/QvxWineFixture.cmake)
  add_test(NAME qvx_wine_start COMMAND ${CMAKE_COMMAND} -DACTION=start ${fixture})
  add_test(NAME qvx_wine_stop COMMAND ${CMAKE_COMMAND} -DACTION=stop ${fixture})
  set_tests_properties(qvx_wine_start PROPERTIES FIXTURES_SETUP qvx_wine)
  set_tests_properties(qvx_wine_stop PROPERTIES FIXTURES_CLEANUP qvx_wine)
  set_property(GLOBAL PROPERTY QVX_TEST_FIXTURE qvx_wine)
endif()

# qvx_test_runs_target_program(TEST)
# Marks a test, defined in the calling folder, that runs a program built for the target; under
# wine it then starts after the prefix is ready and while the wineserver runs.
function(qvx_test_runs_target_program test)
  get_property(fixture GLOBAL PROPERTY QVX_TEST_FIXTURE)
  if(fixture)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${fixture})
  endif()
endfunction()

add_library(qvx_test_support STATIC
  ${CMAKE_SOURCE_DIR}/tests/support/qvx_test_alloc.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/qvx_test_editor.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/qvx_test_files.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/qvx_test_main.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/qvx_test_module.cpp)
target_include_directories(qvx_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(qvx_test_support PRIVATE QVX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
target_link_libraries(qvx_test_support PUBLIC GTest::gtest quorvex_editor PRIVATE qvx_warnings)

# qvx_add_test(NAME SOURCES... [LINK libs...] [DEPENDS targets...])
# DEPENDS names targets the program needs at run time (the module it loads, for instance).
function(qvx_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qvx_test_support ${ARG_LINK} qvx_warnings)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  qvx_test_runs_target_program(${name})
endfunction()
