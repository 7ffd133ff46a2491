// The system calls behind the host's file streams, one function each, for Linux and Windows;
// internal to quorvex_util (nothing here is exported).
//
// Paths are UTF-8; on Windows they are converted to UTF-16 for the wide calls. Every call
// answers whether it succeeded; on failure *err holds the system's error code (errno or
// GetLastError), which ErrText turns into the system's reason. Sizes are 64-bit. A call that
// must allocate (a path conversion, a link target) throws std::bad_alloc when it cannot.
//
// The calls that a save makes take a Place: a path as the system takes it, or a name in a folder
// that the beneath layer opened under the project root (util_file_beneath.h). A name in a folder
// is taken as it is: a link there is not followed, and is not the file. On Linux the name is one
// step, looked up in the folder's descriptor (the *at calls; for IdentAt an empty name is the
// file that the descriptor holds, for ListFolder the folder); on Windows it is the whole path,
// through the folder's final path, and the calls that open or make a file check that the file
// opened lies in that folder, by its handle.
#pragma once

#include <cstdint>

#include "quorvex_util/util_file_ident.h"
#include "quorvex_util/util_str.h"

constexpr std::intptr_t qvx_UtilFileNoHandle = -1;

class qvx_CUtilFileSys {
 public:
  // A descriptor on Linux, a HANDLE on Windows; qvx_UtilFileNoHandle is neither.
  typedef std::intptr_t Handle;

  // What is at a path.
  enum Kind { KindMissing, KindRegular, KindOther };
  struct Target {
    Kind kind = KindMissing;
    // Permission bits (Linux) or file attributes (Windows) of a regular file.
    unsigned mode = 0;
    // Of a regular file: owner and group (Linux), number of names, whether its mode gives the
    // user no write permission (for root: nobody's), and its identity.
    unsigned owner = 0;
    unsigned group = 0;
    unsigned links = 1;
    bool readOnly = false;
    qvx_CUtilFileIdent ident;
  };

  // Where a file is; a plain path converts to one.
  struct Place {
    Place() = default;
    Place(const qvx_CUtilStr &path) : name(path) {}
    Place(Handle in, const qvx_CUtilStr &nameIn) : folder(in), name(nameIn) {}
    // The folder opened beneath the root; qvx_UtilFileNoHandle: name is a path.
    Handle folder = qvx_UtilFileNoHandle;
    qvx_CUtilStr name;
  };

  // path itself when it is absolute or base is empty, else base joined with path.
  static qvx_CUtilStr JoinPath(const qvx_CUtilStr &base, const qvx_CUtilStr &path);
  // Whether path starts at a root ("/x"; on Windows also "\\x", "C:\\x" and "C:x").
  static bool IsAbsolute(const qvx_CUtilStr &path);
  // Where the last part of path starts: just after its last separator, 0 when it has none.
  static int NameStart(const qvx_CUtilStr &path);

  // Opens for reading; a pipe or a device does not block the call.
  static bool OpenRead(const Place &place, Handle *handle, int *err);
  // Whether the open file is a regular file, and then its size and identity, and (when links is
  // not null) its number of names.
  static bool GetRegularSize(Handle handle, bool *isRegular, std::int64_t *size, qvx_CUtilFileIdent *ident,
                             int *err, unsigned *links = nullptr);
  // Whether a handle kept open tells what became of its file's path: on Linux a file that was
  // removed, or replaced by a rename over it, loses a name, which the handle's number of names
  // shows without a lookup of the path. Windows keeps no handle open for that, since a file
  // held open there cannot be replaced by its owner's save.
#ifdef _WIN32
  static constexpr bool HandleSeesNames = false;
#else
  static constexpr bool HandleSeesNames = true;
#endif
  // The identity of the file at path now; a missing file answers one that is not known.
  static bool IdentAt(const Place &place, qvx_CUtilFileIdent *ident, int *err);
  // Takes an exclusive advisory lock on the open file without waiting (flock; LockFileEx on a
  // byte past any end of file, so that readers are not stopped): *taken is false when another
  // open file holds it. Closing the handle releases it.
  static bool TryLock(Handle handle, bool *taken, int *err);
  // Reads up to size bytes; *got is 0 at the end of the file.
  static bool Read(Handle handle, char *buf, int size, int *got, int *err);
  static bool Close(Handle handle, int *err);
  // A handle of the caller's own on what handle holds.
  static bool Duplicate(Handle handle, Handle *copy, int *err);
#if defined(_WIN32)
  // The system's final path of an open file or folder (links and junctions resolved, UTF-8, without
  // "\\?\"); empty when the system does not tell. Whether the open file lies directly in the open
  // folder, or anywhere under it (or is it), by their final paths.
  static qvx_CUtilStr FinalPath(Handle handle);
  static bool IsInFolder(Handle handle, Handle folder);
  static bool IsUnderFolder(Handle handle, Handle folder);
#endif
  // Whether err says that the file, or a folder on its path, does not exist.
  static bool IsMissing(int err);
  static bool IsExisting(int err);
  // Whether err says that this user may not reach the file (a folder that may not be searched),
  // or that the file system does not take the name itself (too long, or no name it can hold).
  static bool IsDenied(int err);
  static bool IsRefusedName(int err);
  // The error of a path that the beneath layer refuses, since it leads out of the root.
  static const int LeadsOut;
  static bool IsLeadingOut(int err) { return err == LeadsOut; }

  // The path where the file named by path lives: symbolic links of its last part followed, as
  // far as they lead (a link to a missing file answers the missing file).
  static bool ResolveLinks(const qvx_CUtilStr &path, qvx_CUtilStr *resolved, int *err);
  // The place of path as a name in its folder, opened (the caller closes place->folder), so that
  // a save goes on in that folder even when it is moved or renamed meanwhile (Linux; the links
  // of the folder part followed as the path's text leads). Windows answers path itself, no
  // folder held: a Place's name there is the whole path anyway.
  static bool OpenFolderOf(const qvx_CUtilStr &path, Place *place, int *err);
  static bool Inspect(const Place &place, Target *target, int *err);
  // Creates a new file for writing, failing when anything exists at place (a link too); it gets
  // like's mode when like is a regular file, else permissions (-1: the system's default for new
  // files). A file that the system made outside place's folder (Windows) is removed: LeadsOut.
  static bool CreateExclusive(const Place &place, const Target &like, int permissions, Handle *handle, int *err);
  // Gives the new file at handle (path) the owner and group of like (Linux; fchown) and
  // like's mode again, which a change of owner may have cut. Windows keeps what it can at
  // creation: true.
  static bool KeepOwner(Handle handle, const Target &like, int *err);
  // Copies the extended attributes of the file at from to the open file (Linux); a file system
  // without them has none to copy. *name is the attribute that could not be copied.
  static bool CopyXattrs(const Place &from, Handle handle, qvx_CUtilStr *name, int *err);
  static bool Write(Handle handle, const char *data, int size, int *err);
  // Makes what was written durable (fsync, FlushFileBuffers).
  static bool Sync(Handle handle, int *err);
  // Makes the names in the folder of place durable, after a move into it: fsync of the folder
  // (of the opened one, or of the path's), so that a crash of the machine does not bring the
  // old file back. A file system that has no such sync answers true. Windows: true, since its
  // move is made with MOVEFILE_WRITE_THROUGH, which returns only once the move is on the disk.
  static bool SyncFolder(const Place &place, int *err);
  // Whether a file can be replaced only when nobody has it open (Windows), so that a save lets
  // go of its lock just before it moves; Linux replaces it under the lock.
  static bool ReplaceNeedsClosedTarget();
  // Moves from over to in one step; without replace an existing to is an error. A read-only
  // to (Windows) is replaced only when like says that the save may write it; the new file then
  // is read-only as the old one was.
  static bool Rename(const Place &from, const Place &to, bool replace, const Target &like, int *err);
  static bool Remove(const Place &place, int *err);
  // Calls visit with each name in folder (not "." and ".."; an empty name in an opened folder is
  // that folder); false when the folder cannot be read. What visit throws passes through.
  static bool ListFolder(const Place &folder, void (*visit)(const char *name, void *context), void *context);

  static qvx_CUtilStr ErrText(int err);
  static unsigned long ProcessId();
  // Whether no process of this machine has the id any more (one that cannot be asked about
  // counts as alive).
  static bool IsProcessGone(unsigned long pid);
  // This machine's name with every byte that is not a letter, digit, '.', '-' or '_' made '_',
  // at most cap - 1 bytes and a zero; "host" when the system does not tell.
  static void HostName(char *buf, int cap);
};
