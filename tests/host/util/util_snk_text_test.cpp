/*
 * Checks that trees are read from text and written to it exactly: values to the bit, positions to
 * the column, faults to the byte. Most tests run twice through SnkTextPath, whose parameter
 * switches the reader between its SSE2 and portable paths. That switch is shared by all tests, so
 * TearDown sets it back to SSE2. The usual course is Read, Write, Read again and a comparison with
 * IsEqual; for faulty input the first report is compared as "IDENT @ INFO0". The last test feeds
 * damaged documents to both paths and expects the same trees and reports.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"
#include "snk_test_util.h"

namespace {

using snk_test::FirstReport;
using snk_test::NewHandler;
using snk_test::Read;
using snk_test::Show;
using snk_test::Write;

// The reading tests run on each of the text reader's paths: SSE2 (which every x86 build has) and
// the portable one.
class SnkTextPath : public ::testing::TestWithParam<bool> {
 protected:
  // SetTextSimd answers the path that is now in force. If that is not the one asked for, the test
  // fails or is skipped, because going on would run the same path twice and pass for a test of
  // both.
  void SetUp() override {
    if (qvx_CUtilSnkWork::SetTextSimd(GetParam()) == GetParam()) return;
    if (QVX_SNK_SIMD_BUILT) FAIL() << "the SSE2 path should be in this build";
    GTEST_SKIP() << "this build has no SSE2 path";
  }
  void TearDown() override { qvx_CUtilSnkWork::SetTextSimd(true); }
};

// The name generator gives the runs the endings "Sse2" and "Portable" in place of the indexes 0
// and 1.
INSTANTIATE_TEST_SUITE_P(Paths, SnkTextPath, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Sse2" : "Portable"; });

// Reads doc, which must be valid, and checks that text in both forms reads back equal.
qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadValid(const std::string &doc) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read(doc, handler.Get());
  // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded here
  // and null goes back to the caller, who has to check for it.
  EXPECT_TRUE(tree) << doc << "\n" << FirstReport(*handler);
  EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevNote), 0) << doc;
  return tree;
}

// The ASSERT inside leaves this function only, not the test that called it; a caller that wants to
// stop has to ask HasFailure.
void ExpectTextRoundTrip(qvx_CUtilSnkChunk *tree, const std::string &what) {
  for (bool compact : {false, true}) {
    const std::string text = Write(tree, qvx_UtilSnkFormatText, compact);
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(text, handler.Get());
    ASSERT_TRUE(back) << what << "\n" << text << "\n" << FirstReport(*handler);
    EXPECT_TRUE(tree->IsEqual(back.Get())) << what << "\nwritten: " << text << "\nread: " << Show(back.Get());
  }
}

TEST_P(SnkTextPath, ReadsEveryKindOfValue) {
  struct Case {
    const char *doc;
    const char *compact;  // the tree, written compact
  };
  // Some results differ from their source on purpose. The int -0 has no sign to keep and becomes
  // 0, while the float -0.0 stays. Hex covers all 32 bits, so 0xFFFFFFFF is -1. 4.9e-324 comes
  // back as 5e-324, the shortest text of the same double. Values are grouped as ints, floats,
  // strings and chunks, so "s" 1 {a = 2} 2.5 3 is written as 1 3 2.5 "s" {a = 2}.
  const Case cases[] = {
      {"", ""},
      {"  # a comment alone\n\n", ""},
      {"a = 1 -2 0 -0 2147483647 -2147483648", "a = 1 -2 0 0 2147483647 -2147483648\n"},
      {"h = 0x1F 0xff 0x7FFFFFFF 0x80000000 0xFFFFFFFF 0x00000001", "h = 31 255 2147483647 -2147483648 -1 1\n"},
      {"b = true false", "b = 1 0\n"},
      {"f = 0.5 -2. .25 -.5 1e3 -1E-2 7e+1 0.0 -0.0 007.5 1.5e300",
       "f = 0.5 -2.0 0.25 -0.5 1000.0 -0.01 70.0 0.0 -0.0 7.5 1.5e+300\n"},
      {"f = inf -inf nan", "f = inf -inf nan\n"},
      {"f = 4.9e-324 1.7976931348623157e308", "f = 5e-324 1.7976931348623157e+308\n"},
      {R"(s = "a\"b" "\\" "\n\t\r" "\x41\x7f\xC3\xA9" "é€🙂" "" "tab	in")",
       "s = \"a\\\"b\" \"\\\\\" \"\\n\\t\\r\" \"A\\x7Fé\" \"é€🙂\" \"\" \"tab\\tin\"\n"},
      {R"(s = "\xFF\xC3")", "s = \"\\xFF\\xC3\"\n"},
      {"m = \"s\" 1 {a = 2} 2.5 3", "m = 1 3 2.5 \"s\" {a = 2}\n"},
      {"x = { a = 1 } { } y =", "x = {a = 1} {} y =\n"},
      {"x = {a = {b = {c = \"deep\"}}}", "x = {a = {b = {c = \"deep\"}}}\n"},
      {"a = 1{b = 2}\"x\"# no blank needed before a brace, a quote or a comment", "a = 1 \"x\" {b = 2}\n"},
      {"a\n=\n1 # a name and its '=' may stand on different lines", "a = 1\n"},
      {"\xEF\xBB\xBF# BOM\r\na = 1 # c\r\nb = 2\r\n", "a = 1 b = 2\n"},
      {"truex = infinity = nan_ = 1 _ = 2", "truex = infinity = nan_ = 1 _ = 2\n"},
      {"a = 1 c = { a = 1 } # one name in two chunks", "a = 1 c = {a = 1}\n"},
      {"c = { a = 1 } { a = 2 { a = 3 } } a = 4 d = { a = 5 }", "c = {a = 1} {a = 2 {a = 3}} a = 4 d = {a = 5}\n"},
  };
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid(c.doc);
    // ReadValid has recorded the failure already, so the remaining rows still get their turn.
    if (!tree) continue;
    EXPECT_EQ(Write(tree.Get(), qvx_UtilSnkFormatText, true), c.compact) << c.doc;
    ExpectTextRoundTrip(tree.Get(), c.doc);
  }
}

TEST_P(SnkTextPath, KeepsExactValuesAndPositions) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid("a = -0.0 0x80000000\n  b = { c = \"x\" }\n");
  ASSERT_TRUE(tree);
  qvx_CUtilSnkField *a = tree->FindField("a");
  ASSERT_TRUE(a);
  // The sign has to be asked for, since -0.0 == 0.0 holds.
  EXPECT_TRUE(std::signbit(a->GetFloatAt(0)));
  EXPECT_EQ(a->GetIntAt(0), INT32_MIN);
  EXPECT_EQ(a->GetInfo(), "doc.snk:1:1");
  EXPECT_EQ(a->GetFloatPos(0).col, 5);
  // The values lie in separate lists, but their columns are those of the text: -0.0 fills columns
  // 5 to 8, and after one blank the hex int starts at 10.
  EXPECT_EQ(a->GetIntPos(0).col, 10);
  qvx_CUtilSnkField *b = tree->FindField("b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetInfo(), "doc.snk:2:3");
  qvx_CUtilSnkChunk *chunk = b->GetChunkAt(0);
  EXPECT_EQ(chunk->GetInfo(), "doc.snk:2:7");
  EXPECT_EQ(qvx_UtilSnkInfoOf(chunk->GetSource(), chunk->FindField("c")->GetStrPos(0)), "doc.snk:2:13");
  EXPECT_EQ(tree->GetInfo(), "doc.snk:1:1");
}

// The correctly rounded value of a decimal text: strtod's (in the tests' C locale), since the
// 32-bit toolchain's from_chars rounds some decimals twice on the x87 unit.
double Rounded(const std::string &text) { return std::strtod(text.c_str(), nullptr); }

// Stricter than ==, which takes 0.0 and -0.0 for equal, and looser for nan, which equals itself
// here if the bits agree.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads "f = TEXTS..." and expects the floats' exact bits.
void ExpectFloats(const std::vector<std::string> &texts, const std::vector<double> &expected) {
  // All numbers go into one field, so each is also read with close neighbours on both sides.
  std::string doc = "f =";
  for (const std::string &text : texts) doc += ' ' + text;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid(doc);
  ASSERT_TRUE(tree);
  qvx_CUtilSnkField *f = tree->FindField("f");
  // The count comes first: a number taken for an int would land in the other list, and every later
  // float would be compared with the wrong text.
  ASSERT_EQ(f->GetFloatCnt(), static_cast<int>(expected.size()));
  for (int i = 0; i < f->GetFloatCnt(); ++i) ASSERT_TRUE(SameBits(f->GetFloatAt(i), expected[i])) << texts[i];
}

// Every length of int part and fraction, with and without an exponent, must read as the
// correctly rounded double.
TEST_P(SnkTextPath, FloatsReadCorrectlyRounded) {
  // A fixed seed gives the same numbers in each run and on both paths, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  std::vector<double> expected;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (rng() % 2) text += '-';
    // Up to 20 digits on either side of the point, while only 19 are sure to fit in 64 bits. The
    // number of digits may also be 0, as in ".25" or "7.".
    const int intDigits = static_cast<int>(rng() % 21);
    for (int d = 0; d < intDigits; ++d) text += static_cast<char>('0' + rng() % 10);
    const int fracDigits = static_cast<int>(rng() % 21);
    // Without int digits the point is needed, or the text could be empty or a bare exponent.
    const bool point = intDigits == 0 || fracDigits > 0 || rng() % 2;
    if (point) {
      text += '.';
      // The second condition forces one fraction digit when there is no int part, since "." alone
      // is not a number. After int digits the fraction may stay empty.
      for (int d = 0; d < fracDigits || (intDigits == 0 && d == 0); ++d) text += static_cast<char>('0' + rng() % 10);
    }
    // Without a point, only an exponent makes a float.
    if (!point || rng() % 3 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
    texts.push_back(text);
    expected.push_back(Rounded(text));
  }
  ExpectFloats(texts, expected);
}

// The shortest text of any double (as the writer writes it) reads back to the same bits.
TEST_P(SnkTextPath, FloatsRoundTripBitForBit) {
  std::mt19937_64 rng(3);
  std::vector<double> values;
  std::vector<std::string> texts;
  while (values.size() < 20000) {
    // Random bits reach every exponent, very small and very large values included, which a random
    // number from a range would hardly do.
    const std::uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Infinities and NaNs are words in the text and have no digits to round. A NaN with its sign
    // set could also be written as "-nan", which the reader refuses.
    if (!std::isfinite(value)) continue;
    // Every magnitude from the bits, and the everyday ones: coordinates, shares of one.
    if (values.size() % 3 == 1) value = std::ldexp(static_cast<double>(bits >> 11), -53) * 2000.0 - 1000.0;
    // The divisor is larger than the largest numerator, 100000, so the share lies between 0 and 1
    // and reaches neither.
    if (values.size() % 3 == 2) value = static_cast<double>(bits % 100000 + 1) / 100003.0;
    // The shortest text of a double takes at most 24 characters, as in "-1.7976931348623157e+308",
    // so to_chars cannot run out of room.
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    std::string written(text, end.ptr);
    // A whole value may come out as digits alone, such as "100", which would be read as an int.
    // Texts with a point or an exponent are floats already and stay as they are.
    if (written.find_first_not_of("-0123456789") == std::string::npos) written += ".0";
    values.push_back(value);
    texts.push_back(written);
  }
  ExpectFloats(texts, values);
}

// Numbers of every length, at the document's start, in its middle and at its end (where the
// reader's wide loads would pass the document's bounds and it takes its careful path), read to
// their values, and malformed or out-of-range ones are refused at their first byte.
TEST_P(SnkTextPath, NumbersOfEveryShapeAnywhere) {
  std::mt19937 rng(19);
  // With leadingZero false the first digit is drawn from 1 to 9, so the number cannot be refused
  // for a leading zero.
  auto digits = [&rng](int cnt, bool leadingZero) {
    std::string text;
    for (int i = 0; i < cnt; ++i) text += static_cast<char>('0' + (i == 0 && !leadingZero ? 1 + rng() % 9 : rng() % 10));
    return text;
  };
  const std::string padding(60, ' ');
  for (int intLen = 0; intLen <= 21; ++intLen) {
    // A fraction length of -1 means no point at all, and 0 means a point with nothing behind it,
    // as in "12.".
    for (int fracLen = -1; fracLen <= 21; ++fracLen) {
      // These would have no digit at all, just a sign or a point, and are faults rather than
      // numbers.
      if (intLen == 0 && fracLen <= 0) continue;
      // Odd variants are negative, 2 and 3 carry an exponent, and in 4 and 5 a float may start
      // with a zero.
      for (int variant = 0; variant < 6; ++variant) {
        std::string number = variant % 2 ? "-" : "";
        // Ints without a leading zero (a leading zero is a fault of its own, below); floats with one at times.
        number += digits(intLen, fracLen >= 0 && variant >= 4);
        if (fracLen >= 0) number += '.' + digits(fracLen, true);
        if (variant == 2 || variant == 3) number += "e-7";
        // The exponent alone makes a float, so "12e-7" counts as one although its fraction length
        // is -1.
        const bool isFloat = fracLen >= 0 || variant == 2 || variant == 3;
        const std::string docs[] = {"a = " + number, "a =" + padding + number + padding, padding + "a = " + number};
        for (const std::string &doc : docs) {
          qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
          qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read(doc, handler.Get());
          // std::stoll throws when the digits do not fit, so longer numbers get 0 here; they are
          // kept out of range by their length in the next line. The substr skips the minus, and
          // for floats the parse just stops at the point or the exponent.
          const long long magnitude = intLen > 0 && intLen <= 12 ? std::stoll(number.substr(variant % 2)) : 0;
          // The negative side reaches one further: -2147483648 fits in an int, 2147483648 does
          // not.
          const bool inRange = intLen <= 10 && magnitude <= (variant % 2 ? 2147483648LL : 2147483647LL);
          if (!isFloat && !inRange) {
            EXPECT_FALSE(tree) << doc;
            EXPECT_EQ(handler->GetCntOf("util/snk/util_snk_text.number_range"), 1) << doc;
            continue;
          }
          ASSERT_TRUE(tree) << doc << "\n" << FirstReport(*handler);
          qvx_CUtilSnkField *a = tree->FindField("a");
          ASSERT_TRUE(a);
          if (isFloat) {
            ASSERT_EQ(a->GetFloatCnt(), 1) << doc;
            EXPECT_TRUE(SameBits(a->GetFloatAt(0), Rounded(number))) << doc;
            // Columns count from 1 and find from 0. The minus belongs to the number, so the column
            // is that of the sign.
            EXPECT_EQ(a->GetFloatPos(0).col, static_cast<int>(doc.find(number)) + 1) << doc;
          } else {
            ASSERT_EQ(a->GetIntCnt(), 1) << doc;
            // The expected value is computed as a long long, because the magnitude 2147483648 does
            // not fit in an int before it is negated.
            EXPECT_EQ(a->GetIntAt(0), variant % 2 ? -magnitude : magnitude) << doc;
            EXPECT_EQ(a->GetIntPos(0).col, static_cast<int>(doc.find(number)) + 1) << doc;
          }
        }
      }
    }
  }
  // A number runs on until something that may end it, so "12a" and "1.0=2" are one bad number each
  // and not a number followed by something else. The report points at the first byte of the whole,
  // not at the byte that spoils it.
  const struct {
    const char *number;
    const char *ident;
  } faults[] = {{"0123", "bad_number"},  {"1.2.3", "bad_number"}, {"12a", "bad_number"}, {"1.5x", "bad_number"},
                {"-", "bad_number"},     {".", "bad_number"},     {"1e", "bad_number"},  {"1.0=2", "bad_number"},
                {"2147483648", "number_range"}, {"-2147483649", "number_range"}, {"99999999999", "number_range"}};
  for (const auto &fault : faults) {
    for (const std::string &doc : {"a = " + std::string(fault.number), "a =" + padding + fault.number + padding,
                                   padding + "a = " + fault.number}) {
      qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
      EXPECT_FALSE(Read(doc, handler.Get())) << doc;
      // With "0123" the three documents expect columns 5, 64 and 65: after "a = ", after "a =" and
      // 60 blanks, and after 60 blanks and "a = ".
      EXPECT_EQ(FirstReport(*handler), std::string("util/snk/util_snk_text.") + fault.ident + " @ doc.snk:1:" +
                                           std::to_string(doc.find(fault.number) + 1))
          << doc;
    }
  }
}

TEST(SnkText, WritesTheCanonicalForm) {
  // The source is cramped and mixes its kinds: c has no values because d= follows at once, and 2.5
  // stands before 100. The written form puts ints first and chunks last, indents by four blanks
  // for each level, and lets a further chunk follow the closing brace on the same line.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid("a = {b={}c=d=\"s\" 1 { x = 1.0 } } {} 2.5 100 e = ");
  ASSERT_TRUE(tree);
  EXPECT_EQ(Write(tree.Get(), qvx_UtilSnkFormatText),
            "a = 100 2.5 {\n"
            "    b = {}\n"
            "    c =\n"
            "    d = 1 \"s\" {\n"
            "        x = 1.0\n"
            "    }\n"
            "} {}\n"
            "e =\n");
}

TEST_P(SnkTextPath, RandomTreesRoundTrip) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, snk_test::TreeShape());
    ExpectTextRoundTrip(tree.Get(), "tree " + std::to_string(i));
    // Stops at the first tree that fails, as the failures of the trees after it would bury the
    // first one.
    if (HasFailure()) return;
  }
}

TEST_P(SnkTextPath, LargeTreesRoundTrip) {
  std::mt19937 rng(5);
  snk_test::TreeShape shape;
  shape.maxDepth = 4;
  shape.maxFields = 12;
  shape.maxVals = 8;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, shape);
  // A chunk of many fields, and one field of many values.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> wide(new qvx_CUtilSnkChunk);
  // The field holds the chunk itself and not a copy, so the fields that wide gets afterwards
  // belong to the tree too.
  tree->ObtainField("wide")->AddChunk(wide.Get());
  for (int i = 0; i < 5000; ++i) wide->ObtainField(("f" + std::to_string(i)).c_str())->AddInt(i);
  qvx_CUtilSnkField *longField = tree->ObtainField("long");
  // Multiples of an eighth are exact in binary, so the values themselves involve no rounding.
  for (int i = 0; i < 20000; ++i) longField->AddFloat(i * 0.125);
  ExpectTextRoundTrip(tree.Get(), "large tree");
}

TEST_P(SnkTextPath, MalformedDocumentsAreLocatedErrors) {
  struct Case {
    // A std::string, since one document holds a zero byte and would end there as a C string. In
    // the document that opens with a BOM the literal is split before the "a", which would
    // otherwise be read as one more hex digit of \xBF.
    std::string doc;
    const char *report;  // "IDENT @ INFO0"
  };
  // Number faults and unterminated strings are located at the start of the value, but a bad
  // escape, control character or UTF-8 sequence at its own first byte inside the string. An
  // unclosed chunk is located at the end of the document, as in 2:7 right after " b = 1". A BOM
  // takes up no column, a tab takes one, and "\r\n" ends one line.
  const Case cases[] = {
      {"a = 1\n  = 2", "util/snk/util_snk_text.unexpected @ doc.snk:2:3"},
      {"a = 1 }", "util/snk/util_snk_text.unexpected @ doc.snk:1:7"},
      {"a = 1 @", "util/snk/util_snk_text.unexpected @ doc.snk:1:7"},
      {"a = 1 +1", "util/snk/util_snk_text.unexpected @ doc.snk:1:7"},
      {"\xC3\xA9 = 1", "util/snk/util_snk_text.unexpected @ doc.snk:1:1"},
      {"a = true-1", "util/snk/util_snk_text.unexpected @ doc.snk:1:9"},
      {"\xEF\xBB\xBF" "a = ?", "util/snk/util_snk_text.unexpected @ doc.snk:1:5"},
      {"a = 1\r\nb = ?", "util/snk/util_snk_text.unexpected @ doc.snk:2:5"},
      {"\ta = ?", "util/snk/util_snk_text.unexpected @ doc.snk:1:6"},
      {"a = \f", "util/snk/util_snk_text.unexpected @ doc.snk:1:5"},
      {"1", "util/snk/util_snk_text.expected_name @ doc.snk:1:1"},
      {"{ a = 1 }", "util/snk/util_snk_text.expected_name @ doc.snk:1:1"},
      {"true = 1", "util/snk/util_snk_text.expected_name @ doc.snk:1:1"},
      {"a = { \"x\" }", "util/snk/util_snk_text.expected_name @ doc.snk:1:7"},
      {"a = 1 b", "util/snk/util_snk_text.expected_eq @ doc.snk:1:7"},
      {"a = mesh", "util/snk/util_snk_text.expected_eq @ doc.snk:1:5"},
      {"a = 1\na = 2", "util/snk/util_snk_text.duplicate_name @ doc.snk:2:1"},
      {"a = { b = 1 b = 2 }", "util/snk/util_snk_text.duplicate_name @ doc.snk:1:13"},
      {"a = 1 c = { a = 2 } a = 3", "util/snk/util_snk_text.duplicate_name @ doc.snk:1:21"},
      {"c = { a = 2 { a = 1 } } a = 3 c = 4", "util/snk/util_snk_text.duplicate_name @ doc.snk:1:31"},
      {"a = 12abc", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 007", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 0x", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 0xG", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 0X1F", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = -0x1", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 1.2.3", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = .", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = -", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = --1", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 1e", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 1e+", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = -infx", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = -nan", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 1=2", "util/snk/util_snk_text.bad_number @ doc.snk:1:5"},
      {"a = 2147483648", "util/snk/util_snk_text.number_range @ doc.snk:1:5"},
      {"a = -2147483649", "util/snk/util_snk_text.number_range @ doc.snk:1:5"},
      {"a = 99999999999999999999999", "util/snk/util_snk_text.number_range @ doc.snk:1:5"},
      {"a = 0x123456789", "util/snk/util_snk_text.number_range @ doc.snk:1:5"},
      {"a = 1e400", "util/snk/util_snk_text.number_range @ doc.snk:1:5"},
      {"a = -1e-400", "util/snk/util_snk_text.number_range @ doc.snk:1:5"},
      {"a = \"abc", "util/snk/util_snk_text.unterminated_string @ doc.snk:1:5"},
      {"a = \"ab\nc\"", "util/snk/util_snk_text.unterminated_string @ doc.snk:1:5"},
      {"a = \"ab\r\n\"", "util/snk/util_snk_text.unterminated_string @ doc.snk:1:5"},
      {"a = \"a\\n\\", "util/snk/util_snk_text.unterminated_string @ doc.snk:1:5"},
      {"a = \"\\q\"", "util/snk/util_snk_text.bad_escape @ doc.snk:1:6"},
      {"a = \"x\\x4\"", "util/snk/util_snk_text.bad_escape @ doc.snk:1:7"},
      {"a = \"\\u0041\"", "util/snk/util_snk_text.bad_escape @ doc.snk:1:6"},
      {"a = \"\\x00\"", "util/snk/util_snk_text.zero_char @ doc.snk:1:6"},
      {"a = \"\x01\"", "util/snk/util_snk_text.control_char @ doc.snk:1:6"},
      {std::string("a = \"\0\"", 7), "util/snk/util_snk_text.control_char @ doc.snk:1:6"},
      {"a = \"\xC3(\"", "util/snk/util_snk_text.bad_utf8 @ doc.snk:1:6"},
      {"a = \"\xC0\x80\"", "util/snk/util_snk_text.bad_utf8 @ doc.snk:1:6"},
      {"a = \"\xED\xA0\x80\"", "util/snk/util_snk_text.bad_utf8 @ doc.snk:1:6"},
      {"a = \"\xF4\x90\x80\x80\"", "util/snk/util_snk_text.bad_utf8 @ doc.snk:1:6"},
      {"a = \"\xE2\x82", "util/snk/util_snk_text.bad_utf8 @ doc.snk:1:6"},
      {"a = \"\\t\xFF\"", "util/snk/util_snk_text.bad_utf8 @ doc.snk:1:8"},
      {"a = {\n b = 1", "util/snk/util_snk_text.unterminated_chunk @ doc.snk:2:7"},
      {"a = { b = { }", "util/snk/util_snk_text.unterminated_chunk @ doc.snk:1:14"},
  };
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    EXPECT_FALSE(Read(c.doc, handler.Get())) << c.doc;
    EXPECT_EQ(FirstReport(*handler), c.report) << c.doc;
    // Reading stops at the first fault, so later ones in the same document bring no further
    // errors.
    EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 1) << c.doc;
  }
}

TEST_P(SnkTextPath, ReportsSayWhatWasExpected) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  Read("a = { b = 1 b = 2 }", handler.Get());
  // Checked before the record is indexed, as an empty list would make [0] invalid.
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  // The report stands at the second b, column 13, and its text also names the first one at column
  // 7, so the reader has to keep where each field began.
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatReport(qvx_UtilMsgSevError).GetStr(),
               "doc.snk:1:13: error: The field \"b\" is in this chunk already (at doc.snk:1:7): names are unique "
               "within a chunk. [util/snk/util_snk_text.duplicate_name]");
  handler->Clear();
  Read("a = {\n", handler.Get());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatText().GetStr(),
               "The chunk that opens at doc.snk:1:5 is not closed: expected '}' before the end of the document.");
  handler->Clear();
  // Directly after the opening brace only a name or '}' can come, so the 1 is reported and the '~'
  // behind it is never reached.
  Read("a = { 1 ~", handler.Get());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatText().GetStr(), "A value cannot stand here: expected a field name (name = values).");
  handler->Clear();
  // Here a value has been read, so another value, a new name or the closing brace could follow,
  // and the message lists all three.
  Read("a = { b = 1 ~", handler.Get());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatText().GetStr(),
               "Unexpected '~': expected a value, a field name or '}'.");
}

// Nested(2) is "a = {a = {}}". Each opening takes five characters, which the expected column in
// the nesting test relies on.
std::string Nested(int depth) {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "a = {";
  for (int i = 0; i < depth; ++i) doc += "}";
  return doc;
}

TEST_P(SnkTextPath, NestingIsLimited) {
  // The limit itself is still allowed, in reading as well as in writing.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid(Nested(qvx_UtilSnkMaxDepth));
  ASSERT_TRUE(tree);
  ExpectTextRoundTrip(tree.Get(), "deepest");

  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  EXPECT_FALSE(Read(Nested(qvx_UtilSnkMaxDepth + 1), handler.Get()));
  // The openings within the limit take five characters each, and the brace that goes too far is
  // the fifth character of the next one.
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_text.too_deep @ doc.snk:1:" +
                                       std::to_string(5 * qvx_UtilSnkMaxDepth + 5));
  // Far deeper than the limit: still one clear error, no crash.
  handler->Clear();
  std::string deeper;
  for (int i = 0; i < 100000; ++i) deeper += "a={";
  EXPECT_FALSE(Read(deeper, handler.Get()));
  // None of these braces is closed either, but reading ends at the first one past the limit, so
  // the error comes once and not for each deeper level.
  EXPECT_EQ(handler->GetCntOf("util/snk/util_snk_text.too_deep"), 1);
}

TEST_P(SnkTextPath, KeepPartialAnswersTheTreeUpToTheError) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read("a = 1 2 b = { c = 3 d = \"x\" @ } e = 4", handler.Get(), true);
  ASSERT_TRUE(tree);
  // What was read before the '@' stays, the open chunk of b included, while the rest of the
  // document, with e = 4, is not read.
  EXPECT_EQ(Show(tree.Get()), "a = 1 2 b = {c = 3 d = \"x\"}\n");
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_text.unexpected @ doc.snk:1:29");
  // A duplicate is left out.
  tree = Read("a = 1 b = 2 a = 3", handler.Get(), true);
  ASSERT_TRUE(tree);
  // The second a is dropped together with its 3, and the first keeps its value.
  EXPECT_EQ(Show(tree.Get()), "a = 1 b = 2\n");
}

TEST(SnkText, WriterRefusesWhatTextCannotCarry) {
  struct Case {
    const char *what;
    const char *ident;
  };
  // The tree itself accepts all of these; it is the text form that has no way to carry them. The
  // names in the first column choose what is built below.
  const Case cases[] = {{"bad name", "util/snk/util_snk_text.bad_name"},
                        {"reserved name", "util/snk/util_snk_text.bad_name"},
                        {"zero byte", "util/snk/util_snk_text.zero_byte"},
                        {"too deep", "util/snk/util_snk_text.too_deep"}};
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree(new qvx_CUtilSnkChunk);
    tree->ObtainField("fine")->AddInt(1);
    const std::string what = c.what;
    if (what == "bad name") tree->ObtainField("two words");
    // As a name, nan could not be told from the float value when the text is read back.
    if (what == "reserved name") tree->ObtainField("nan");
    // The length is given because the text has a zero in the middle. The reader refuses "\x00", so
    // there is no escape the writer could use for it.
    if (what == "zero byte") tree->ObtainField("s")->AddStr(qvx_CUtilStr("a\0b", 3));
    if (what == "too deep") {
      qvx_CUtilSnkChunk *at = tree.Get();
      // The <= makes one level more than the limit allows.
      for (int i = 0; i <= qvx_UtilSnkMaxDepth; ++i) {
        qvx_CUtilPtr<qvx_CUtilSnkChunk> inner(new qvx_CUtilSnkChunk);
        at->ObtainField("a")->AddChunk(inner.Get());
        // The field that was just given the chunk keeps it alive, so the plain pointer stays valid
        // after inner is gone.
        at = inner.Get();
      }
    }
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilMemStream> stream(new qvx_CUtilMemStream(handler.Get(), "out.snk"));
    // The info passed in locates the report, not the stream's name "out.snk", since a tree built
    // in code has no position of its own to point at.
    EXPECT_FALSE(qvx_CUtilSnkWork::WriteStream(handler.Get(), "cfg.snk:3:4", stream.Get(), false,
                                               qvx_UtilSnkFormatText, tree.Get()))
        << c.what;
    // The stream is marked as failed as well, so that code which holds only the stream can tell
    // that its content is not to be used.
    EXPECT_TRUE(stream->IsFailed()) << c.what;
    EXPECT_EQ(FirstReport(*handler), std::string(c.ident) + " @ cfg.snk:3:4") << c.what;
  }
}

}  // namespace

// Everything a read tree tells: its text and the position of every chunk, field and value.
std::string ShowWithPositions(qvx_CUtilSnkChunk *chunk) {
  // The text alone would hide a wrong position. "a = 1" gives its text and then " 1:1 1:1 1:5",
  // for the root, the field and the int.
  std::string out = Show(chunk);
  auto pos = [&out](qvx_CUtilSnkPos at) { out += ' ' + std::to_string(at.line) + ':' + std::to_string(at.col); };
  // A lambda cannot call itself by name, so the recursion sits in a static function of a local
  // struct and takes the lambda as an argument.
  struct Walk {
    static void Chunk(qvx_CUtilSnkChunk *c, const decltype(pos) &at) {
      at(c->GetPos());
      for (int f = 0; f < c->GetFieldCnt(); ++f) {
        qvx_CUtilSnkField *field = c->GetFieldAt(f);
        at(field->GetPos());
        // Positions come list by list in a fixed order, so two equal trees give equal strings.
        for (int i = 0; i < field->GetIntCnt(); ++i) at(field->GetIntPos(i));
        for (int i = 0; i < field->GetFloatCnt(); ++i) at(field->GetFloatPos(i));
        for (int i = 0; i < field->GetStrCnt(); ++i) at(field->GetStrPos(i));
        for (int i = 0; i < field->GetChunkCnt(); ++i) Chunk(field->GetChunkAt(i), at);
      }
    }
  };
  Walk::Chunk(chunk, pos);
  return out;
}

// What a read answers and reports, in full.
std::string Outcome(const std::string &doc, bool keepPartial) {
  // A fresh handler for each read, so the outcome holds the reports of this document alone.
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read(doc, handler.Get(), keepPartial);
  // An empty tree has an empty text, so null needs a word of its own to be told apart from it.
  std::string out = tree ? ShowWithPositions(tree.Get()) : "<null>";
  for (const qvx_CEditorMsgHandler::Record &record : handler->GetRecords())
    out += "\n" + std::string(record.msg.FormatReport(record.severity).GetStr());
  return out;
}

// The two paths read every document alike: random trees' texts with bytes replaced, inserted and
// cut, so that faults of every kind stand at every place, near the document's edges too.
TEST(SnkText, PathsReadEveryDocumentAlike) {
  if (!qvx_CUtilSnkWork::SetTextSimd(true)) {
    if (QVX_SNK_SIMD_BUILT) FAIL() << "the SSE2 path should be in this build";
    GTEST_SKIP() << "this build has no SSE2 path";
  }
  static const char kBytes[] = "0123456789.-+eExa_z \t\r\n\"\\{}=#\x01\x7F\xC3\xA9\xFF";
  std::mt19937 rng(23);
  for (int i = 0; i < 600; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, snk_test::TreeShape());
    std::string doc = Write(tree.Get(), qvx_UtilSnkFormatText, i % 2 == 1);
    // Up to three changes, each applied to the result of the one before. A cut can empty the
    // document, and the loop has to end then because at is taken modulo its size.
    for (int m = static_cast<int>(rng() % 4); m > 0 && !doc.empty(); --m) {
      const std::size_t at = rng() % doc.size();
      // The size of the array includes the closing zero, which is left out of the draw.
      const char byte = kBytes[rng() % (sizeof kBytes - 1)];
      switch (rng() % 3) {
        case 0:
          doc[at] = byte;
          break;
        case 1:
          doc.insert(at, 1, byte);
          break;
        default:
          // erase stops at the end of the string, so a cut near the end may take fewer than the 1
          // to 8 bytes drawn.
          doc.erase(at, 1 + rng() % 8);
          break;
      }
    }
    for (bool keepPartial : {false, true}) {
      qvx_CUtilSnkWork::SetTextSimd(true);
      const std::string simd = Outcome(doc, keepPartial);
      qvx_CUtilSnkWork::SetTextSimd(false);
      const std::string portable = Outcome(doc, keepPartial);
      // Set back before the comparison, since a failing ASSERT leaves the test at once and would
      // let later tests run on the portable path.
      qvx_CUtilSnkWork::SetTextSimd(true);
      ASSERT_EQ(simd, portable) << doc;
    }
  }
}
