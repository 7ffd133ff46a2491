// qvx_CUtilMsg: a message with an ident ("util/cont/util_array.idx_out_of_range"), a text with
// placeholders "[1]", "[2]", ... and a list of infos. Info 0 locates the message (a
// "FILE:LINE:COLUMN", a "FILE", or empty); info k fills placeholder [k]. Messages are copyable,
// reported to a qvx_CUtilMsgHandler with a severity, or thrown.
//
// FormatText fills the placeholders in one left-to-right pass; inserted text is never scanned
// again, and a placeholder without an info stays as written. FormatReport gives the form that
// compilers use, so that editors and terminals jump to it:
//   "LOCATION: error: TEXT [IDENT]"   (no location part when info 0 is empty)
// PrintReport writes that line to a stream in pieces, allocating nothing, so that printing a
// report works also when memory has run out. A printed report is always one line: a control
// character in it (a path with a line break, a name with a terminal escape) is written as an
// escape, \n \t \r or \xHH (qvx_UtilMsgWriteShown); FormatReport keeps the bytes as they are.
//
//   qvx_CUtilMsg msg("comp/comp_suppl.unknown_ident", "No supplier knows the ident \"[1]\".");
//   msg.AddInfo(info); msg.AddInfo(ident);
#pragma once

#include <cstdio>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

constexpr int qvx_UtilMsgSevNote = 0;
constexpr int qvx_UtilMsgSevWarning = 1;
constexpr int qvx_UtilMsgSevError = 2;
constexpr int qvx_UtilMsgSevFatal = 3;

// "note", "warning", "error", "fatal"; severities outside that range read as the nearest.
QVX_UTIL_API const char *qvx_UtilMsgSevName(int severity);

// Writes len bytes of text to stream, each byte below 0x20 and 0x7F as an escape ("\n", "\t",
// "\r", else "\x1b" and the like), every other byte as it is; allocates nothing.
QVX_UTIL_API void qvx_UtilMsgWriteShown(std::FILE *stream, const char *text, int len);

class QVX_UTIL_API qvx_CUtilMsg {
 public:
  qvx_CUtilMsg();
  qvx_CUtilMsg(const char *ident, const char *text);
  qvx_CUtilMsg(const qvx_CUtilMsg &other);
  qvx_CUtilMsg &operator=(const qvx_CUtilMsg &other);
  virtual ~qvx_CUtilMsg();

  void AddInfo(const char *info);
  void AddInfo(const qvx_CUtilStr &info);

  int GetInfoCnt() const noexcept { return m_infos.GetCnt(); }
  // Info index, or the empty string when there is none at that index.
  qvx_CUtilStr GetInfo(int index) const;
  qvx_CUtilStr GetLocation() const { return GetInfo(0); }

  qvx_CUtilStr FormatText() const;
  qvx_CUtilStr FormatReport(int severity) const;
  // The report line, without a line end, its control characters escaped.
  void PrintReport(std::FILE *stream, int severity) const;

  qvx_CUtilStr m_ident;
  qvx_CUtilStr m_text;

 private:
  qvx_CUtilArray<qvx_CUtilStr> m_infos;
};
