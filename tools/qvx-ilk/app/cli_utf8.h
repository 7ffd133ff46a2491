// Text as UTF-8: qvx_CliUtf8Len is the length of the character at text[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF included);
// qvx_CliIsUtf8 whether all of text is UTF-8.
#pragma once

#include <cstddef>
#include <string>

std::size_t qvx_CliUtf8Len(const std::string &text, std::size_t i);
bool qvx_CliIsUtf8(const std::string &text);
