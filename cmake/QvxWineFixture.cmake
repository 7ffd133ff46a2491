# The wine fixture of the test run, in the build's own prefix:
#   cmake -DACTION=start -DWINESERVER=... -DWINEBOOT=... -DPREFIX=... -P QvxWineFixture.cmake
#   cmake -DACTION=stop  -DWINESERVER=... -DPREFIX=... -P QvxWineFixture.cmake
# start makes the prefix (the first time) and leaves a persistent wineserver running, so that
# no test program pays for either; stop ends the server and every process in the prefix.
#
# The server and the services that wineboot starts outlive this script: their output goes to a
# log file, never to a pipe of ctest's, which would otherwise wait for them to end.
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEARCH} win32)
set(ENV{WINEDEBUG} -all,err+module)
set(ENV{WINEDLLOVERRIDES} mscoree,mshtml=)
set(log ${PREFIX}.log)

function(run what)
  execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE rc)
  file(READ ${log} text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${text}")
  endif()
  if(text)
    message(STATUS "${what}:\n${text}")
  endif()
endfunction()

# Ends the prefix's server, if one runs (an interrupted run's, or one that a program started
# without the fixture), and waits until it has gone.
function(stop)
  execute_process(COMMAND ${WINESERVER} -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${WINESERVER} -w INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
endfunction()

if(ACTION STREQUAL "start")
  file(MAKE_DIRECTORY ${PREFIX})
  stop()
  run("wineserver -p" ${WINESERVER} -p)
  run("wineboot -i" ${WINEBOOT} -i)
  message(STATUS "wine prefix ready: ${PREFIX}")
elseif(ACTION STREQUAL "stop")
  stop()
else()
  message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
