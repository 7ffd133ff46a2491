# Test programs: GoogleTest from the system, one ctest entry per program (a program's cases run
# in one process; `--gtest_filter` picks cases, see README).

find_package(GTest REQUIRED)

add_library(qvx_test_support STATIC
  ${CMAKE_SOURCE_DIR}/tests/support/qvx_test_alloc.cpp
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
endfunction()
