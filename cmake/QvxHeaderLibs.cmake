# The header-only libraries that programs use, one target each, so that a library reaches only
# those it links: qvx_lib_cli11 (the command line's options), qvx_lib_json (nlohmann-json),
# qvx_lib_beast (Boost's Beast and Asio, for qvx-ilk's server) and qvx_lib_rapidjson, which only
# the benchmarks use.
#
# On Linux they are the system's packages. A cross compiler must not search the build machine's
# /usr/include, whose glibc headers would break its build, so it gets a folder in the build tree
# that holds links to exactly these libraries and nothing else.
foreach(lib cli11 json beast rapidjson)
  add_library(qvx_lib_${lib} INTERFACE)
endforeach()

if(CMAKE_CROSSCOMPILING)
  set(QVX_HEADER_LIBS_SOURCE_DIR /usr/include CACHE PATH "Where the header-only libraries' folders are (CLI, nlohmann, rapidjson, boost)")
  set(dir ${CMAKE_BINARY_DIR}/header_libs)
  file(MAKE_DIRECTORY ${dir})
  # Boost's headers are the same for every platform; only Asio's Winsock libraries differ.
  foreach(lib CLI nlohmann rapidjson boost)
    if(NOT IS_DIRECTORY ${QVX_HEADER_LIBS_SOURCE_DIR}/${lib})
      message(FATAL_ERROR "${QVX_HEADER_LIBS_SOURCE_DIR}/${lib} is missing (Debian: libcli11-dev, nlohmann-json3-dev, rapidjson-dev, libboost-dev)")
    endif()
  endforeach()
  # One folder per library, each holding the link to that library alone.
  foreach(pair cli11:CLI json:nlohmann beast:boost rapidjson:rapidjson)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 target)
    list(GET pair 1 lib)
    file(MAKE_DIRECTORY ${dir}/${target})
    file(CREATE_LINK ${QVX_HEADER_LIBS_SOURCE_DIR}/${lib} ${dir}/${target}/${lib} SYMBOLIC)
    target_include_directories(qvx_lib_${target} SYSTEM INTERFACE ${dir}/${target})
  endforeach()
else()
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(Boost 1.74 REQUIRED)
  # RapidJSON's headers sit in /usr/include, which the compiler searches anyway.
  target_link_libraries(qvx_lib_cli11 INTERFACE CLI11::CLI11)
  target_link_libraries(qvx_lib_json INTERFACE nlohmann_json::nlohmann_json)
  target_link_libraries(qvx_lib_beast INTERFACE Boost::headers)
endif()
