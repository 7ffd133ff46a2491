# qvx_header_libs: the header-only libraries that programs use: CLI11, nlohmann-json and Boost
# (Beast and Asio, for qvx-ilk's server), and RapidJSON, which only the benchmarks use. Link it
# to reach them.
#
# On Linux they are the system's packages. A cross compiler must not search the build machine's
# /usr/include, whose glibc headers would break its build, so it gets a folder in the build tree
# that holds links to exactly these libraries and nothing else.
add_library(qvx_header_libs INTERFACE)

if(CMAKE_CROSSCOMPILING)
  set(QVX_HEADER_LIBS_SOURCE_DIR /usr/include CACHE PATH "Where the header-only libraries' folders are (CLI, nlohmann, rapidjson, boost)")
  set(dir ${CMAKE_BINARY_DIR}/header_libs)
  file(MAKE_DIRECTORY ${dir})
  # Boost's headers are the same for every platform; only Asio's Winsock libraries differ.
  foreach(lib CLI nlohmann rapidjson boost)
    if(NOT IS_DIRECTORY ${QVX_HEADER_LIBS_SOURCE_DIR}/${lib})
      message(FATAL_ERROR "${QVX_HEADER_LIBS_SOURCE_DIR}/${lib} is missing (Debian: libcli11-dev, nlohmann-json3-dev, rapidjson-dev, libboost-dev)")
    endif()
    file(CREATE_LINK ${QVX_HEADER_LIBS_SOURCE_DIR}/${lib} ${dir}/${lib} SYMBOLIC)
  endforeach()
  target_include_directories(qvx_header_libs SYSTEM INTERFACE ${dir})
else()
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(Boost 1.74 REQUIRED)
  # RapidJSON's headers sit in /usr/include, which the compiler searches anyway.
  target_link_libraries(qvx_header_libs INTERFACE CLI11::CLI11 nlohmann_json::nlohmann_json Boost::headers)
endif()
