// qvx_CGuiInterfEnv: the environment that the editor hands to every ilk's Init. Owned by the
// host and observable: an ilk may hold an eye reference to it and learns when it goes away (a
// host notifies its observers at the start of its destructor, while it is still whole). Callers
// ask it anew at every use. GetMsgHandler may answer null, and so may GetResFinder.
//
// qvx_CGuiInterfResFinder: finds and opens the editor's resources by name. OpenRes leaves the
// stream null when the resource cannot be opened, having reported why when asked to.
#pragma once

#include "quorvex_comp/comp_suppl.h"
#include "quorvex_gui_interf/gui_interf_api.h"
#include "quorvex_util/util_eye.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilMsgHandler;
class qvx_CUtilStream;
class qvx_CGuiInterfResFinder;

class QVX_GUI_INTERF_API qvx_CGuiInterfEnv : public virtual qvx_CUtilEyeBase {
 public:
  qvx_CGuiInterfEnv();
  ~qvx_CGuiInterfEnv() override;
  virtual qvx_CUtilMsgHandler *GetMsgHandler() = 0;
  virtual qvx_CCompSuppl *GetCompSuppl() = 0;
  // The folder of the project that the editor has open; empty when there is none.
  virtual qvx_CUtilStr GetProjectFolder() = 0;
  virtual qvx_CGuiInterfResFinder *GetResFinder() = 0;
};

class QVX_GUI_INTERF_API qvx_CGuiInterfResFinder {
 public:
  qvx_CGuiInterfResFinder();
  virtual ~qvx_CGuiInterfResFinder();
  qvx_CGuiInterfResFinder(const qvx_CGuiInterfResFinder &) = delete;
  qvx_CGuiInterfResFinder &operator=(const qvx_CGuiInterfResFinder &) = delete;

  virtual int GetResFolderCnt() = 0;
  virtual qvx_CUtilStr GetResFolder(int index) = 0;
  // Whether a resource of that name exists, without opening it or reporting anything.
  virtual bool HasRes(const qvx_CUtilStr &name) = 0;
  // Opens resource name. context names who asks (for reports; may be empty); reportMissing asks
  // for a report when the resource cannot be opened; forWrite asks for a stream to write. On
  // success stream holds the open resource and foundPath its path; isOverride tells whether it
  // came from a folder that overrides another. flags are reserved and 0.
  virtual void OpenRes(const qvx_CUtilStr &context, const qvx_CUtilStr &name, bool reportMissing, bool forWrite,
                       qvx_CUtilStr &foundPath, qvx_CUtilPtr<qvx_CUtilStream> &stream, bool &isOverride,
                       int flags) = 0;
};
