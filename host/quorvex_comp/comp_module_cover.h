// The module boundary.
//
// A module exports one C function, Quorvex_Module_Entrance, with the C calling convention:
//   void Quorvex_Module_Entrance(int32_t *tagSize, int bufLen, char *buf, qvx_CCompModuleCover **cover)
// It stores the size of its build tag (with the terminator) through tagSize, copies at most bufLen
// bytes of the tag into buf, and stores its one module cover through cover; each pointer may be
// null, and a length of 0 or below copies nothing.
//
// qvx_CCompModuleCover: the module's static cover, not counted, alive from the first call of the
// entrance until the module is unloaded. It names the module and creates its suppliers.
#pragma once

#include <cstdint>

#include "quorvex_comp/comp_api.h"
#include "quorvex_comp/comp_suppl.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilMsgHandler;

#if defined(_WIN32)
#  define QVX_CDECL __cdecl
#else
#  define QVX_CDECL
#endif

class QVX_COMP_API qvx_CCompModuleCover {
 public:
  qvx_CCompModuleCover();
  virtual ~qvx_CCompModuleCover();
  virtual qvx_CUtilStr GetModuleName() = 0;
  virtual qvx_CUtilStr GetModuleVersion() = 0;
  // A new supplier for the module's components, or null. The arguments say who asks: the
  // handler for reports, the info that locates the request, and the host's component version.
  virtual qvx_CUtilPtr<qvx_CCompSuppl> CreateSuppl(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                    const qvx_CUtilStr &version) = 0;

  qvx_CCompModuleCover(const qvx_CCompModuleCover &) = delete;
  qvx_CCompModuleCover &operator=(const qvx_CCompModuleCover &) = delete;
};

typedef void(QVX_CDECL *qvx_TCompModuleEntrance)(std::int32_t *tagSize, int bufLen, char *buf,
                                                  qvx_CCompModuleCover **cover);

// The name under which every module exports its entrance.
#define QVX_COMP_MODULE_ENTRANCE_NAME "Quorvex_Module_Entrance"
