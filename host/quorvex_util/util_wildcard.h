// Wildcard matching of paths.
//
// '*' any run of characters, '?' one character, "[abc]", "[a-z]", "[!a-z]" one character of,
// or not of, a set. A ']' first in a set (after '!') is literal, and so is a '-' first or last.
// '?' and set members take one UTF-8 character; a byte that is not part of a valid UTF-8
// sequence counts as a character of its own. Ranges go by code point, and one whose ends are
// reversed ("[z-a]") holds nothing. There is no escape character: "[*]" is a star.
// The whole text must match. Letters compare without regard to ASCII case (ranges too) and '/'
// equals '\\', since the editor's paths come from Windows file systems; a folder-scoped
// pattern starts with '*' ("*/textures/*.png").
//
// Time is linear in the text for every pattern. A malformed pattern (an unclosed set, a pattern
// longer than qvx_UtilWildcardMaxPatternLen) is reported ("util/wildcard/util_wildcard.bad_pattern",
// located by info, naming the pattern) and matches nothing.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_str.h"

constexpr int qvx_UtilWildcardMaxPatternLen = 4096;

class QVX_UTIL_API qvx_CUtilWildcard {
 public:
  static bool IsMatching(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &pattern,
                         const qvx_CUtilStr &text);
};
