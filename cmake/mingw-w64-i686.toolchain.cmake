# Cross build for 32-bit Windows with Debian's mingw-w64 i686 compilers; programs run under wine.
#   cmake --preset win32     (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.toolchain.cmake)
#
# The posix thread-model compilers: GoogleTest needs std::mutex, which the win32 model lacks.
# C++ exceptions cross every DLL boundary here (host messages through the module to the editor),
# and with DWARF-2 unwinding that needs one unwinder for the whole process: every program and
# DLL links libgcc and libstdc++ as DLLs (libgcc_s_dw2-1.dll, libstdc++-6.dll), which the build
# puts beside the binaries. A statically linked runtime gives each DLL its own unwinder, and an
# exception that leaves a DLL then ends the process in std::terminate.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QVX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QVX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QVX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QVX_MINGW_TRIPLE}-windres)

# Libraries and headers of the target only; programs (wine, objdump) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QVX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The shared compiler runtime (libstdc++ is taken as a DLL by default; libgcc is not).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-shared-libgcc")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-shared-libgcc")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-shared-libgcc")

# Programs run through wine in the build's own prefix, with wine's debug output off except
# module load errors (a missing DLL is then named instead of a bare exit code 53), and without
# the .NET and HTML engines, which a fresh prefix would otherwise offer to install.
find_program(QVX_WINE wine REQUIRED)
set(QVX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${QVX_WINEPREFIX} WINEARCH=win32 WINEDEBUG=-all,err+module
    WINEDLLOVERRIDES=mscoree,mshtml= ${QVX_WINE})

# The one shared compiler runtime, copied beside the binaries (cmake/QvxCompilerRuntime.cmake).
set(QVX_COMPILER_RUNTIME_DLLS libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
