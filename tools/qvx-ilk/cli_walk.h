// The files that a command is given: every regular file under a path, in a stable order.
//
// A path that names a file (or a link to one) gives that file. A folder gives its entries
// sorted by name (byte order), files and folders together, each folder entered where it sorts,
// so the order is the same on every run and every system. Links to files count as files; links
// to folders inside the tree are not followed, so that a link cannot lead the walk in a
// circle; a given path that is a link to a folder is followed. Entries that are neither files
// nor folders (devices, sockets) are left out.
//
// visit(shown, abs) gets the path as the user wrote it joined with '/' and the entry's names,
// and the same made absolute (as the editor hands paths to ilks). The walk itself touches no
// file: the entries' kinds come with the folder listing where the system gives them.
//
// A path that does not exist, or a folder that cannot be listed, is reported as an error
// (located by that path, with the system's reason) and the walk goes on with the rest.
#pragma once

#include <functional>
#include <string>

#include "quorvex_util/util_msg_handler.h"

using qvx_TCliVisit = std::function<void(const std::string &shown, const std::string &abs)>;

void qvx_CliWalk(qvx_CUtilMsgHandler *handler, const std::string &path, const qvx_TCliVisit &visit);
