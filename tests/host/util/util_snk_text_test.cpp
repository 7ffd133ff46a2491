#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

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

// Reads doc, which must be valid, and checks that text in both forms reads back equal.
qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadValid(const std::string &doc) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read(doc, handler.Get());
  EXPECT_TRUE(tree) << doc << "\n" << FirstReport(*handler);
  EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevNote), 0) << doc;
  return tree;
}

void ExpectTextRoundTrip(qvx_CUtilSnkChunk *tree, const std::string &what) {
  for (bool compact : {false, true}) {
    const std::string text = Write(tree, qvx_UtilSnkFormatText, compact);
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(text, handler.Get());
    ASSERT_TRUE(back) << what << "\n" << text << "\n" << FirstReport(*handler);
    EXPECT_TRUE(tree->IsEqual(back.Get())) << what << "\nwritten: " << text << "\nread: " << Show(back.Get());
  }
}

TEST(SnkText, ReadsEveryKindOfValue) {
  struct Case {
    const char *doc;
    const char *compact;  // the tree, written compact
  };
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
    if (!tree) continue;
    EXPECT_EQ(Write(tree.Get(), qvx_UtilSnkFormatText, true), c.compact) << c.doc;
    ExpectTextRoundTrip(tree.Get(), c.doc);
  }
}

TEST(SnkText, KeepsExactValuesAndPositions) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid("a = -0.0 0x80000000\n  b = { c = \"x\" }\n");
  ASSERT_TRUE(tree);
  qvx_CUtilSnkField *a = tree->FindField("a");
  ASSERT_TRUE(a);
  EXPECT_TRUE(std::signbit(a->GetFloatAt(0)));
  EXPECT_EQ(a->GetIntAt(0), INT32_MIN);
  EXPECT_EQ(a->GetInfo(), "doc.snk:1:1");
  EXPECT_EQ(a->GetFloatPos(0).col, 5);
  EXPECT_EQ(a->GetIntPos(0).col, 10);
  qvx_CUtilSnkField *b = tree->FindField("b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetInfo(), "doc.snk:2:3");
  qvx_CUtilSnkChunk *chunk = b->GetChunkAt(0);
  EXPECT_EQ(chunk->GetInfo(), "doc.snk:2:7");
  EXPECT_EQ(qvx_UtilSnkInfoOf(chunk->GetSource(), chunk->FindField("c")->GetStrPos(0)), "doc.snk:2:13");
  EXPECT_EQ(tree->GetInfo(), "doc.snk:1:1");
}

// The reader's own decimal conversion must agree with from_chars on every input.
TEST(SnkText, FloatsReadAsFromChars) {
  std::mt19937 rng(7);
  std::string doc = "f =";
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (rng() % 2) text += '-';
    const int intDigits = static_cast<int>(rng() % 21);
    for (int d = 0; d < intDigits; ++d) text += static_cast<char>('0' + rng() % 10);
    const int fracDigits = static_cast<int>(rng() % 21);
    const bool point = intDigits == 0 || fracDigits > 0 || rng() % 2;
    if (point) {
      text += '.';
      for (int d = 0; d < fracDigits || (intDigits == 0 && d == 0); ++d) text += static_cast<char>('0' + rng() % 10);
    }
    // Without a point, only an exponent makes a float.
    if (!point || rng() % 3 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
    texts.push_back(text);
    doc += ' ' + text;
  }
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid(doc);
  ASSERT_TRUE(tree);
  qvx_CUtilSnkField *f = tree->FindField("f");
  ASSERT_EQ(f->GetFloatCnt(), static_cast<int>(texts.size()));
  for (int i = 0; i < f->GetFloatCnt(); ++i) {
    double expected = 0;
    std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), expected);
    const double got = f->GetFloatAt(i);
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << texts[i];
  }
}

TEST(SnkText, WritesTheCanonicalForm) {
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

TEST(SnkText, RandomTreesRoundTrip) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, snk_test::TreeShape());
    ExpectTextRoundTrip(tree.Get(), "tree " + std::to_string(i));
    if (HasFailure()) return;
  }
}

TEST(SnkText, LargeTreesRoundTrip) {
  std::mt19937 rng(5);
  snk_test::TreeShape shape;
  shape.maxDepth = 4;
  shape.maxFields = 12;
  shape.maxVals = 8;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, shape);
  // A chunk of many fields, and one field of many values.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> wide(new qvx_CUtilSnkChunk);
  tree->ObtainField("wide")->AddChunk(wide.Get());
  for (int i = 0; i < 5000; ++i) wide->ObtainField(("f" + std::to_string(i)).c_str())->AddInt(i);
  qvx_CUtilSnkField *longField = tree->ObtainField("long");
  for (int i = 0; i < 20000; ++i) longField->AddFloat(i * 0.125);
  ExpectTextRoundTrip(tree.Get(), "large tree");
}

TEST(SnkText, MalformedDocumentsAreLocatedErrors) {
  struct Case {
    std::string doc;
    const char *report;  // "IDENT @ INFO0"
  };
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
    EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 1) << c.doc;
  }
}

TEST(SnkText, ReportsSayWhatWasExpected) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  Read("a = { b = 1 b = 2 }", handler.Get());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatReport(qvx_UtilMsgSevError).GetStr(),
               "doc.snk:1:13: error: The field \"b\" is in this chunk already (at doc.snk:1:7): names are unique "
               "within a chunk. [util/snk/util_snk_text.duplicate_name]");
  handler->Clear();
  Read("a = {\n", handler.Get());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatText().GetStr(),
               "The chunk that opens at doc.snk:1:5 is not closed: expected '}' before the end of the document.");
  handler->Clear();
  Read("a = { 1 ~", handler.Get());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatText().GetStr(), "A value cannot stand here: expected a field name (name = values).");
  handler->Clear();
  Read("a = { b = 1 ~", handler.Get());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_STREQ(handler->GetRecords()[0].msg.FormatText().GetStr(),
               "Unexpected '~': expected a value, a field name or '}'.");
}

std::string Nested(int depth) {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "a = {";
  for (int i = 0; i < depth; ++i) doc += "}";
  return doc;
}

TEST(SnkText, NestingIsLimited) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = ReadValid(Nested(qvx_UtilSnkMaxDepth));
  ASSERT_TRUE(tree);
  ExpectTextRoundTrip(tree.Get(), "deepest");

  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  EXPECT_FALSE(Read(Nested(qvx_UtilSnkMaxDepth + 1), handler.Get()));
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_text.too_deep @ doc.snk:1:" +
                                       std::to_string(5 * qvx_UtilSnkMaxDepth + 5));
  // Far deeper than the limit: still one clear error, no crash.
  handler->Clear();
  std::string deeper;
  for (int i = 0; i < 100000; ++i) deeper += "a={";
  EXPECT_FALSE(Read(deeper, handler.Get()));
  EXPECT_EQ(handler->GetCntOf("util/snk/util_snk_text.too_deep"), 1);
}

TEST(SnkText, KeepPartialAnswersTheTreeUpToTheError) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read("a = 1 2 b = { c = 3 d = \"x\" @ } e = 4", handler.Get(), true);
  ASSERT_TRUE(tree);
  EXPECT_EQ(Show(tree.Get()), "a = 1 2 b = {c = 3 d = \"x\"}\n");
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_text.unexpected @ doc.snk:1:29");
  // A duplicate is left out.
  tree = Read("a = 1 b = 2 a = 3", handler.Get(), true);
  ASSERT_TRUE(tree);
  EXPECT_EQ(Show(tree.Get()), "a = 1 b = 2\n");
}

TEST(SnkText, WriterRefusesWhatTextCannotCarry) {
  struct Case {
    const char *what;
    const char *ident;
  };
  const Case cases[] = {{"bad name", "util/snk/util_snk_text.bad_name"},
                        {"reserved name", "util/snk/util_snk_text.bad_name"},
                        {"zero byte", "util/snk/util_snk_text.zero_byte"},
                        {"too deep", "util/snk/util_snk_text.too_deep"}};
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree(new qvx_CUtilSnkChunk);
    tree->ObtainField("fine")->AddInt(1);
    const std::string what = c.what;
    if (what == "bad name") tree->ObtainField("two words");
    if (what == "reserved name") tree->ObtainField("nan");
    if (what == "zero byte") tree->ObtainField("s")->AddStr(qvx_CUtilStr("a\0b", 3));
    if (what == "too deep") {
      qvx_CUtilSnkChunk *at = tree.Get();
      for (int i = 0; i <= qvx_UtilSnkMaxDepth; ++i) {
        qvx_CUtilPtr<qvx_CUtilSnkChunk> inner(new qvx_CUtilSnkChunk);
        at->ObtainField("a")->AddChunk(inner.Get());
        at = inner.Get();
      }
    }
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilMemStream> stream(new qvx_CUtilMemStream(handler.Get(), "out.snk"));
    EXPECT_FALSE(qvx_CUtilSnkWork::WriteStream(handler.Get(), "cfg.snk:3:4", stream.Get(), false,
                                               qvx_UtilSnkFormatText, tree.Get()))
        << c.what;
    EXPECT_TRUE(stream->IsFailed()) << c.what;
    EXPECT_EQ(FirstReport(*handler), std::string(c.ident) + " @ cfg.snk:3:4") << c.what;
  }
}

}  // namespace
