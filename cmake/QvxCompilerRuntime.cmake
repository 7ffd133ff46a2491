# The compiler's shared runtime DLLs, which a toolchain file names in QVX_COMPILER_RUNTIME_DLLS,
# are copied beside the binaries (Windows finds a program's DLLs in its own folder). Every host
# library depends on the copy, so every program that links one finds them when it runs.
if(NOT QVX_COMPILER_RUNTIME_DLLS)
  return()
endif()

set(sources "")
set(copies "")
foreach(dll IN LISTS QVX_COMPILER_RUNTIME_DLLS)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
  endif()
  get_filename_component(path ${path} REALPATH)
  list(APPEND sources ${path})
  list(APPEND copies ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll})
endforeach()
add_custom_command(OUTPUT ${copies}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS ${sources}
  COMMENT "Copying the compiler runtime beside the binaries")
add_custom_target(qvx_compiler_runtime ALL DEPENDS ${copies})
