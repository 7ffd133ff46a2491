// qvx_CEditorModule: loads a module the way the editor does (dlopen or LoadLibraryExW by
// absolute path), finds its one export, Quorvex_Module_Entrance, and calls it for the build tag
// and the module cover. Unload (also on destruction) closes the library: every ilk, supplier and
// registry entry made from the module must be released before, since their code lives in it.
//
//   qvx_CEditorModule module;
//   std::string error;
//   if (!module.Load(qvx_EditorExeFolder() + "/" + qvx_EditorModuleFileName("quorvex_gui_stdilk"), &error)) ...
//   module.GetCover()->GetModuleName();
#pragma once

#include <string>

#include "quorvex_comp/comp_module_cover.h"

class qvx_CEditorModule {
 public:
  qvx_CEditorModule();
  ~qvx_CEditorModule();
  qvx_CEditorModule(const qvx_CEditorModule &) = delete;
  qvx_CEditorModule &operator=(const qvx_CEditorModule &) = delete;

  // Loads the module at path (made absolute against the working folder when relative) and
  // calls its entrance. On failure answers false with the path and the system's reason in
  // *error, and nothing stays loaded. A path that names a folder, a FIFO or a device is refused
  // before the system's loader sees it.
  bool Load(const std::string &path, std::string *error);
  void Unload();

  bool IsLoaded() const { return m_handle != nullptr; }
  const std::string &GetPath() const { return m_path; }
  const std::string &GetBuildTag() const { return m_buildTag; }
  qvx_CCompModuleCover *GetCover() const { return m_cover; }
  qvx_TCompModuleEntrance GetEntrance() const { return m_entrance; }

 private:
  void *m_handle;
  qvx_TCompModuleEntrance m_entrance;
  qvx_CCompModuleCover *m_cover;
  std::string m_path;
  std::string m_buildTag;
};

// The folder of the running program, without a trailing separator.
std::string qvx_EditorExeFolder();

// The file name a module called name has on this platform: "libNAME.so" or "NAME.dll".
std::string qvx_EditorModuleFileName(const std::string &name);

// Where the module called name is: beside the program (a build tree, and Windows, where every
// DLL sits beside the program), else in the installed tree's library folder, which is
// QVX_EDITOR_INSTALLED_MODULE_DIR relative to the program's folder ("../lib/qvx-ilk"). Answers the
// first that exists, or the path beside the program when neither does, so that the load's
// error names the usual place.
std::string qvx_EditorFindModule(const std::string &name);

// path when it is absolute, else base joined with path.
std::string qvx_EditorAbsPath(const std::string &base, const std::string &path);
