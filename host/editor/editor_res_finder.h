// qvx_CEditorResFinder: the editor's resources, looked up by name in an ordered list of
// resource folders; the first folder that holds a regular file of that name wins. The finder
// only reads.
//
// A resource name is a relative path with '/' or '\' between its steps. Refused, with an error
// report ("editor/editor_res_finder.bad_name") that names the resource: an empty name, an
// absolute one ("/...", "\...", "C:..."), one with a ".." step anywhere, and one holding a
// zero character.
//
// OpenRes first empties its outputs (foundPath, stream, isOverride). It then refuses forWrite
// ("editor/editor_res_finder.no_write") and bad names, and otherwise opens the resource from
// the first folder that holds it as a qvx_CUtilCachedFile, with foundPath the file's path and
// isOverride true when a later folder holds the name too. A resource that no folder holds is
// reported ("editor/editor_res_finder.not_found", naming the resource and the folders) only
// when reportMissing is true. A file that is found but cannot be read is reported by the file
// and leaves the stream null; the later folders are not tried. Every report is located by
// context when it is not empty, and goes to the handler given at construction (null: printed).
// HasRes answers whether OpenRes would find the resource, without opening or reporting.
//
//   qvx_CEditorResFinder finder(handler);
//   finder.AddFolder(projectFolder + "/res");
//   finder.AddFolder(qvx_EditorExeFolder() + "/res");
#pragma once

#include <string>
#include <vector>

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_msg_handler.h"

class qvx_CEditorResFinder : public qvx_CGuiInterfResFinder {
 public:
  explicit qvx_CEditorResFinder(qvx_CUtilMsgHandler *handler);
  ~qvx_CEditorResFinder() override;

  // Appends folder to the search order (relative folders are taken from the working folder).
  void AddFolder(const std::string &folder);

  int GetResFolderCnt() override;
  // The folder at index in the search order; empty out of range.
  qvx_CUtilStr GetResFolder(int index) override;
  bool HasRes(const qvx_CUtilStr &name) override;
  void OpenRes(const qvx_CUtilStr &context, const qvx_CUtilStr &name, bool reportMissing, bool forWrite,
               qvx_CUtilStr &foundPath, qvx_CUtilPtr<qvx_CUtilStream> &stream, bool &isOverride,
               int flags) override;

 private:
  // The index of the first folder from `from` on that holds name as a regular file, or -1.
  int FindFolder(const std::string &name, int from) const;
  std::string PathIn(int folder, const std::string &name) const;
  void Report(const char *ident, const char *text, const qvx_CUtilStr &context, const qvx_CUtilStr &name,
              const qvx_CUtilStr &detail) const;

  qvx_CUtilPtr<qvx_CUtilMsgHandler> m_handler;
  std::vector<qvx_CUtilStr> m_folders;
};
