// The asset browser's one way of writing a file: every save of the page goes through here.
//
// qvx_ServeSave(handler, path, bytes, expectedVersion): writes bytes over the file at path
// atomically (a temporary file beside it, renamed over it: the old file stays whole on any
// failure) when the file is still at expectedVersion (serve_version.h), the version the page
// edited. A file changed meanwhile is not written: the answer is Changed. Bytes over the host's
// read limit are not written either (the file could not be read back). Failures of the write
// are reported to handler, located by the path, and answer Failed.
//
// qvx_ServeCreate(handler, path, bytes): writes a new file; one that exists already is left
// alone and answers Changed.
#pragma once

#include <string>

#include "quorvex_util/util_msg_handler.h"

enum class qvx_EServeSave { Saved, Changed, TooLarge, Failed };

qvx_EServeSave qvx_ServeSave(qvx_CUtilMsgHandler *handler, const std::string &path, const std::string &bytes,
                             const std::string &expectedVersion);
qvx_EServeSave qvx_ServeCreate(qvx_CUtilMsgHandler *handler, const std::string &path, const std::string &bytes);
