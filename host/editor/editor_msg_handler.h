// qvx_CEditorMsgHandler: the editor's message handler. It keeps every report made to it, in
// order, for the editor to inspect (and tests to assert on), and prints each in the compiler
// form, on one line with control characters escaped (qvx_UtilMsgWriteShown), to a stream unless that stream is null. An exact repeat of a line it has already printed
// is not printed again: a malformed path pattern would otherwise be reported once per file of a
// tree. Repeats are still kept; GetShownCnt counts what was printed, for a summary that agrees
// with the lines above it.
//
// A host that makes reports without end (a scan of a million files, a warning for each that
// does not read) keeps its memory flat: SetKeepingRecords(false) keeps counts instead of the
// reports, and ReportUnique shows a report that cannot repeat (it names the one file it is
// about) without remembering its line.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"

class qvx_CEditorMsgHandler : public qvx_CUtilMsgHandler {
 public:
  struct Record {
    int severity;
    qvx_CUtilMsg msg;
  };

  // printTo: where reports are printed; null collects only.
  explicit qvx_CEditorMsgHandler(std::FILE *printTo = stderr);
  ~qvx_CEditorMsgHandler() override;

  // The reports kept, in order; none made while keeping was off.
  const std::vector<Record> &GetRecords() const { return m_records; }
  // Whether reports are kept from now on (the default) or only counted.
  void SetKeepingRecords(bool keep) { m_keeping = keep; }
  // Reports msg (silenced, like any report, while a silent evaluation lives), and prints it
  // without remembering its line: a later repeat is printed again.
  void ReportUnique(int severity, const qvx_CUtilMsg &msg);
  // The number of reports made with at least that severity, kept or only counted.
  int GetCnt(int minSeverity) const;
  // The number of reports printed with at least that severity: a repeat that was not printed
  // again does not count, and nothing does when the handler prints nowhere.
  int GetShownCnt(int minSeverity) const;
  // The number of reports kept with that ident.
  int GetCntOf(const char *ident) const;
  void Clear();

 protected:
  void Show(int severity, const qvx_CUtilMsg &msg) override;

 private:
  std::FILE *m_printTo;
  bool m_keeping = true;
  bool m_unique = false;  // the report being shown is ReportUnique's
  int m_cnts[qvx_UtilMsgSevFatal + 1] = {};
  std::vector<Record> m_records;
  std::set<std::string> m_printed;
  int m_shownCnts[qvx_UtilMsgSevFatal + 1] = {};
};
