/*
 * Reads, writes and deep-copies snk trees, choosing between the text and the binary form. A stream
 * that holds its content in memory is parsed in place, through the thread's read cache when the
 * content belongs to it; other streams are first gathered into one buffer. Whatever the cache does
 * not answer ends in ReadMem, which picks the reader from the bytes themselves, while WriteStream
 * picks the writer from the caller's format code.
 */
#include "quorvex_util/util_snk_work.h"

#include <climits>

#include "quorvex_util/util_file_read_entry.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_tap.h"
#include "quorvex_util/util_snk_binary_format.h"
#include "quorvex_util/util_snk_binary_reader.h"
#include "quorvex_util/util_snk_binary_writer.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_make.h"
#include "quorvex_util/util_snk_text_reader.h"
#include "quorvex_util/util_snk_text_writer.h"
#include "quorvex_util/util_str_buf.h"
#include "quorvex_util/util_str_util.h"
#include "quorvex_util/util_stream.h"

namespace {

// info is entry 0 of the message and what is entry 1, the one that fills "[1]" in the texts. An
// empty what adds no entry, as for the null-stream texts, which have no "[1]".
void Report(qvx_CUtilMsgHandler *handler, const char *ident, const char *text, const qvx_CUtilStr &info,
            const qvx_CUtilStr &what = qvx_CUtilStr()) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(info);
  if (!what.IsEmpty()) msg.AddInfo(what);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}

// References to chunks, dropped with the holder.
struct ChunkRefs {
  ~ChunkRefs() {
    for (int i = 0; i < list.cnt; ++i) list.data[i]->RefRelease();
  }
  void Add(const qvx_CUtilPtr<qvx_CUtilSnkChunk> &chunk) {
    // The count rises only after the pointer is stored, so the destructor releases exactly the
    // references taken here.
    list.Push(chunk.Get());
    chunk->RefAdd();
  }
  qvx_CUtilSnkList<qvx_CUtilSnkChunk *> list;
};

// Recurses into nested chunks, so stack use grows with the depth of the tree. chunk must not be
// null.
qvx_CUtilPtr<qvx_CUtilSnkChunk> CopyChunk(const qvx_CUtilSnkChunk *chunk) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> copy(new qvx_CUtilSnkChunk);
  copy->SetLoc(chunk->GetSource(), chunk->GetPos());
  for (int i = 0; i < chunk->GetFieldCnt(); ++i) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(i);
    // The nested copies arrive as temporaries and vals.chunks is a bare pointer array, so this
    // holder keeps them alive until NewField has returned.
    ChunkRefs values;
    for (int k = 0; k < field->GetChunkCnt(); ++k) values.Add(CopyChunk(field->GetChunkAt(k)));
    qvx_CUtilSnkMake::Vals vals = qvx_CUtilSnkMake::ValsOf(field);
    // Only the nested chunks are swapped for their copies; the other values go to NewField as
    // ValsOf gave them.
    vals.chunks = values.list.data;
    vals.chunkCnt = values.list.cnt;
    qvx_CUtilPtr<qvx_CUtilSnkField> fieldCopy =
        qvx_CUtilSnkMake::NewField(field->GetName(), field->GetSource(), field->GetPos(), vals);
    qvx_CUtilSnkMake::AppendField(copy.Get(), fieldCopy.Get());
  }
  return copy;
}

}  // namespace

bool qvx_CUtilSnkWork::SetTextSimd(bool on) { return qvx_CUtilSnkTextReader::SetSimd(on); }

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkWork::ReadStreamSimple(qvx_CUtilMsgHandler *handler,
                                                                   const qvx_CUtilStr &info, qvx_CUtilStream *stream,
                                                                   bool keepPartial) {
  return ReadStream(handler, info, stream, keepPartial, nullptr);
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkWork::ReadStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                             qvx_CUtilStream *stream, bool keepPartial,
                                                             int *formatCode) {
  // Set ahead of every return, so the caller gets a defined code even when nothing is read.
  if (formatCode) *formatCode = qvx_UtilSnkFormatText;
  if (!stream) {
    Report(handler, "util/snk/util_snk_work.null_stream", "There is no stream to read a snk document from.", info);
    return nullptr;
  }
  // A failed stream has reported why already.
  if (stream->IsFailed()) return nullptr;
  int size = 0;
  const char *content = stream->GetMemContent(&size);
  if (content) {
    // A file of the thread's read cache: its tree is read once per detection, and every later
    // read answers it with what the first reported.
    qvx_CUtilFileReadEntry *cached = qvx_CUtilFileReadCacheAccess::FindByData(content);
    if (!cached) return ReadMem(handler, stream->GetName(), content, size, keepPartial, formatCode);
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree;
    if (cached->ServeTree(handler, stream->GetName(), keepPartial, formatCode, tree)) return tree;
    if (!cached->CanKeepTree()) return ReadMem(handler, stream->GetName(), content, size, keepPartial, formatCode);
    qvx_CUtilArray<qvx_CUtilMsgTap::Heard> heard;
    // A local, because KeepTree needs the format even when the caller passed a null formatCode.
    int format = qvx_UtilSnkFormatText;
    bool complete;
    {
      // heard outlives the tap, since KeepTree needs it after the tap has ended; IsComplete has to
      // be asked while the tap still exists.
      qvx_CUtilMsgTap tap(heard);
      tree = ReadMem(handler, stream->GetName(), content, size, keepPartial, &format);
      complete = tap.IsComplete();
    }
    if (formatCode) *formatCode = format;
    // A null tree is kept too, so a failed read can be answered again along with its reports. If
    // the tap was not complete nothing is kept, as later reads would repeat heard.
    if (complete) cached->KeepTree(stream->GetName(), keepPartial, format, tree, heard);
    return tree;
  }

  qvx_CUtilStrBuf whole;
  char piece[16384];
  for (;;) {
    const int cnt = stream->Read(piece, static_cast<int>(sizeof piece));
    if (cnt > 0) {
      // Tested before Append, whose Grow would throw on overflow instead of reporting. With
      // 2147483000 bytes gathered, 646 more are allowed, so a full piece of 16384 is refused.
      if (cnt > INT_MAX - 1 - whole.GetLen()) {
        Report(handler, "util/snk/util_snk_work.too_large",
               "The snk document \"[1]\" is too large: documents hold less than 2 GiB.", info, stream->GetName());
        return nullptr;
      }
      whole.Append(piece, cnt);
    }
    if (cnt < static_cast<int>(sizeof piece)) break;
  }
  // A failed read also ends the loop with a short count, so only this state tells a broken stream
  // from a finished one. The bytes gathered so far are dropped even with keepPartial true.
  if (stream->IsFailed()) return nullptr;
  return ReadMem(handler, stream->GetName(), whole.GetData(), whole.GetLen(), keepPartial, formatCode);
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkWork::ReadMem(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source,
                                                          const char *data, int size, bool keepPartial,
                                                          int *formatCode) {
  if (formatCode) *formatCode = qvx_UtilSnkFormatText;
  // Null data with size 0 is allowed: a stream that yields no bytes leaves the buffer without
  // memory, and ReadStream passes that null on.
  if (size < 0 || (!data && size > 0)) {
    Report(handler, "util/snk/util_snk_work.bad_size", "There is no document of [1] bytes to read.", source,
           qvx_CUtilStrUtil::StrOfIntps(size, 0, 0));
    return nullptr;
  }
  if (qvx_UtilSnkBinaryMayBe(data, size)) {
    // Set before the read, so the caller learns the format even if the reader answers null.
    if (formatCode) *formatCode = qvx_UtilSnkFormatBinary;
    return qvx_CUtilSnkBinaryReader::Read(handler, source, data, size, keepPartial);
  }
  return qvx_CUtilSnkTextReader::Read(handler, source, data, size, keepPartial);
}

bool qvx_CUtilSnkWork::WriteStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream,
                                   bool compact, int formatCode, qvx_CUtilSnkChunk *chunk) {
  if (!stream) {
    Report(handler, "util/snk/util_snk_work.null_stream", "There is no stream to write a snk document to.", info);
    return false;
  }
  if (!chunk) {
    Report(handler, "util/snk/util_snk_work.null_chunk", "There is no chunk to write to \"[1]\".", info,
           stream->GetName());
    // Failing the stream makes a destination discard its content at Close instead of committing
    // it.
    stream->SetFailed();
    return false;
  }
  switch (formatCode) {
    case qvx_UtilSnkFormatText:
      return qvx_CUtilSnkTextWriter::Write(handler, info, stream, compact, chunk);
    case qvx_UtilSnkFormatBinary:
      // compact has no effect on the binary form.
      return qvx_CUtilSnkBinaryWriter::Write(handler, info, stream, chunk);
    default:
      Report(handler, "util/snk/util_snk_work.bad_format_code",
             "Unknown snk format code [1]: expected 0 (text) or 1 (binary).", info,
             qvx_CUtilStrUtil::StrOfIntps(formatCode, 0, 0));
      stream->SetFailed();
      return false;
  }
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkWork::CreateChunkCopy(qvx_CUtilSnkChunk *chunk) {
  // CopyChunk dereferences its argument at once, so null has to stop here.
  if (!chunk) return nullptr;
  return CopyChunk(chunk);
}

int qvx_CUtilSnkWork::GetSnkFormatCodeCheck(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                            const qvx_CUtilStr &formatName, int defaultCode) {
  // Names match byte for byte, so "Text" counts as unknown and is reported, while an empty name
  // silently means the default.
  if (formatName.IsEmpty()) return defaultCode;
  if (formatName == "text") return qvx_UtilSnkFormatText;
  if (formatName == "binary") return qvx_UtilSnkFormatBinary;
  Report(handler, "util/snk/util_snk_work.unknown_format",
         "Unknown snk format \"[1]\": the known formats are \"text\" and \"binary\".", info, formatName);
  return defaultCode;
}

const char *qvx_CUtilSnkWork::GetSnkFormatName(int formatCode) {
  switch (formatCode) {
    case qvx_UtilSnkFormatText:
      return "text";
    case qvx_UtilSnkFormatBinary:
      return "binary";
    default:
      return nullptr;
  }
}
