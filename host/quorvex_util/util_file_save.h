// qvx_CUtilSaveRules: what a save (qvx_CUtilDestFile) checks before it replaces a file, and
// which of its refusals the caller lifts.
//
// A save keeps what the file was: the new file gets the old one's permission bits, owner and
// group and extended attributes (Linux), and a save that cannot keep them is refused. It
// refuses a read-only file (its mode gives the user no write permission; for root, nobody's)
// and a file with more than one name (hard links: the other names would keep the old content).
// Each refusal has one override that lifts it and nothing else, and its message ends with the
// caller's hint naming that override, so that the host's messages name the caller's options
// ("Give --write-read-only to replace it anyway.") without knowing them.
//
// The save also refuses when another save holds the file's lock (util_file_lock.h), and when
// the file is no longer the one the caller read (expected: checked when the save opens and
// again just before it replaces the file), so that another program's change is never written
// over. A server that read the file earlier passes the identity it handed out then.
//
// Saves made with no rules of their own (the plain qvx_CUtilDestFile constructor, the one the
// modules use) take the process's overrides, which the editor sets once at start-up
// (qvx_UtilFileSetSaveOverrides; not meant to change while saves run on other threads).
//
//   qvx_CUtilSaveRules rules;             // the process's overrides, every check on
//   rules.expected = read->GetIdent();
//   rules.lock = read->GetLock();
//   new qvx_CUtilDestFile(handler, info, "", path, rules);
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_file_ident.h"
#include "quorvex_util/util_file_lock.h"
#include "quorvex_util/util_ptr.h"

struct qvx_CUtilSaveOverrides {
  bool writeReadOnly = false;
  bool breakLinks = false;
  bool dropMetadata = false;
  // Appended to each refusal's message (static texts; null: nothing).
  const char *writeReadOnlyHint = nullptr;
  const char *breakLinksHint = nullptr;
  const char *dropMetadataHint = nullptr;
};

QVX_UTIL_API void qvx_UtilFileSetSaveOverrides(const qvx_CUtilSaveOverrides &overrides) noexcept;
QVX_UTIL_API qvx_CUtilSaveOverrides qvx_UtilFileGetSaveOverrides() noexcept;

struct qvx_CUtilSaveRules {
  qvx_CUtilSaveRules() : overrides(qvx_UtilFileGetSaveOverrides()) {}

  // Without it an existing file is refused.
  bool replaceExisting = true;
  // Permission bits of a file that did not exist (under the umask); -1: the system's default.
  int permissions = -1;
  // The file as the caller read it; not known: the save checks only that the file stays the
  // one it found when it opened.
  qvx_CUtilFileIdent expected;
  // The caller's lock on the file, held since its read; null: the save takes its own.
  qvx_CUtilPtr<qvx_CUtilFileLock> lock;
  qvx_CUtilSaveOverrides overrides;
};
