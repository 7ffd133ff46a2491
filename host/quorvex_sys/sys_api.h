// QVX_SYS_API marks what quorvex_sys exports; everything else stays inside the library.
#pragma once

#if defined(_WIN32)
#  if defined(QVX_BUILDING_SYS)
#    define QVX_SYS_API __declspec(dllexport)
#  else
#    define QVX_SYS_API __declspec(dllimport)
#  endif
#else
#  define QVX_SYS_API __attribute__((visibility("default")))
#endif
