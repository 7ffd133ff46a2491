// What detect prints for each file, apart from how the file was decided, so that files decided
// anywhere are printed here in their order.
//
// Text: one line a file: the path (quoted when it must be, cli_quote.h), a tab, and the kind's
// description, or '-' for none; with --all one tab-separated field per kind that claims the
// file, the winner marked with '*'. With -0 the path is raw and ends with a zero byte instead of
// the tab, and the line ends with a zero byte too.
//
// JSON (--json): one array, written as it goes, one object a line; JSON Lines (--jsonl): the
// same objects, one a line, each flushed as it is written. An object has "path", "ilk" (null
// when unclaimed) and "icon" (null too), "claims" with --all, and "read_error" when a kind's
// pattern took the file but it could not be read (the report, in the compiler form). A path
// that is not UTF-8 has its bad bytes as U+FFFD in "path" and all its bytes in "path_base64",
// from which it is recovered exactly.
#pragma once

#include <string>
#include <vector>

#include "detect/cli_detect_decide.h"
#include "output/cli_out.h"

enum class qvx_ECliDetectFormat { Text, Json, JsonLines };

class qvx_CCliDetectOut {
 public:
  qvx_CCliDetectOut(qvx_ECliDetectFormat format, bool all, bool nul);

  // False once the output has failed.
  bool Write(const qvx_CCliDetectRecord &record);
  // The same in two steps: the record's line (text with its line end, or one JSON object), made
  // anywhere (a const call that touches nothing shared, so that detection's workers make their
  // files' lines), then written in order, with the JSON array's separators.
  void MakeLine(const qvx_CCliDetectRecord &record, std::string &line) const;
  bool WriteLine(const std::string &line);
  // Closes the JSON array and pushes the output out, so that its failure is known.
  void Finish();
  bool IsFailed() const { return m_out.IsFailed(); }

 private:
  void AppendText(const qvx_CCliDetectRecord &record, std::string &line) const;
  void AppendObject(const qvx_CCliDetectRecord &record, std::string &line) const;

  qvx_ECliDetectFormat m_format;
  bool m_all;
  bool m_nul;
  qvx_CCliOut m_out;
  long long m_cnt;
  std::string m_made;
  std::string m_line;
};
