# cpack -G DEB in a build folder: a Debian package of the installed tree (cmake/QvxInstall.cmake)
# under /usr. Its dependencies on the runtime packages (the C and C++ libraries) are read off the
# binaries by dpkg-shlibdeps; the host libraries travel inside the package.
set(QVX_PACKAGE_MAINTAINER "quorvex_gui_stdilk developers <qvx-ilk@example.invalid>"
    CACHE STRING "The Debian package's Maintainer field")

set(CPACK_PACKAGE_NAME qvx-ilk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "the 3D editor's standard ilk module, with qvx-ilk to run it from the shell")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The plug-in module that gives the 3D engine's editor its standard kinds of document, the "
    "stand-in of the editor's libraries that it loads through, and qvx-ilk, the command-line editor "
    "host: it classifies a tree of assets, lists the kinds, creates new documents, reads and sets "
    "their names and checks a configuration. An example configuration is under /usr/share/qvx-ilk.")
set(CPACK_PACKAGE_CONTACT ${QVX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QVX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
