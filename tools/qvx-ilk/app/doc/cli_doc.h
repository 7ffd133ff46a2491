// Snk documents as the commands and the server read and write them.
//
// qvx_CliReadDoc reads the document at path, in either format, into its tree, keeping the
// bytes it was read from (for a text document's edits in place), its format and the identity
// of the file read. forSave makes the read the first step of a save: it takes the file's lock
// (a file that another save holds is refused) and keeps it in the document until the save,
// which qvx_CliRulesOf hands it to. It answers false when the file cannot be read or its
// reading reported an error; the reasons are reported to handler, located in the document (the
// first error also kept in the document, in the compiler form), and no tree is kept, since a
// tree read in part would lose the rest if it were written back.
//
// qvx_CliWriteDoc writes a tree in a format to path through qvx_CliSave, streamed; info (the
// document's path) locates what the format cannot carry.
//
// qvx_CliGuardMemory runs a command's work on the file at path and turns memory that runs out
// into an error located by that file; the save under way, if any, has then been given up and
// the old file stays.
#pragma once

#include <new>
#include <string>

#include "cli_context.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"

struct qvx_CCliDoc {
  // The bytes read; null once DropBytes has given them back.
  qvx_CUtilPtr<qvx_CUtilCachedFile> file;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk;
  int format = 0;
  qvx_CUtilFileIdent ident;
  qvx_CUtilPtr<qvx_CUtilFileLock> lock;
  std::string error;  // why it did not read: the first error reported, empty when none was

  const char *GetBytes(int *size) const;
  void DropBytes();
};

bool qvx_CliReadDoc(qvx_CUtilMsgHandler *handler, const std::string &path, qvx_CCliDoc &doc, bool forSave);
// The process's save rules with what doc's read knew: its file's identity and lock.
qvx_CUtilSaveRules qvx_CliRulesOf(const qvx_CCliDoc &doc);
bool qvx_CliWriteDoc(qvx_CCliContext &ctx, const std::string &path, const qvx_CUtilSaveRules &rules,
                     qvx_CUtilSnkChunk *chunk, int format, const std::string &info);

template <class Work>
int qvx_CliGuardMemory(qvx_CCliContext &ctx, const std::string &path, Work work) {
  try {
    return work();
  } catch (const std::bad_alloc &) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_doc.out_of_memory",
                  "Memory ran out while working on this file; nothing was written, and the file is as it was.", path);
    return qvx_CliExitFailed;
  }
}
