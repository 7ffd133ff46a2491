// QVX_GUI_INTERF_API marks what quorvex_gui_interf exports; everything else stays inside.
#pragma once

#if defined(_WIN32)
#  if defined(QVX_BUILDING_GUI_INTERF)
#    define QVX_GUI_INTERF_API __declspec(dllexport)
#  else
#    define QVX_GUI_INTERF_API __declspec(dllimport)
#  endif
#else
#  define QVX_GUI_INTERF_API __attribute__((visibility("default")))
#endif
