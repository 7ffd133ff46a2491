// Reading, writing and copying snk trees.
//
// Two formats: text (qvx_UtilSnkFormatText, the readable form) and binary
// (qvx_UtilSnkFormatBinary, a magic signature and then the same tree in a compact
// little-endian form). A reader tells them apart by the signature. The text syntax and its
// error idents are set out in util_snk_text_reader.h, the canonical form in
// util_snk_text_writer.h, the binary layout in util_snk_binary_format.h. A tree read takes
// memory linear in the document's size, and makes its chunks, fields and strings only as they
// are reached (util_snk_chunk.h).
//
// Read errors are reported through handler, each located at the place in the document where
// the reading went wrong ("FILE:LINE:COLUMN" for text, "FILE" plus the byte offset in the text
// for binary), naming what was expected. With keepPartial false a read that met an error
// answers null; with keepPartial true it answers the tree read up to the error. info locates
// the request (who asked for the read) and goes with reports that have no place in the document.
//
// Writing reports through handler and puts the stream into its failed state on any error: a
// null chunk, an unknown format code, a failed write.
//
//   int format;
//   qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_CUtilSnkWork::ReadStream(handler, info, file, false, &format);
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilStream;

constexpr int qvx_UtilSnkFormatText = 0;
constexpr int qvx_UtilSnkFormatBinary = 1;

class QVX_UTIL_API qvx_CUtilSnkWork {
 public:
  // The whole tree of the stream's content, in either format; the stream's name is the source.
  static qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadStreamSimple(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                          qvx_CUtilStream *stream, bool keepPartial);
  // The same, and the format that was read (when formatCode is not null).
  static qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                    qvx_CUtilStream *stream, bool keepPartial, int *formatCode);
  // The tree of size bytes at data, named source; the format as in ReadStream.
  static qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadMem(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source,
                                                 const char *data, int size, bool keepPartial, int *formatCode);

  // Writes chunk in the format; compact asks the text writer for a form without indentation.
  // Answers false, reported and with the stream failed, on any error.
  static bool WriteStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream,
                          bool compact, int formatCode, qvx_CUtilSnkChunk *chunk);

  // Whether the text reader measures blanks, names, strings and numbers sixteen bytes at a time
  // with SSE2, in a build that has it (x86), or takes its portable path, which every build has;
  // both read every document alike. Process-wide, from the next read on (for tests and
  // measurements: nothing else needs to call it). Answers whether SSE2 is then in use.
  static bool SetTextSimd(bool on);

  // A deep copy (values, nested chunks and positions); null for null.
  static qvx_CUtilPtr<qvx_CUtilSnkChunk> CreateChunkCopy(qvx_CUtilSnkChunk *chunk);

  // The code of a format name: "text" or "binary". The empty name answers defaultCode without a
  // report; an unknown name is reported (listing the known names), located by info, and
  // answers defaultCode.
  static int GetSnkFormatCodeCheck(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                   const qvx_CUtilStr &formatName, int defaultCode);
  // "text", "binary", or null for an unknown code.
  static const char *GetSnkFormatName(int formatCode);
};
