# cmake --install BUILD --prefix P: a tree that works wherever it is moved. P/bin/qvx-ilk finds
# the host libraries and the module through run paths relative to itself (the module's loader
# looks in the same folder, qvx_EditorFindModule); the example configuration, its templates and
# its assets go to P/share/qvx-ilk/examples/editor. The build tree keeps its own layout: every
# binary in one folder, which the tests use.
set(qvx_install_libs quorvex_sys quorvex_util quorvex_comp quorvex_gui_interf quorvex_gui_stdilk)

if(NOT WIN32)
  file(RELATIVE_PATH lib_from_bin /${QVX_INSTALL_BIN_DIR} /${QVX_INSTALL_LIB_DIR})
  set_target_properties(qvx-ilk PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
  set_target_properties(${qvx_install_libs} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS qvx-ilk RUNTIME DESTINATION ${QVX_INSTALL_BIN_DIR})
# Nothing links against the libraries from outside, so their import libraries (Windows) stay out.
install(TARGETS ${qvx_install_libs}
  LIBRARY DESTINATION ${QVX_INSTALL_LIB_DIR}
  RUNTIME DESTINATION ${QVX_INSTALL_LIB_DIR}
  ARCHIVE DESTINATION lib COMPONENT qvx_import_libs EXCLUDE_FROM_ALL)
foreach(dll IN LISTS QVX_COMPILER_RUNTIME_DLLS)
  install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll} DESTINATION ${QVX_INSTALL_BIN_DIR})
endforeach()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/editor DESTINATION ${QVX_INSTALL_DATA_DIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/qvx-ilk)
# The README links to these.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION share/doc/qvx-ilk)
