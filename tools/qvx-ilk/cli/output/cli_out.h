// The standard output, written so that no failure goes unnoticed.
//
// qvx_CCliOut writes through the stream's buffer, flushing after each write when asked to
// (JSON Lines: a consumer at the other end of a pipe sees each line as it is made). It notes the
// first write or flush that fails, with the system's reason, and writes nothing after it, so a
// command can stop at once instead of working on for output that goes nowhere.
//
// qvx_CliFinishOutput flushes the standard output at the end of every command and reports a
// failure, of this last flush or of any write before it ("tools/qvx-ilk/output/cli_out.failed",
// located by "<standard output>"); it answers false then, and the program exits 1. A closed
// pipe ends the program at the write, as the system's default for it does. A command that has
// told of the failure itself, located at what it was writing (cat, at its document), says so
// with qvx_CliOutputFailureTold, and the failure is then not told twice.
#pragma once

#include <cstdio>
#include <string>

class qvx_CCliOut {
 public:
  qvx_CCliOut(std::FILE *stream, bool flushEach) : m_stream(stream), m_flushEach(flushEach), m_errno(0) {}

  // False once the output has failed.
  bool Write(const std::string &text);
  // Pushes out what the buffer holds, so that a failure is known before a command tells of its
  // success (detect's summary); false once the output has failed.
  bool Flush();
  bool IsFailed() const { return m_errno != 0; }

 private:
  // Notes the reason of a failed write or flush (errno); answers false.
  bool NoteFailure();

  std::FILE *m_stream;
  bool m_flushEach;
  int m_errno;  // of the first failure; 0 while none
};

bool qvx_CliFinishOutput();
void qvx_CliOutputFailureTold();
