// QVX_UTIL_API marks what quorvex_util exports; everything else stays inside the library.
#pragma once

#if defined(_WIN32)
#  if defined(QVX_BUILDING_UTIL)
#    define QVX_UTIL_API __declspec(dllexport)
#  else
#    define QVX_UTIL_API __declspec(dllimport)
#  endif
#else
#  define QVX_UTIL_API __attribute__((visibility("default")))
#endif
