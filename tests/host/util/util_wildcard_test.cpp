/*
 * Table-driven tests pin down the wildcard matcher: how it covers the whole text, spends stars and
 * question marks, reads bracket sets and UTF-8, folds case and slashes, and rejects malformed
 * patterns. Most tests hand rows of pattern, text and expected answer to the fixture, which runs
 * them through one message handler and then demands that nothing was reported. The last two leave
 * that path: one clears the handler before each bad pattern and inspects the single record that
 * follows, the other passes no handler and reads the report from the captured error stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_wildcard.h"

namespace {

struct Case {
  // Becomes a std::string by its terminating zero, so a row can neither use null nor hold a zero
  // byte inside its pattern.
  const char *pattern;
  // Carries its own length, which the row with "a\0b" needs: as a plain literal it would end after
  // "a", and "a?b" would not match.
  std::string text;
  bool matches;
};

class WildcardTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so records left by one test cannot upset the
  // counts of another.
  WildcardTest() : m_handler(new qvx_CEditorMsgHandler(nullptr)) {}

  // Passes explicit lengths, so zero bytes inside a text count as text. The location is fixed
  // here, and the test of malformed patterns expects the same string in its records.
  bool Matches(const std::string &pattern, const std::string &text) {
    return qvx_CUtilWildcard::IsMatching(m_handler.Get(), "cfg.snk:2:12",
                                         qvx_CUtilStr(pattern.data(), static_cast<int>(pattern.size())),
                                         qvx_CUtilStr(text.data(), static_cast<int>(text.size())));
  }

  // Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it; the message names
  // the row, since the line number is the same for all of them.
  void ExpectCases(std::initializer_list<Case> cases) {
    for (const Case &c : cases)
      EXPECT_EQ(Matches(c.pattern, c.text), c.matches) << "pattern \"" << c.pattern << "\", text \"" << c.text << "\"";
    // Checked once for the whole table. A malformed pattern in a row fails here even when its
    // expected answer is false, so such patterns belong in the test that reads the records.
    EXPECT_EQ(m_handler->GetRecords().size(), 0u);
  }

  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler;
};

TEST_F(WildcardTest, TheWholeTextMustMatch) {
  // A star may take nothing, so "rock*" matches "rock" and "*.mesh" matches ".mesh". In
  // "rock.mesh.bak" the piece ".mesh" is found, but ".bak" is left over and the answer is false.
  ExpectCases({
                         {"", "", true},
                         {"", "a", false},
                         {"abc", "abc", true},
                         {"abc", "abcd", false},
                         {"abc", "xabc", false},
                         {"abc", "ab", false},
                         {"*", "", true},
                         {"*", "any/path/at/all.txt", true},
                         {"*.mesh", "c:/assets/rock.mesh", true},
                         {"*.mesh", ".mesh", true},
                         {"*.mesh", "rock.mesh.bak", false},
                         {"*.mesh", "mesh", false},
                         {"rock*", "rock", true},
                         {"rock*", "roc", false},
                     });
}

TEST_F(WildcardTest, StarsTakeAnyRunAndPiecesKeepTheirOrder) {
  // The last piece must sit at the end of the text: for "a*b*c" on "abcbc" the second star takes
  // "cb" so that 'c' can be the final byte. In "ababc" the first "ab" takes bytes 1 and 2, and
  // "abc" the other three. Fifty a's allow 19600 ways to place the three single a's, and none
  // helps without a final 'b'.
  ExpectCases({
                         {"a*b*c", "abc", true},
                         {"a*b*c", "a-b-c", true},
                         {"a*b*c", "acb", false},
                         {"a*b*c", "abcbc", true},
                         {"a*b*c", "abcb", false},
                         {"**", "x", true},
                         {"a**b", "ab", true},
                         {"*a*", "xyz", false},
                         {"*a*", "xaz", true},
                         // The pieces may not overlap: two "aa" need four a's.
                         {"*aa*aa", "aaa", false},
                         {"*aa*aa", "aaaa", true},
                         {"*ab*abc", "ababc", true},
                         {"*ab*ab*ab", "abab", false},
                         {"x*?*y", "xy", false},
                         {"x*?*y", "x-y", true},
                         {"*a*a*a*b", std::string(50, 'a'), false},
                         {"*a*a*a*b", std::string(50, 'a') + "b", true},
                     });
}

TEST_F(WildcardTest, QuestionMarksTakeOneUtf8Character) {
  // A lead byte without its continuation counts alone, so C3 followed by 'A' needs two question
  // marks. That literal is split in two because 'A' is a hex digit and would otherwise be read as
  // part of the escape.
  ExpectCases({
                         {"?", "a", true},
                         {"?", "", false},
                         {"?", "ab", false},
                         {"a?c", "a/c", true},
                         {"?", "\xC3\xA9", true},                  // é
                         {"??", "\xC3\xA9", false},
                         {"?", "\xE6\x97\xA5", true},              // 日
                         {"?", "\xF0\x9F\x98\x80", true},          // an emoji, four bytes
                         {"*?.png", "\xE6\x97\xA5.png", true},
                         {"??.png", "\xE6\x97\xA5.png", false},
                         // Bytes that are no UTF-8 character count one each.
                         {"?", "\xFF", true},
                         {"??", "\xC3" "A", true},
                         {"?", "\xE6\x97", false},
                         {"??", "\xE6\x97", true},
                         {"?", "\xC0\x80", false},                 // an overlong zero is two bytes
                         {"a?b", std::string("a\0b", 3), true},
                     });
}

TEST_F(WildcardTest, SetsFollowTheirBracketRules) {
  // Ranges go by character value: "[]-a]" runs from 5D to 61 and so holds '_' (5F), and "[--0]"
  // runs from 2D to 30 and holds '/' (2F). A reversed range such as "[z-a]" is empty but well
  // formed, so it matches nothing and reports nothing. A negated set still needs one character to
  // take, hence false on the empty text.
  ExpectCases({
                         {"[abc]", "b", true},
                         {"[abc]", "d", false},
                         {"[abc]", "", false},
                         {"[abc]", "ab", false},
                         {"[a-c]x", "bx", true},
                         {"[a-c]x", "dx", false},
                         {"[!a-c]", "d", true},
                         {"[!a-c]", "b", false},
                         {"[!a-c]", "", false},
                         // ']' first (also after '!') is a member.
                         {"[]]", "]", true},
                         {"[]a]", "a", true},
                         {"[!]]", "]", false},
                         {"[!]]", "a", true},
                         // '-' first or last is a member; between two members it makes a range.
                         {"[-a]", "-", true},
                         {"[a-]", "-", true},
                         {"[a-]", "b", false},
                         {"[!-]", "-", false},
                         {"[]-a]", "_", true},
                         {"[--0]", "/", true},
                         {"[z-a]", "m", false},
                         {"[z-a]", "z", false},
                         // No escape: inside a set every character stands for itself.
                         {"[*]", "*", true},
                         {"[*]", "x", false},
                         {"[?]", "x", false},
                         {"[[]", "[", true},
                         // Outside a set ']' and '!' are letters like others.
                         {"a]", "a]", true},
                         {"!a", "!a", true},
                         {"*_lod[0-9].mdl", "d:/art/tree_lod3.mdl", true},
                         {"*_lod[0-9].mdl", "d:/art/tree_lodx.mdl", false},
                         {"*_lod[0-9].mdl", "d:/art/tree_lod10.mdl", false},
                     });
}

TEST_F(WildcardTest, SetMembersAreUtf8Characters) {
  // Ranges compare code points, not bytes: à to ÿ is U+00E0 to U+00FF, which holds é (U+00E9) but
  // not Ā (U+0100). A stray byte must stay distinct from the code point of equal value, or
  // "[\xFF]" would match ÿ.
  ExpectCases({
                         {"[\xC3\xA9\xC3\xA8]", "\xC3\xA8", true},                 // [éè] è
                         {"[\xC3\xA9\xC3\xA8]", "e", false},
                         {"[\xC3\xA9\xC3\xA8]", "\xC3", false},
                         {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},                // [à-ÿ] é
                         {"[\xC3\xA0-\xC3\xBF]", "\xC4\x80", false},               // Ā
                         {"[!\xC3\xA9]", "\xC3\xA9", false},
                         {"[!\xC3\xA9]", "\xE6\x97\xA5", true},
                         {"[!\xC3\xA9]x", "\xC3\xA9x", false},
                         {"[a-\xE6\x97\xA5]", "\xC3\xA9", true},
                         {"[\xFF]", "\xFF", true},
                         {"[\xFF]", "\xC3\xBF", false},                            // ÿ is U+00FF, not byte FF
                     });
}

TEST_F(WildcardTest, AsciiLettersCompareWithoutCaseAndSlashesEqualBackslashes) {
  ExpectCases({
                         {"*.MESH", "rock.mesh", true},
                         {"Textures/*", "TEXTURES/a", true},
                         {"[A-Z]", "q", true},
                         {"[a-z]", "Q", true},
                         {"[!a-z]", "Q", false},
                         {"[Z-a]", "z", true},       // the range holds 'Z' and so 'z'
                         {"[Z-a]", "/", true},       // and '\\', and so '/'
                         {"\xC3\x89", "\xC3\xA9", false},   // É and é: only ASCII folds
                         {"a/b", "a\\b", true},
                         {"a\\b", "a/b", true},
                         {"[/]", "\\", true},
                         {"[\\]", "/", true},
                         {"[!/]", "\\", false},
                         {"*/textures/*.png", "C:\\Game\\Textures\\stone.PNG", true},
                         {"*/textures/*.png", "C:\\Game\\Textures.png", false},
                         {"textures/*/*.png", "textures/stone/wall.png", true},
                         {"textures/*/*.png", "textures/wall.png", false},
                     });
}

TEST_F(WildcardTest, MalformedPatternsAreReportedAndMatchNothing) {
  struct Bad {
    std::string pattern;
    std::string text;
    std::string reported;
  };
  // One byte over the limit: the star plus as many letters as the limit allows.
  const std::string tooLong = "*" + std::string(qvx_UtilWildcardMaxPatternLen, 'a');
  // Positions in the reports count from 1, so the set in "*.[ch" opens at byte 3. In "a[]" and
  // "[!]" the bracket that seems to close the set is its first member, which leaves the set open.
  // "[" is reported even for an empty text, and "[abc" is not taken literally. The overlong
  // pattern is quoted by its first 64 bytes, the star and 63 letters.
  const Bad cases[] = {
      {"[abc", "[abc", "The wildcard pattern \"[abc\" is malformed: the set opened at byte 1 is not closed."},
      {"*.[ch", "a.c", "The wildcard pattern \"*.[ch\" is malformed: the set opened at byte 3 is not closed."},
      {"a[]", "a]", "The wildcard pattern \"a[]\" is malformed: the set opened at byte 2 is not closed."},
      {"[!]", "x", "The wildcard pattern \"[!]\" is malformed: the set opened at byte 1 is not closed."},
      {"*[a-", "a", "The wildcard pattern \"*[a-\" is malformed: the set opened at byte 2 is not closed."},
      {"[", "", "The wildcard pattern \"[\" is malformed: the set opened at byte 1 is not closed."},
      {tooLong, "a", "The wildcard pattern \"*" + std::string(63, 'a') + "...\" is malformed: it is longer than 4096 bytes."},
  };
  for (const Bad &c : cases) {
    // Without this the count of one below would include the records of earlier rows.
    m_handler->Clear();
    EXPECT_FALSE(Matches(c.pattern, c.text)) << c.pattern;
    // Must be ASSERT, because the next line reads element 0; a wrong count therefore also skips
    // the remaining rows.
    ASSERT_EQ(m_handler->GetRecords().size(), 1u) << c.pattern;
    const qvx_CEditorMsgHandler::Record &record = m_handler->GetRecords()[0];
    EXPECT_EQ(record.severity, qvx_UtilMsgSevError);
    EXPECT_EQ(record.msg.m_ident, "util/wildcard/util_wildcard.bad_pattern");
    EXPECT_EQ(record.msg.GetLocation(), "cfg.snk:2:12");
    EXPECT_EQ(record.msg.FormatText().GetStr(), c.reported);
  }
  // The longest pattern allowed still works.
  m_handler->Clear();
  // Two stars and the limit minus two letters make exactly the limit, the other side of the
  // boundary that tooLong crosses.
  const std::string longest = "*" + std::string(qvx_UtilWildcardMaxPatternLen - 2, 'a') + "*";
  // The stars take 'x' and 'y', and the capitals match the small letters by folding.
  EXPECT_TRUE(Matches(longest, "x" + std::string(qvx_UtilWildcardMaxPatternLen - 2, 'A') + "y"));
  EXPECT_EQ(m_handler->GetRecords().size(), 0u);
}

TEST_F(WildcardTest, AReportWithoutHandlerIsPrinted) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(qvx_CUtilWildcard::IsMatching(nullptr, "cfg.snk:9:1", "[x", "x"));
  // The bracketed ident at the end of the line is what IdentsIn in the allocation sweeps looks
  // for, so a change of this format affects them too.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cfg.snk:9:1: error: The wildcard pattern \"[x\" is malformed: the set opened at byte 1 is not closed. "
            "[util/wildcard/util_wildcard.bad_pattern]\n");
}

}  // namespace
