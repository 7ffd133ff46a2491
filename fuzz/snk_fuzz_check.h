// The property that both snk fuzz targets check on every input: a document either reads with no
// report, or is refused with exactly one error (and then still reads in part with keepPartial);
// whatever reads writes back, in every form, to an equal tree, and the canonical text form
// reads back to itself; the text reader's SSE2 and portable paths read it alike, to the report.
// Anything else aborts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_work.h"

namespace snk_fuzz {

class CountingHandler : public qvx_CUtilMsgHandler {
 public:
  int m_reports = 0;
  int m_errors = 0;
  qvx_CUtilStr m_lastIdent;
  qvx_CUtilStr m_firstReport;  // as the editor shows it

 protected:
  void Show(int severity, const qvx_CUtilMsg &msg) override {
    if (m_reports++ == 0) m_firstReport = msg.FormatReport(severity);
    if (severity >= qvx_UtilMsgSevError) ++m_errors;
    m_lastIdent = msg.m_ident;
  }
};

[[noreturn]] inline void Fail(const char *what, const std::string &detail = std::string()) {
  std::fprintf(stderr, "snk fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

inline qvx_CUtilPtr<qvx_CUtilSnkChunk> Read(const std::string &bytes, CountingHandler *handler, bool keepPartial) {
  return qvx_CUtilSnkWork::ReadMem(handler, "fuzz", bytes.data(), static_cast<int>(bytes.size()), keepPartial,
                                   nullptr);
}

// The tree written in a format; *ok tells whether the writer answered true.
inline std::string Write(qvx_CUtilSnkChunk *tree, int format, bool compact, CountingHandler *handler, bool *ok) {
  qvx_CUtilPtr<qvx_CUtilMemStream> stream(new qvx_CUtilMemStream(handler, "out"));
  *ok = qvx_CUtilSnkWork::WriteStream(handler, "fuzz", stream.Get(), compact, format, tree);
  return std::string(stream->GetData() ? stream->GetData() : "", static_cast<std::size_t>(stream->GetSize()));
}

// Writes tree in every form, reads each back and compares.
inline void CheckRoundTrips(qvx_CUtilSnkChunk *tree) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> copy = qvx_CUtilSnkWork::CreateChunkCopy(tree);
  if (!copy || !copy->IsEqual(tree)) Fail("a copy differs from its tree");
  const struct {
    int format;
    bool compact;
  } forms[] = {{qvx_UtilSnkFormatText, false}, {qvx_UtilSnkFormatText, true}, {qvx_UtilSnkFormatBinary, false}};
  for (const auto &form : forms) {
    qvx_CUtilPtr<CountingHandler> handler(new CountingHandler);
    bool ok = false;
    const std::string bytes = Write(tree, form.format, form.compact, handler.Get(), &ok);
    if (!ok) {
      // A string with a zero byte (which only a binary document can hold) has no text form.
      if (form.format == qvx_UtilSnkFormatText && handler->m_reports == 1 &&
          handler->m_lastIdent == "util/snk/util_snk_text.zero_byte")
        continue;
      Fail("a tree that was read could not be written", handler->m_lastIdent.GetStr());
    }
    if (handler->m_reports != 0) Fail("writing reported something");
    qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(bytes, handler.Get(), false);
    if (!back) Fail("a written tree did not read back", bytes);
    if (!back->IsEqual(tree)) Fail("a written tree read back different", bytes);
    if (form.format == qvx_UtilSnkFormatText && !form.compact) {
      bool again = false;
      if (Write(back.Get(), form.format, false, handler.Get(), &again) != bytes || !again)
        Fail("the canonical form did not read back to itself", bytes);
    }
  }
}

// Reads bytes on the text reader's portable path too, when the build has both, and compares
// with what the SSE2 path answered (tree) and reported (handler).
inline void CheckPathsAlike(const std::string &bytes, bool keepPartial, const qvx_CUtilSnkChunk *tree,
                            const CountingHandler &handler) {
  // The first read took the SSE2 path where there is one.
  if (qvx_CUtilSnkWork::SetTextSimd(true)) {
    qvx_CUtilSnkWork::SetTextSimd(false);
    qvx_CUtilPtr<CountingHandler> portableHandler(new CountingHandler);
    qvx_CUtilPtr<qvx_CUtilSnkChunk> portable = Read(bytes, portableHandler.Get(), keepPartial);
    qvx_CUtilSnkWork::SetTextSimd(true);
    if (!tree != !portable || (tree && !portable->IsEqual(tree)))
      Fail("the SSE2 and portable paths read different trees", bytes);
    if (portableHandler->m_reports != handler.m_reports ||
        (handler.m_reports > 0 && portableHandler->m_firstReport != handler.m_firstReport))
      Fail("the SSE2 and portable paths report differently",
           std::string(handler.m_firstReport.GetStr()) + "\n" + portableHandler->m_firstReport.GetStr());
  }
}

inline void Check(const std::string &bytes) {
  qvx_CUtilPtr<CountingHandler> handler(new CountingHandler);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read(bytes, handler.Get(), false);
  CheckPathsAlike(bytes, false, tree.Get(), *handler);
  if (tree) {
    if (handler->m_reports != 0) Fail("a document that read was reported");
    CheckRoundTrips(tree.Get());
    return;
  }
  if (handler->m_reports != 1 || handler->m_errors != 1) Fail("a refused document did not get exactly one error");
  qvx_CUtilPtr<CountingHandler> partialHandler(new CountingHandler);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> partial = Read(bytes, partialHandler.Get(), true);
  if (!partial) Fail("keepPartial answered no tree");
  CheckPathsAlike(bytes, true, partial.Get(), *partialHandler);
  if (partialHandler->m_errors != 1 || partialHandler->m_lastIdent != handler->m_lastIdent)
    Fail("keepPartial reported differently");
  CheckRoundTrips(partial.Get());
}

}  // namespace snk_fuzz
