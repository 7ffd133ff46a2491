#include "doc/cli_doc.h"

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

bool qvx_CliReadDoc(qvx_CCliContext &ctx, const std::string &path, qvx_CCliDoc &doc, bool forSave) {
  const qvx_CUtilStr source = qvx_CliStrOf(path);
  const int flags = qvx_UtilFileRead | qvx_UtilFileMustExist | (forSave ? qvx_UtilFileLock : 0);
  doc.file = new qvx_CUtilCachedFile(ctx.handler, qvx_CUtilStr(), qvx_CUtilStr(), source, flags, -1);
  int size = 0;
  const char *data = doc.file->GetMemContent(&size);
  if (doc.file->IsFailed() || !data) {
    doc.file = nullptr;
    return false;
  }
  doc.ident = doc.file->GetIdent();
  doc.lock = doc.file->GetLock();

  // The tree is read from the file's own bytes, in place.
  const int errorsBefore = qvx_CliErrorCnt(ctx);
  doc.chunk = qvx_CUtilSnkWork::ReadMem(ctx.handler, source, data, size, false, &doc.format);
  if (doc.chunk && qvx_CliErrorCnt(ctx) == errorsBefore) return true;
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
  });
}
