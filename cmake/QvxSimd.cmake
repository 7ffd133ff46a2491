# SSE2 for the sources that classify bytes sixteen at a time (the snk text reader).
#
# Every x86-64 processor has SSE2, and the compilers enable it there. The 32-bit x86 build
# enables it for those sources alone, so the 32-bit DLL needs a processor with SSE2 (every one
# that runs a Windows of this century has it), and realigns the stack on entry to their
# functions: the 32-bit Windows ABI keeps the stack aligned to 4 bytes only, and the compiler
# spills SSE registers to 16-byte aligned slots. The x87 unit stays the floating-point unit
# (-mfpmath is left alone): the reader rounds decimals in integer arithmetic.
#
# QVX_SNK_SIMD=OFF builds the portable path alone, as on processors without SSE2.
#
# qvx_snk_simd_sources(TARGET SOURCES...); QVX_SNK_SIMD_BUILT tells (the tests) whether the
# build has the SSE2 path.
option(QVX_SNK_SIMD "Build the snk text reader's SSE2 path on x86" ON)

if(QVX_SNK_SIMD AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x86|i[3-6]86|X86)$")
  set(QVX_SNK_SIMD_BUILT ON)
else()
  set(QVX_SNK_SIMD_BUILT OFF)
endif()

function(qvx_snk_simd_sources target)
  if(NOT QVX_SNK_SIMD)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS QVX_SNK_NO_SSE2)
    return()
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86|X86)$")
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-msse2;-mstackrealign")
  endif()
endfunction()
