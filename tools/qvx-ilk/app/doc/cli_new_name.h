// A new document made as `new` and the asset browser's New make it: the kind writes its template
// at a scratch name beside the file (qvx_CUtilScratchFile), which is read back and removed; a
// kind that names its documents then has the document named, after its file (lvl_harbour.level
// gets "lvl_harbour", the file's name without its last extension) or as the caller says, so
// that a new document never carries its template's name. Nothing is at the file's own path
// until the caller saves what this answers there, in one step (save/cli_save.h): no
// half-named document is ever seen at it.
//
// The document is then decided at its path as detection will decide it once it is saved there,
// before anything is: root (the session's root kind) detects rel while the thread's read cache
// serves the new document's bytes for it (quorvex_util/util_file_read_cache.h, Seed), so that a
// path that the kind's pattern does not take, or that an earlier kind claims, is refused rather
// than written and found out after.
//
// qvx_CliMakeNewDoc(handler, root, kind, rel, shown, name, force, made): rel is the file's path
// as the module is handed it, shown as reports name it; name, when not null, the name to give. In
// a text document only the name's string changes, or the missing field is inserted in place
// (editor/splice/editor_splice_name.h). Answers
//   Made           made holds what to save (and the name given, empty for a kind without names);
//                  with force, made.claim may be another kind's, or null;
//   NotRecognised  the kind recognised its template but would not recognise it under that name
//                  (a condition tests the name), and force is false: made.name says which name;
//   NotClaimed     at rel the document would be claimed by another kind (made.claim) or by none
//                  (null), and force is false;
//   Failed         the kind reported an error, wrote nothing, or what it wrote does not read
//                  back: reported to handler (the session's, which the module reports to too),
//                  located by shown.
// Memory that runs out throws std::bad_alloc; the scratch file is removed all the same.
#pragma once

#include <string>

#include "cli_msg_handler.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_stream.h"

enum class qvx_ECliNewDoc { Made, NotRecognised, NotClaimed, Failed };

struct qvx_CCliNewDoc {
  // The document as the kind wrote it; what is saved unless it was named.
  qvx_CUtilPtr<qvx_CUtilCachedFile> written;
  bool isNamed = false;
  std::string named;
  std::string name;
  // The kind that claims the document at its path: the kind itself, another one, or null.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> claim;

  // Writes what is to be saved.
  void WriteTo(qvx_CUtilStream &out) const;
  // The bytes to be saved, held by this.
  const char *GetBytes(int *size) const;
};

// The name a document at path gets: its file name without the last extension.
std::string qvx_CliNameOfFile(const std::string &path);

qvx_ECliNewDoc qvx_CliMakeNewDoc(qvx_CCliMsgHandler &handler, qvx_CGuiInterfIlk *root, qvx_CGuiInterfIlk *kind,
                                 const std::string &rel, const std::string &shown, const std::string *name, bool force,
                                 qvx_CCliNewDoc &made);
