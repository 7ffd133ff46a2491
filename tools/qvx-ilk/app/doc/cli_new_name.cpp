/*
 * Has a kind create its document in a scratch file, names it where the kind keeps a name in its
 * tree, and checks which kind the root finds for it at the path asked for. The bytes go from the
 * scratch file into made.written and, once named, into made.named; GetBytes picks between them for
 * both the output and the claim check. Steps are judged by whether the handler's error count rose,
 * so each must report to that same handler.
 */
#include "doc/cli_new_name.h"

#include "cli_context.h"
#include "editor/splice/editor_splice_name.h"
#include "quorvex_util/util_file_read_cache.h"
#include "quorvex_util/util_file_tmp.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_work.h"

namespace {

void Report(qvx_CUtilMsgHandler &handler, const char *ident, const char *text, const std::string &where,
            const std::string &fill) {
  qvx_CliReportTo(&handler, qvx_UtilMsgSevError, ident, text, where, fill);
}

int Errors(const qvx_CCliMsgHandler &handler) { return handler.GetCnt(qvx_UtilMsgSevError); }

// The document that the kind wrote at scratch, named; false when a step reported an error.
qvx_ECliNewDoc Name(qvx_CCliMsgHandler &handler, qvx_CGuiInterfIlk *kind, const std::string &shown,
                    const std::string &name, bool force, qvx_CCliNewDoc &made) {
  // The count is a running total, so errors reported before this call do not fail it; only a
  // change counts.
  const int errorsBefore = Errors(handler);
  int size = 0;
  const char *bytes = made.written->GetMemContent(&size);
  int format = -1;
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc =
      qvx_CUtilSnkWork::ReadMem(&handler, qvx_CliStrOf(shown), bytes, size, false, &format);
  // A tree may come back although errors were reported; it is refused too, since writing it back
  // could lose what was not read.
  if (!doc || Errors(handler) != errorsBefore) {
    Report(handler, "tools/qvx-ilk/cli_new_name.not_read",
           "The kind's new document does not read back, so it cannot be named \"[1]\"; nothing was written.", shown,
           name);
    return qvx_ECliNewDoc::Failed;
  }
  made.name = name;
  const bool isText = format == qvx_UtilSnkFormatText;
  const qvx_CEditorSnkText text(bytes, static_cast<std::size_t>(size));
  // The edit is planned while the tree still has its old name, so this must stay before
  // SetChunkName; IsPlaced is then asked with the renamed tree.
  qvx_CEditorNameSplice splice(kind, doc.Get());
  if (isText && !splice.Plan(&handler, qvx_CliStrOf(shown), text, name)) return qvx_ECliNewDoc::Failed;
  // Recognition is compared before and after naming, so a document that was not recognised to
  // begin with is not refused on the name's account.
  const bool wasRecognised = !kind->DetectByChunk(doc.Get()).IsNull();
  kind->SetChunkName(doc.Get(), qvx_CliStrOf(name));
  if (Errors(handler) != errorsBefore) return qvx_ECliNewDoc::Failed;
  if (wasRecognised && kind->DetectByChunk(doc.Get()).IsNull() && !force) return qvx_ECliNewDoc::NotRecognised;

  // From here GetBytes answers named, which is still empty until one of the two ways below fills
  // it; made is fit for use only when the outcome is Made.
  made.isNamed = true;
  // A new document has no comments of its own to keep, but its template's layout is the
  // configuration's: kept where the name can be placed in it.
  if (isText && splice.IsPlaced(doc.Get()) && text.Apply({splice.GetEdit()}, made.named)) return qvx_ECliNewDoc::Made;
  // A document that is not text, or whose name could not be placed, is written whole from its tree
  // in the format it was read in.
  const qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(&handler, qvx_CliStrOf(shown)));
  if (!qvx_CUtilSnkWork::WriteStream(&handler, qvx_CliStrOf(shown), mem.Get(), false, format, doc.Get()))
    return qvx_ECliNewDoc::Failed;
  made.named.assign(mem->GetData() ? mem->GetData() : "", static_cast<std::size_t>(mem->GetSize()));
  return qvx_ECliNewDoc::Made;
}

}  // namespace

void qvx_CCliNewDoc::WriteTo(qvx_CUtilStream &out) const {
  int size = 0;
  const char *bytes = GetBytes(&size);
  if (size > 0) out.Write(bytes, size);
}

const char *qvx_CCliNewDoc::GetBytes(int *size) const {
  if (isNamed) {
    *size = static_cast<int>(named.size());
    return named.data();
  }
  *size = 0;
  return written->GetMemContent(size);
}

// Takes the last path part and cuts its last extension: "conf/a.b.ilk" gives "a.b", and
// "dir.x/readme" gives "readme". A dot in first place is no extension, so ".ilk" stays whole.
std::string qvx_CliNameOfFile(const std::string &path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

namespace {

// The document made and named, as the kind makes it.
qvx_ECliNewDoc Make(qvx_CCliMsgHandler &handler, qvx_CGuiInterfIlk *kind, const std::string &rel,
                    const std::string &shown, const std::string *name, bool force, qvx_CCliNewDoc &made) {
  const std::string desc = qvx_CliStdOf(kind->GetDesc());
  const int errorsBefore = Errors(handler);
  const qvx_CUtilScratchFile scratch(qvx_CliStrOf(rel));
  {
    // The kind's reports about its file name the file the user asked for.
    const qvx_CCliPathAlias alias(&handler, qvx_CliStdOf(scratch.GetPath()), shown);
    kind->CreateNewFile(scratch.GetPath());
    if (Errors(handler) != errorsBefore) return qvx_ECliNewDoc::Failed;
    // A kind can fail without reporting an error, so the file itself is looked for as well.
    if (!qvx_UtilFileIdentAt(scratch.GetPath()).known) {
      Report(handler, "tools/qvx-ilk/cli_new_name.not_written",
             "Kind \"[1]\" wrote no file here, and said nothing about why.", shown, desc);
      return qvx_ECliNewDoc::Failed;
    }
    made.written = new qvx_CUtilCachedFile(&handler, qvx_CUtilStr(), qvx_CUtilStr(), scratch.GetPath(),
                                           qvx_UtilFileRead | qvx_UtilFileMustExist, -1);
    // The content is fetched while scratch and the alias are still in scope, so a failed read is
    // found here and its reports name the user's file.
    int size = 0;
    if (made.written->IsFailed() || !made.written->GetMemContent(&size)) {
      made.written = nullptr;
      return qvx_ECliNewDoc::Failed;
    }
  }
  // Without a name in its tree the document stays as the kind wrote it, and a name passed in is
  // not used.
  if (!kind->HasChunkName()) return qvx_ECliNewDoc::Made;
  return Name(handler, kind, shown, name ? *name : qvx_CliNameOfFile(rel), force, made);
}

// The kind that root finds at rel for the document made: detected as detect decides a file,
// silently, with made's bytes served as the file's.
qvx_CUtilPtr<qvx_CGuiInterfIlk> ClaimAt(qvx_CGuiInterfIlk *root, const std::string &rel, const qvx_CCliNewDoc &made) {
  int size = 0;
  const char *bytes = made.GetBytes(&size);
  qvx_CUtilFileReadCache cache;
  // Seeding must come before DetectByPath, which can then decide on these bytes with no such file
  // at rel yet.
  cache.Seed(qvx_CliStrOf(rel), bytes, size);
  const qvx_CUtilSilentMsgEval quiet(nullptr);
  return root->DetectByPath(qvx_CliStrOf(rel));
}

}  // namespace

qvx_ECliNewDoc qvx_CliMakeNewDoc(qvx_CCliMsgHandler &handler, qvx_CGuiInterfIlk *root, qvx_CGuiInterfIlk *kind,
                                 const std::string &rel, const std::string &shown, const std::string *name, bool force,
                                 qvx_CCliNewDoc &made) {
  const qvx_ECliNewDoc outcome = Make(handler, kind, rel, shown, name, force, made);
  if (outcome != qvx_ECliNewDoc::Made) return outcome;
  made.claim = ClaimAt(root, rel, made);
  // The claim is compared by object, so kind must come from the same root. It is kept in made even
  // when another kind, or none, was found; force accepts either.
  return made.claim.Get() == kind || force ? qvx_ECliNewDoc::Made : qvx_ECliNewDoc::NotClaimed;
}
