/*
 * Names a new document after its file, working on bytes in memory alone. The bytes are parsed, the
 * tree is copied and then renamed through its kind, and that kind must still detect the result.
 * Comparing copy and renamed tree lets a text document be patched in place; where that does not
 * work, the whole tree is written out again. Reports from parsing are collected apart and come
 * back as the error string, while those of the final write go to the caller's handler.
 */
#include "cli_new_name.h"

#include "editor/editor_msg_handler.h"
#include "editor/prop/editor_prop_splice.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_work.h"

namespace {

std::string StdOf(const qvx_CUtilStr &str) { return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen())); }

// The first error the handler kept, in the compiler form; empty when none.
std::string FirstError(const qvx_CEditorMsgHandler &handler) {
  for (const qvx_CEditorMsgHandler::Record &record : handler.GetRecords())
    if (record.severity >= qvx_UtilMsgSevError) return StdOf(record.msg.FormatReport(record.severity));
  return std::string();
}

}  // namespace

std::string qvx_CliNameOfFile(const std::string &path) {
  // The folder is cut off first, so a dot in a folder's name is not taken for an extension.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  // "a.b.level" gives "a.b"; a file name whose only dot comes first, as in ".level", stays whole.
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

qvx_ECliNewName qvx_CliNameAfterFile(qvx_CUtilMsgHandler *handler, qvx_CGuiInterfIlk *kind, const std::string &path,
                                     const std::string &bytes, std::string &named, std::string &error) {
  if (!kind->HasChunkName()) {
    named = bytes;
    return qvx_ECliNewName::Unnamed;
  }
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
  int format = -1;
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_CUtilSnkWork::ReadMem(
      collect.Get(), qvx_CUtilStr(path.c_str()), bytes.data(), static_cast<int>(bytes.size()), false, &format);
  // A tree that came with an error report is refused too; the fallback text covers a read that
  // failed without one.
  if (!doc || !FirstError(*collect).empty()) {
    error = FirstError(*collect);
    if (error.empty()) error = path + ": error: The new document does not read back.";
    return qvx_ECliNewName::Failed;
  }
  const std::string name = qvx_CliNameOfFile(path);
  // Renaming changes doc itself, so the copy must be taken before it.
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.Get());
  // SetChunkName's outcome is judged by this thread's report count, so both readings must enclose
  // that call alone.
  const unsigned reportsBefore = qvx_CUtilMsgHandler::GetThreadReportCnt();
  kind->SetChunkName(doc.Get(), qvx_CUtilStr(name.data(), static_cast<int>(name.size())));
  if (qvx_CUtilMsgHandler::GetThreadReportCnt() != reportsBefore) {
    error = path + ": error: The kind reported a problem while it set the name \"" + name + "\" (see the log).";
    return qvx_ECliNewName::Failed;
  }
  if (kind->DetectByChunk(doc.Get()).IsNull()) {
    error = "Named \"" + name + "\" after its file, the new document would not be recognised as a \"" +
            StdOf(kind->GetDesc()) + "\" (a condition of that kind tests its name); choose a file name that fits.";
    return qvx_ECliNewName::NotRecognised;
  }
  if (format == qvx_UtilSnkFormatText && qvx_EditorSpliceText(bytes, before.Get(), doc.Get(), named))
    return qvx_ECliNewName::Named;
  const qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(handler, "<new document>"));
  if (!qvx_CUtilSnkWork::WriteStream(handler, qvx_CUtilStr(path.c_str()), mem.Get(), false, format, doc.Get())) {
    error = path + ": error: The named document could not be written (see the log).";
    return qvx_ECliNewName::Failed;
  }
  // assign must not get a null pointer, hence the empty string when the stream has no data.
  named.assign(mem->GetData() ? mem->GetData() : "", static_cast<std::size_t>(mem->GetSize()));
  return qvx_ECliNewName::Named;
}
