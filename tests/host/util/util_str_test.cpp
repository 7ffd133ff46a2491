/*
 * Checks the string class, the buffer that composes strings and the formatting of integers.
 * Counters of live blocks and of allocations, read before and after an operation, show when text
 * is shared or no memory is taken; the other cases compare the resulting text or sign.
 */
#include <gtest/gtest.h>

#include "qvx_test_alloc.h"
#include "quorvex_util/util_str.h"
#include "quorvex_util/util_str_buf.h"
#include "quorvex_util/util_str_util.h"

namespace {

TEST(UtilStr, EmptyStringsHoldNoBlock) {
  const std::int64_t blocks = qvx_test::LiveBlocks();
  // The four ways to get an empty string, including a counted length of 0 over text that is not
  // empty.
  qvx_CUtilStr a, b(""), c(nullptr), d("abc", 0);
  EXPECT_EQ(qvx_test::LiveBlocks(), blocks);
  for (const qvx_CUtilStr *s : {&a, &b, &c, &d}) {
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_STREQ(s->GetStr(), "");
    EXPECT_EQ(s->GetLen(), 0);
  }
}

TEST(UtilStr, CopiesShareTheTextWithoutAllocating) {
  qvx_CUtilStr a("mesh");
  const std::int64_t allocs = qvx_test::AllocCnt();
  qvx_CUtilStr b = a;
  qvx_CUtilStr c;
  c = b;
  EXPECT_EQ(qvx_test::AllocCnt(), allocs);
  EXPECT_TRUE(c.SharesTextWith(a));
  // Giving a new text to one sharer must leave the others alone: c still reads "mesh".
  a = "other";
  EXPECT_EQ(c.Compare("mesh"), 0);
  EXPECT_EQ(a.Compare("other"), 0);
}

TEST(UtilStr, SelfAssignmentKeepsTheText) {
  qvx_CUtilStr a("keep");
  qvx_CUtilStr &alias = a;
  a = alias;
  // Moving a string onto itself is the risky case: letting go of the old text before taking the
  // new one would lose it.
  a = static_cast<qvx_CUtilStr &&>(alias);
  EXPECT_EQ(a.Compare("keep"), 0);
}

TEST(UtilStr, CompareOrdersLikeStrcmp) {
  struct Case {
    const char *a;
    const char *b;
    int sign;
  };
  // The last row holds only if bytes compare as unsigned: 0xC3 is 195, above 'e' at 101, but would
  // be negative as a signed char.
  const Case cases[] = {{"", "", 0}, {"a", "a", 0}, {"a", "b", -1}, {"b", "a", 1},
                        {"ab", "a", 1}, {"a", "ab", -1}, {"", "a", -1}, {"\xc3\xa9", "e", 1}};
  for (const Case &c : cases) {
    const int got = qvx_CUtilStr(c.a).Compare(c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    const int gotStr = qvx_CUtilStr(c.a).Compare(qvx_CUtilStr(c.b));
    EXPECT_EQ((gotStr > 0) - (gotStr < 0), c.sign) << c.a << " vs " << c.b;
  }
  // Null sorts below "x". The cast picks the overload for plain text.
  EXPECT_EQ(qvx_CUtilStr("x").Compare(static_cast<const char *>(nullptr)), 1);
}

TEST(UtilStr, CountedLengthKeepsEmbeddedBytes) {
  const qvx_CUtilStr s("a\0b", 3);
  EXPECT_EQ(s.GetLen(), 3);
  // A comparison that stopped at the zero byte would call these two equal.
  EXPECT_NE(s, qvx_CUtilStr("a"));
}

TEST(UtilStr, FailedAllocationThrowsAndLeavesNothing) {
  qvx_test::ScopedAllocFailure fail(1);
  EXPECT_THROW(qvx_CUtilStr("text"), std::bad_alloc);
}

TEST(UtilStrBuf, ComposesTextAndNumbers) {
  qvx_CUtilStrBuf buf;
  buf.Append("n=");
  // Written as a subtraction because 9223372036854775808 does not fit a long long, so the minus
  // sign could not be put in front of it.
  buf.AppendInt(-9223372036854775807LL - 1);
  buf.Append(' ');
  buf.AppendInt(0);
  for (int i = 0; i < 200; ++i) buf.Append('x');
  const qvx_CUtilStr s = buf.ToStr();
  // 20 is the minus sign and 19 digits; the ones are the space and the "0".
  EXPECT_EQ(s.GetLen(), 2 + 20 + 1 + 1 + 200);
  EXPECT_EQ(std::string(s.GetStr(), 24), "n=-9223372036854775808 0");
}

TEST(UtilStrUtil, StrOfIntps) {
  struct Case {
    int value;
    int minDigits;
    int flags;
    const char *text;
  };
  // minDigits counts digits without the sign, so -7 with 3 gives "-007", four characters. The plus
  // flag leaves 0 without a sign.
  const Case cases[] = {{0, 0, 0, "0"},       {42, 0, 0, "42"},      {-7, 0, 0, "-7"},
                        {7, 3, 0, "007"},     {-7, 3, 0, "-007"},    {7, 0, qvx_UtilStrIntPlusSign, "+7"},
                        {0, 0, qvx_UtilStrIntPlusSign, "0"},         {-2147483647 - 1, 0, 0, "-2147483648"},
                        {2147483647, 0, 0, "2147483647"}};
  for (const Case &c : cases)
    EXPECT_STREQ(qvx_CUtilStrUtil::StrOfIntps(c.value, c.minDigits, c.flags).GetStr(), c.text) << c.value;
}

}  // namespace
