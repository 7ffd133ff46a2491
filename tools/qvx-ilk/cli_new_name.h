// Naming a new document after its file, as `new` and the asset browser's New do: a kind that
// names its documents gets lvl_harbour.level named "lvl_harbour" (the file's name without its
// last extension), so that a new document never carries its template's name.
//
// qvx_CliNameAfterFile(handler, kind, path, bytes, named, error): bytes is the new document as
// the kind's CreateNewFile wrote it (at a temporary path, so that no half-named document is
// ever at path). Answers Unnamed (named = bytes) for a kind without names; Named with named the
// document under its new name, written back in its own format (in text only the name's string
// changes); NotRecognised when under that name the kind would no longer recognise the document
// (a condition tests the name), with error saying so; Failed when it does not read back or the
// kind reports an error, with the report in error. Reports go to handler.
#pragma once

#include <string>

#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg_handler.h"

enum class qvx_ECliNewName { Unnamed, Named, NotRecognised, Failed };

// The name a document at path gets: its file name without the last extension.
std::string qvx_CliNameOfFile(const std::string &path);

qvx_ECliNewName qvx_CliNameAfterFile(qvx_CUtilMsgHandler *handler, qvx_CGuiInterfIlk *kind, const std::string &path,
                                     const std::string &bytes, std::string &named, std::string &error);
