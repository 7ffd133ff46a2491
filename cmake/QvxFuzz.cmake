# Fuzz targets. Each target is one source defining LLVMFuzzerTestOneInput and a seed corpus
# folder under fuzz/corpus/.
#   - With QVX_BUILD_FUZZ (the `fuzz` preset, clang): a libFuzzer program NAME.
#   - With QVX_BUILD_TESTS (the regular presets): a replay program NAME_replay that feeds every
#     corpus file to the same entry function, registered as a ctest entry, so the regular suite
#     catches regressions on every seed and every past finding.
#
# qvx_add_fuzz_target(NAME SOURCES... [LINK libs...] CORPUS folder [DEPENDS targets...])
function(qvx_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LINK;DEPENDS" ${ARGN})
  if(QVX_BUILD_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(target ${name})
  elseif(QVX_BUILD_TESTS)
    set(target ${name}_replay)
    add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${target} PRIVATE ${ARG_LINK} qvx_warnings)
    add_test(NAME ${target} COMMAND ${target} ${ARG_CORPUS})
    qvx_test_runs_target_program(${target})
  else()
    return()
  endif()
  target_compile_definitions(${target} PRIVATE QVX_FUZZ_CORPUS="${ARG_CORPUS}")
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
