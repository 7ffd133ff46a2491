# cmake -DSOURCE_DIR=... -P QvxLayering.cmake: fails when a source of the module, the host or
# qvx-ilk reaches past its library's include roots with a relative include ("../x.h"), the one way
# around them; the roots themselves keep every other include of the wrong layer from building.
# It also fails when a source of the host includes a JSON header.
file(GLOB_RECURSE sources ${SOURCE_DIR}/gui/*.cpp ${SOURCE_DIR}/gui/*.h ${SOURCE_DIR}/host/*.cpp ${SOURCE_DIR}/host/*.h
     ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/util/*.h)
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][.][.]?/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
    string(APPEND faults "${rel}: ${line}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that leave their library's include roots:\n${faults}")
endif()

# The host speaks no JSON (the server makes it, serve/serve_views.h). The cross build's include
# roots refuse a JSON header there, but on Linux the system's headers are searched anyway.
file(GLOB_RECURSE sources ${SOURCE_DIR}/host/*.cpp ${SOURCE_DIR}/host/*.h)
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]nlohmann/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
    string(APPEND faults "${rel}: ${line}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "The host includes JSON headers:\n${faults}")
endif()
