/*
 * Moves a document between a file, its bytes in memory and its chunk tree. Reading loads the whole
 * file and parses the copy held in the document, formatting writes a tree into a memory stream,
 * and writing hands finished bytes to a destination file.
 */
#include "cli_doc.h"

#include "quorvex_util/util_file.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"

bool qvx_CliReadDoc(qvx_CCliContext &ctx, const std::string &path, qvx_CCliDoc &doc) {
  const qvx_CUtilStr source = qvx_CliStrOf(path);
  const qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(ctx.handler, qvx_CUtilStr(), qvx_CUtilStr(), source,
                                                                   qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
  int size = 0;
  const char *data = file->GetMemContent(&size);
  if (file->IsFailed() || !data) return false;
  doc.bytes.assign(data, static_cast<std::size_t>(size));
  file->Close();

  // The count is compared with its earlier value because ctx may hold errors from before; a tree
  // that comes back along with new errors is dropped.
  const int errorsBefore = qvx_CliErrorCnt(ctx);
  doc.chunk = qvx_CUtilSnkWork::ReadMem(ctx.handler, source, doc.bytes.data(), static_cast<int>(doc.bytes.size()),
                                        false, &doc.format);
  if (doc.chunk && qvx_CliErrorCnt(ctx) == errorsBefore) return true;
  doc.chunk = nullptr;
  return false;
}

bool qvx_CliFormatDoc(qvx_CCliContext &ctx, qvx_CUtilSnkChunk *chunk, int format, std::string &bytes) {
  const qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(ctx.handler, "<output>"));
  if (!qvx_CUtilSnkWork::WriteStream(ctx.handler, qvx_CUtilStr(), mem.Get(), false, format, chunk)) return false;
  // A null data pointer is replaced by "", since assign needs a valid pointer.
  bytes.assign(mem->GetData() ? mem->GetData() : "", static_cast<std::size_t>(mem->GetSize()));
  return true;
}

bool qvx_CliWriteFile(qvx_CCliContext &ctx, const std::string &path, const std::string &bytes, bool replaceExisting) {
  const qvx_CUtilPtr<qvx_CUtilStream> dest(
      new qvx_CUtilDestFile(ctx.handler, qvx_CUtilStr(), qvx_CUtilStr(), qvx_CliStrOf(path), replaceExisting, -1));
  if (!bytes.empty()) dest->Write(bytes.data(), static_cast<int>(bytes.size()));
  // Success is known only once the destination has closed.
  return dest->Close();
}
