# Benchmark programs (Google Benchmark from the system), built with QVX_BUILD_BENCH (the `bench`
# preset). Each program compares the project's code with a peer in the same run and prints the
# ratio; bench/run.sh builds and runs them all.
#
# qvx_add_bench(NAME SOURCES... [LINK libs...])
find_package(benchmark REQUIRED)

function(qvx_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LINK} qvx_warnings)
endfunction()
