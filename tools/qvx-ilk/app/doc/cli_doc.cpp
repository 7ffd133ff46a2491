#include "doc/cli_doc.h"

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_work.h"
#include "save/cli_save.h"

const char *qvx_CCliDoc::GetBytes(int *size) const {
  if (!file) {
    *size = 0;
    return nullptr;
  }
  return file->GetMemContent(size);
}

void qvx_CCliDoc::DropBytes() {
  if (file) file->Close();
  file = nullptr;
}

namespace {

// Hands what was heard on to the caller's handler, in order, and keeps the first error's text.
void PassOn(const qvx_CEditorMsgHandler &heard, qvx_CUtilMsgHandler *handler, qvx_CCliDoc &doc) {
  for (const qvx_CEditorMsgHandler::Record &record : heard.GetRecords()) {
    if (record.severity >= qvx_UtilMsgSevError && doc.error.empty())
      doc.error = qvx_CliStdOf(record.msg.FormatReport(record.severity));
    qvx_CUtilMsgHandler::ReportTo(handler, record.severity, record.msg);
  }
}

}  // namespace

bool qvx_CliReadDoc(qvx_CUtilMsgHandler *handler, const std::string &path, qvx_CCliDoc &doc, bool forSave) {
  const qvx_CUtilStr source = qvx_CliStrOf(path);
  const int flags = qvx_UtilFileRead | qvx_UtilFileMustExist | (forSave ? qvx_UtilFileLock : 0);
  // Heard here first, so that whether the reading reported an error is told whatever the
  // caller's handler keeps or counts.
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> heard(new qvx_CEditorMsgHandler(nullptr));
  doc.file = new qvx_CUtilCachedFile(heard.Get(), qvx_CUtilStr(), qvx_CUtilStr(), source, flags, -1);
  int size = 0;
  const char *data = doc.file->GetMemContent(&size);
  if (doc.file->IsFailed() || !data) {
    doc.file = nullptr;
    PassOn(*heard, handler, doc);
    return false;
  }
  doc.ident = doc.file->GetIdent();
  doc.lock = doc.file->GetLock();

  // The tree is read from the file's own bytes, in place.
  try {
    doc.chunk = qvx_CUtilSnkWork::ReadMem(heard.Get(), source, data, size, false, &doc.format);
  } catch (...) {
    // What was reported before the failure is not lost with it.
    PassOn(*heard, handler, doc);
    throw;
  }
  PassOn(*heard, handler, doc);
  if (doc.chunk && doc.error.empty()) return true;
  doc.chunk = nullptr;
  doc.DropBytes();
  doc.lock = nullptr;
  return false;
}

qvx_CUtilSaveRules qvx_CliRulesOf(const qvx_CCliDoc &doc) {
  qvx_CUtilSaveRules rules;
  rules.expected = doc.ident;
  rules.lock = doc.lock;
  return rules;
}

bool qvx_CliWriteDoc(qvx_CCliContext &ctx, const std::string &path, const qvx_CUtilSaveRules &rules,
                     qvx_CUtilSnkChunk *chunk, int format, const std::string &info) {
  return qvx_CliSave(ctx, path, rules, [&](qvx_CUtilStream &out) {
           qvx_CUtilSnkWork::WriteStream(ctx.handler, qvx_CliStrOf(info), &out, false, format, chunk);
         }) == qvx_ECliSaved::Saved;
}
