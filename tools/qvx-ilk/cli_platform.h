// What the program needs to be the same on every system: its arguments in UTF-8 (on Windows
// the narrow argv is in the ANSI code page, so they come from the wide command line), and
// standard streams that write bytes as they are (no "\r\n" for "\n" on Windows), so that
// output and converted documents are identical everywhere.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> qvx_CliUtf8Args(int argc, char **argv);
void qvx_CliSetBinaryOutput();
