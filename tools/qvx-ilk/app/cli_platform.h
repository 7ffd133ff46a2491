// What the program needs to be the same on every system: its arguments in UTF-8 (on Windows
// the narrow argv is in the ANSI code page, so they come from the wide command line), standard
// streams that pass bytes as they are (no "\r\n" for "\n" on Windows), so that output and
// converted documents are identical everywhere, and files opened by UTF-8 names.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

std::vector<std::string> qvx_CliUtf8Args(int argc, char **argv);
void qvx_CliSetBinaryStreams();
// Opens a file by its UTF-8 name for reading bytes; null (errno set) when it cannot.
std::FILE *qvx_CliOpenRead(const std::string &path);
