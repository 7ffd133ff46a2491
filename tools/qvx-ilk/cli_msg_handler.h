// qvx_CCliMsgHandler: the program's message handler: the editor's handler (every report kept,
// printed once in the compiler form), and the one progress line that a long scan shows on the
// error stream of a terminal. A report first clears the progress line, so that the two never
// share a line; the next progress update draws it again.
//
// Progress is shown only when the handler prints to the error stream, that is a terminal, and
// the output is not (lines scrolling by show the progress themselves).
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

 protected:
  void Show(int severity, const qvx_CUtilMsg &msg) override;

 private:
  bool m_progressAllowed;
  std::size_t m_progressLen;  // the length of the line drawn, 0 when none is
};
