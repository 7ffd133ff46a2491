// qvx_CCliMsgHandler: the program's message handler: the editor's handler (every report kept,
// printed once in the compiler form), and the one progress line that a long scan shows on the
// error stream of a terminal. A report first clears the progress line, so that the two never
// share a line; the next progress update draws it again.
//
// Progress is shown only when the handler prints to the error stream, that is a terminal, and
// the output is not (lines scrolling by show the progress themselves).
//
// A path alias makes the reports that the module's work causes name a file as the user wrote
// it: the module and the file layer know it by its path from the project root, so a report
// located there (or with that path as a fill) is shown, and kept, with the user's path instead.
#pragma once

#include <cstdio>
#include <string>

#include "editor/editor_msg_handler.h"

class qvx_CCliMsgHandler : public qvx_CEditorMsgHandler {
 public:
  explicit qvx_CCliMsgHandler(std::FILE *printTo);
  ~qvx_CCliMsgHandler() override;

  bool CanShowProgress() const { return m_progressAllowed; }
  // Draws text as the progress line, over the one before.
  void ShowProgress(const std::string &text);
  void ClearProgress();
  // Reports at rel are shown at shown from now on; an empty rel ends the alias.
  void SetPathAlias(const std::string &rel, const std::string &shown);

 protected:
  void Show(int severity, const qvx_CUtilMsg &msg) override;

 private:
  bool m_progressAllowed;
  std::size_t m_progressLen;  // the length of the line drawn, 0 when none is
  std::string m_aliasRel, m_aliasShown;
};

// Ends a path alias when it goes.
class qvx_CCliPathAlias {
 public:
  qvx_CCliPathAlias(qvx_CCliMsgHandler *handler, const std::string &rel, const std::string &shown)
      : m_handler(handler) {
    m_handler->SetPathAlias(rel, shown);
  }
  ~qvx_CCliPathAlias() { m_handler->SetPathAlias(std::string(), std::string()); }
  qvx_CCliPathAlias(const qvx_CCliPathAlias &) = delete;
  qvx_CCliPathAlias &operator=(const qvx_CCliPathAlias &) = delete;

 private:
  qvx_CCliMsgHandler *m_handler;
};
