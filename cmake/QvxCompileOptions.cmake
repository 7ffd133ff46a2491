# Compiler settings shared by every target of the tree.

add_library(qvx_warnings INTERFACE)
target_compile_options(qvx_warnings INTERFACE -Wall -Wextra)
if(QVX_WERROR)
  target_compile_options(qvx_warnings INTERFACE -Werror)
endif()

if(QVX_ASSERTS)
  add_compile_definitions(QVX_ASSERTS=1)
endif()

if(QVX_BUILD_FUZZ)
  # Coverage for libFuzzer in every library; the fuzz programs add the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QVX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QVX_SANITIZE_THREAD)
  # The sanitizer does not model fences (-Wtsan): the one fence, in the list of temporary files
  # that a signal handler reads (util_file_tmp.cpp), is met by no thread of the tests it runs.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

# Include roots: host/ for the host libraries ("quorvex_util/util_str.h"), and for the module and
# the ground-floor templates ("gui/stdilk/...", "util/cont/util_array.h") a folder of the build
# that links to gui/ and util/ alone, so that no library of the host reaches tools/ (or anything
# else at the tree's top) by an include.
set(QVX_HOST_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/host)
set(QVX_TOP_INCLUDE_DIR ${CMAKE_BINARY_DIR}/top_include)
foreach(dir gui util)
  file(MAKE_DIRECTORY ${QVX_TOP_INCLUDE_DIR})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${QVX_TOP_INCLUDE_DIR}/${dir} SYMBOLIC)
endforeach()

# qvx_add_host_library(NAME API_DEFINE SOURCES... [LINK libs...])
# A host stand-in library: a shared library whose exports are named by its API macro.
function(qvx_add_host_library name api_define)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_compile_definitions(${name} PRIVATE ${api_define})
  target_include_directories(${name} PUBLIC ${QVX_HOST_INCLUDE_DIR} ${QVX_TOP_INCLUDE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE qvx_warnings)
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
  if(TARGET qvx_compiler_runtime)
    add_dependencies(${name} qvx_compiler_runtime)
  endif()
endfunction()
