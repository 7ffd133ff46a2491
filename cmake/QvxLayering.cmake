# cmake -DSOURCE_DIR=... -P QvxLayering.cmake: fails when a source reaches what its layer may not
# use. The include roots keep every include of another layer's headers from building; this
# catches what they cannot: a relative include ("../x.h") stepping around them, and the
# header-only libraries, which on Linux sit in the system's headers that every compile searches
# (the cross build's include roots refuse them there too).
set(faults "")

# Adds to faults each include in the sources under globs that matches regex.
function(qvx_forbid what regex)
  set(sources "")
  foreach(glob IN LISTS ARGN)
    file(GLOB_RECURSE found ${SOURCE_DIR}/${glob})
    list(APPEND sources ${found})
  endforeach()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${regex}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
      string(APPEND faults "${rel}: ${line} (${what})\n")
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

qvx_forbid("leaves its library's include roots" "[.][.]?/" gui/*.cpp gui/*.h host/*.cpp host/*.h tools/*.cpp tools/*.h
           util/*.h)
# The host speaks no JSON (the server makes it, serve/serve_views.h); the editor's work has no
# output format and no command line.
qvx_forbid("JSON in the host" "nlohmann/" host/*.cpp host/*.h)
qvx_forbid("an output format or the server in app/" "(nlohmann|boost|CLI)/" tools/qvx-ilk/app/*.cpp
           tools/qvx-ilk/app/*.h)
qvx_forbid("the server in cli/" "boost/" tools/qvx-ilk/cli/*.cpp tools/qvx-ilk/cli/*.h)
if(faults)
  message(FATAL_ERROR "Includes that break the layering:\n${faults}")
endif()
