// Paths as the output shows them.
//
// qvx_CliQuotePath: in text output a path that holds a tab, a line break or another control
// character, a double quote, a backslash (on Windows, where '\' separates folders, a backslash
// alone does not count) or bytes that are not UTF-8 is printed in double quotes, C-style, as git
// quotes paths: \t \n \r \a \b \f \v \" \\, and every other such byte as three octal digits
// (\302). Any other path is printed as it is. UTF-8 beyond ASCII stays as it is.
//
// qvx_CliJsonStr: text as a JSON string, in quotes: '"', '\' and control characters escaped;
// bytes that are not UTF-8 become U+FFFD (qvx_CliIsUtf8, cli_utf8.h, tells whether that happens),
// and qvx_CliBase64 gives the bytes (standard alphabet, '=' padded) for a field that recovers them.
#pragma once

#include <string>

#include "cli_utf8.h"

std::string qvx_CliQuotePath(const std::string &path);
void qvx_CliAppendJsonStr(std::string &out, const std::string &text);
std::string qvx_CliBase64(const std::string &bytes);
