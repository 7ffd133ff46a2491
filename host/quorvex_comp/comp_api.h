// QVX_COMP_API marks what quorvex_comp exports; everything else stays inside the library.
#pragma once

#if defined(_WIN32)
#  if defined(QVX_BUILDING_COMP)
#    define QVX_COMP_API __declspec(dllexport)
#  else
#    define QVX_COMP_API __declspec(dllimport)
#  endif
#else
#  define QVX_COMP_API __attribute__((visibility("default")))
#endif
