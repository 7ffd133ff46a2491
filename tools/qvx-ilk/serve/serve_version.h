// The version of a file as the page saw it: size, modification time to the nanosecond and the
// file's identity (device and inode; on Windows the volume serial and file index), written as
// one string, the ETag of the documents that the page shows. A save names the version it
// edited, and a file whose version is no longer that one has been changed by someone else.
//
// qvx_ServeVersionOf(path): the version, or empty when the file cannot be reached.
// qvx_ServeReadVersioned(handler, path, bytes, version): the file's bytes, read through the
// host's file layer (its size limit holds; failures are reported to handler), with the version
// they belong to: read between two looks at the version, again when it changed meanwhile; false
// when the file cannot be read or keeps changing.
#pragma once

#include <string>

#include "quorvex_util/util_msg_handler.h"

std::string qvx_ServeVersionOf(const std::string &path);
// The size and modification time (ms since 1970) of the file at path; false when unreachable.
bool qvx_ServeStatFile(const std::string &path, long long &size, long long &mtimeMs);
bool qvx_ServeReadVersioned(qvx_CUtilMsgHandler *handler, const std::string &path, std::string &bytes, std::string &version);
