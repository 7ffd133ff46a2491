#include "quorvex_util/util_stream_work.h"

#include "quorvex_util/util_msg.h"

namespace {

// Bytes moved per read when the source does not hold its content in memory.
constexpr int kCopyChunk = 16 * 1024;

void ReportCopy(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &location, const char *ident, const char *text,
                const qvx_CUtilStr &arg1, const qvx_CUtilStr &arg2 = qvx_CUtilStr()) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(location);
  msg.AddInfo(arg1);
  msg.AddInfo(arg2);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}

}  // namespace

bool qvx_CUtilStreamWork::CopyComplete(qvx_CUtilStream *dest, qvx_CUtilStream *src) {
  const char *const nullIdent = "util/stream/util_stream_work.null_stream";
  if (!dest) {
    ReportCopy(src ? src->GetMsgHandler() : nullptr, src ? src->GetName() : qvx_CUtilStr(), nullIdent,
               "There is no destination to copy \"[1]\" into.", src ? src->GetName() : qvx_CUtilStr());
    return false;
  }
  if (!src) {
    dest->SetFailed();
    ReportCopy(dest->GetMsgHandler(), dest->GetName(), nullIdent, "There is no source to copy into \"[1]\".",
               dest->GetName());
    return false;
  }
  // A failed destination has said why already, and discards whatever comes.
  if (dest->IsFailed()) return false;

  int size = 0;
  const char *content = src->GetMemContent(&size);
  if (content) {
    if (!dest->Write(content, size)) return false;
  } else if (!src->IsFailed()) {
    char chunk[kCopyChunk];
    // Until a read answers nothing: a short read need not be the end for every stream.
    for (int cnt; (cnt = src->Read(chunk, kCopyChunk)) > 0;)
      if (!dest->Write(chunk, cnt)) return false;
  }
  if (src->IsFailed()) {
    // The source has reported its own failure, except a file that need not exist: either
    // way the destination would be incomplete, so it discards.
    dest->SetFailed();
    ReportCopy(dest->GetMsgHandler(), dest->GetName(), "util/stream/util_stream_work.read_failed",
               "\"[1]\" was not written: its source \"[2]\" could not be read.", dest->GetName(),
               src->GetName());
    return false;
  }
  return !dest->IsFailed();
}
