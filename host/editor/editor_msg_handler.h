// qvx_CEditorMsgHandler: the editor's message handler. It keeps every report made to it, in
// order, for the editor to inspect (and tests to assert on), and prints each in the compiler
// form to a stream unless that stream is null. An exact repeat of a line it has already printed
// is not printed again: a malformed path pattern would otherwise be reported once per file of a
// tree. Repeats are still kept; GetShownCnt counts what was printed, for a summary that agrees
// with the lines above it.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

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

  const std::vector<Record> &GetRecords() const { return m_records; }
  // The number of reports kept with at least that severity.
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
  std::vector<Record> m_records;
  std::set<std::string> m_printed;
  std::vector<int> m_printedSeverities;
};
