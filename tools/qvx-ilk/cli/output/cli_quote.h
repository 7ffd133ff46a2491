// Paths, and text of the configuration and the user, as the output shows them.
//
// qvx_CliQuotePath: in text output a path that holds a tab, a line break or another control
// character, a double quote, a backslash (on Windows, where '\' separates folders, a backslash
// alone does not count) or bytes that are not UTF-8 is printed in double quotes, C-style, as git
// quotes paths: \t \n \r \a \b \f \v \" \\, and every other such byte as three octal digits
// (\302). Any other path is printed as it is. UTF-8 beyond ASCII stays as it is.
//
// qvx_CliQuoteDesc: a kind's description in text output: quoted as a path is, with the same
// escapes, when it holds a tab, a line break or another control character; as it is otherwise
// (quotes, backslashes and all), since a description is text and no path.
//
// qvx_CliShownStr: text to be printed between double quotes in a line that tells what was done
// (name set to "..."): a control character as the reports show it (\n, \t, \r, else \x1b and
// the like, qvx_UtilMsgWriteShown), '"' and '\' with a backslash before, every other byte as it is.
//
// qvx_CliJsonStr: text as a JSON string, in quotes: '"', '\' and control characters escaped;
// bytes that are not UTF-8 become U+FFFD (qvx_CliIsUtf8, cli_utf8.h, tells whether that happens),
// and qvx_CliBase64 gives the bytes (standard alphabet, '=' padded) for a field that recovers them.
#pragma once

#include <string>

#include "cli_utf8.h"

std::string qvx_CliQuotePath(const std::string &path);
std::string qvx_CliQuoteDesc(const std::string &desc);
std::string qvx_CliShownStr(const std::string &text);
void qvx_CliAppendJsonStr(std::string &out, const std::string &text);
std::string qvx_CliBase64(const std::string &bytes);
