// The version of a file as the page saw it: the identity that the host's file layer gives a read
// (util_file_ident.h: size, modification time to the nanosecond, device and inode; on Windows
// the volume serial, the file index and the last-write time), written as one string, the ETag of
// the documents that the page shows. A save names the version it edited; the host's save then
// refuses a file that is no longer that one.
//
// qvx_ServeVersionText and qvx_ServeVersionParse turn an identity into that string and back
// (an identity not known is the empty string, and no string parses to one). qvx_ServeVersionOf
// answers the version of the file at path now, as the host's save will see it
// (qvx_UtilFileIdentAt).
//
// qvx_ServeReadVersioned(handler, path, bytes, version): the file's bytes, read through the host's
// file layer (its size limit holds; failures are reported to handler), with the version of what
// was read; false when the file cannot be read.
#pragma once

#include <string>

#include "quorvex_util/util_file_ident.h"
#include "quorvex_util/util_msg_handler.h"

std::string qvx_ServeVersionText(const qvx_CUtilFileIdent &ident);
bool qvx_ServeVersionParse(const std::string &text, qvx_CUtilFileIdent &ident);
std::string qvx_ServeVersionOf(const std::string &path);
// The size and modification time (ms since 1970) of the file at path; false when unreachable.
bool qvx_ServeStatFile(const std::string &path, long long &size, long long &mtimeMs);
bool qvx_ServeReadVersioned(qvx_CUtilMsgHandler *handler, const std::string &path, std::string &bytes,
                            std::string &version);
