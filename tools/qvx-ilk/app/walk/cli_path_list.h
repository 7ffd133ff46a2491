// qvx_CCliPathList: the paths of --files-from, read one at a time as the walk asks for them, so
// that a long list is never held whole and a list that arrives through a pipe is worked on as
// it comes (the first path is decided before the writer has closed the pipe).
//
// Paths end at a line break ("\r\n" too), or with nul at a zero byte (`git ls-files -z`); empty
// ones are skipped; a last path without its end counts. "-" reads the standard input. A file
// that cannot be opened or read is reported (located by its name) and gives no more paths.
#pragma once

#include <cstdio>
#include <string>

#include "quorvex_util/util_msg_handler.h"

class qvx_CCliPathList {
 public:
  qvx_CCliPathList(qvx_CUtilMsgHandler *handler, const std::string &file, bool nul);
  ~qvx_CCliPathList();
  qvx_CCliPathList(const qvx_CCliPathList &) = delete;
  qvx_CCliPathList &operator=(const qvx_CCliPathList &) = delete;

  bool Next(std::string &path);

 private:
  qvx_CUtilMsgHandler *m_handler;
  std::string m_name;
  std::FILE *m_stream;
  bool m_owned;
  char m_end;
};
