#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "editor/editor_msg_handler.h"
#include "qvx_test_alloc.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"
#include "snk_test_util.h"

namespace {

using snk_test::FirstReport;
using snk_test::Read;
using snk_test::Show;
using snk_test::Write;

qvx_CUtilPtr<qvx_CEditorMsgHandler> NewHandler() { return qvx_CUtilPtr<qvx_CEditorMsgHandler>(new qvx_CEditorMsgHandler(nullptr)); }

const std::string kHead("\x89SNK\r\n\x1A\n\x01", 9);

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

TEST(SnkBinary, EncodesAsDocumented) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read("a = 1 -2 0.5 \"hi\" { a = 3 } b =", nullptr);
  ASSERT_TRUE(tree);
  const std::string expected =
      kHead + Bytes({2,                                    // two fields
                     0, 1, 'a',                            // a new name, number 0: "a"
                     0x0F,                                 // ints, floats, strings, chunks
                     2, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,  // 1, -2
                     1, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F,      // 0.5
                     1, 2, 'h', 'i',                       // "hi"
                     1, 1, 0, 0x01, 1, 3, 0, 0, 0,         // { a = 3 }: name number 0 again
                     1, 1, 'b', 0});                       // b, no values
  EXPECT_EQ(Write(tree.Get(), qvx_UtilSnkFormatBinary), expected);
  int format = -1;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(expected, nullptr, false, &format);
  ASSERT_TRUE(back);
  EXPECT_EQ(format, qvx_UtilSnkFormatBinary);
  EXPECT_TRUE(back->IsEqual(tree.Get()));
  // A binary document has no lines: everything is located by the source alone.
  EXPECT_EQ(back->GetInfo(), "doc.snk");
  EXPECT_EQ(back->FindField("a")->GetInfo(), "doc.snk");
  EXPECT_EQ(qvx_UtilSnkInfoOf("doc.snk", back->FindField("a")->GetIntPos(1)), "doc.snk");
  Read("a = 1", nullptr, false, &format);
  EXPECT_EQ(format, qvx_UtilSnkFormatText);
}

TEST(SnkBinary, RandomTreesRoundTripBitForBit) {
  std::mt19937 rng(3);
  snk_test::TreeShape shape;
  shape.zeroBytes = true;
  for (int i = 0; i < 300; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, shape);
    const std::string bytes = Write(tree.Get(), qvx_UtilSnkFormatBinary);
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(bytes, handler.Get());
    ASSERT_TRUE(back) << i << ": " << FirstReport(*handler);
    ASSERT_TRUE(tree->IsEqual(back.Get())) << i << "\n" << Show(tree.Get()) << "\n" << Show(back.Get());
    ASSERT_EQ(Write(back.Get(), qvx_UtilSnkFormatBinary), bytes) << i;
  }
  // nan payloads and the sign of zero survive.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree(new qvx_CUtilSnkChunk);
  const std::uint64_t payload = 0x7FF8000000012345ull;
  double nan;
  std::memcpy(&nan, &payload, sizeof nan);
  tree->ObtainField("f")->AddFloat(nan);
  tree->ObtainField("f")->AddFloat(-0.0);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(Write(tree.Get(), qvx_UtilSnkFormatBinary), nullptr);
  ASSERT_TRUE(back);
  const double got = back->FindField("f")->GetFloatAt(0);
  EXPECT_EQ(std::memcmp(&got, &payload, sizeof got), 0);
  EXPECT_TRUE(std::signbit(back->FindField("f")->GetFloatAt(1)));
}

TEST(SnkBinary, EveryPrefixIsAnError) {
  std::mt19937 rng(9);
  std::string bytes;
  while (bytes.size() < 300) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, snk_test::TreeShape());
    tree->ObtainField("z")->AddStr("last");
    bytes = Write(tree.Get(), qvx_UtilSnkFormatBinary);
  }
  // The empty prefix is an empty text document; every other one is a binary document cut short.
  for (std::size_t len = 1; len < bytes.size(); ++len) {
    for (bool keepPartial : {false, true}) {
      qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
      qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(bytes.substr(0, len), handler.Get(), keepPartial);
      ASSERT_EQ(static_cast<bool>(back), keepPartial) << len;
      ASSERT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 1) << len;
      ASSERT_EQ(FirstReport(*handler), "util/snk/util_snk_binary.truncated @ doc.snk") << len;
      // Located at the end, or where a count claims more than is left.
      const int offset = std::stoi(handler->GetRecords()[0].msg.GetInfo(2).GetStr());
      ASSERT_TRUE(offset > 0 && offset <= static_cast<int>(len)) << len << ": " << offset;
    }
  }
}

TEST(SnkBinary, MalformedDocumentsAreLocatedErrors) {
  struct Case {
    std::string bytes;
    const char *ident;
    int offset;
  };
  const std::string fieldA = Bytes({1, 0, 1, 'a'});  // one field, new name "a"
  const Case cases[] = {
      {Bytes({0x89, 'S', 'N', 'X', 0, 0, 0, 0, 1, 0}), "bad_signature", 0},
      {std::string("\x89SNK\r\n\x1A\n\x02\x00", 10), "bad_version", 8},
      {kHead + Bytes({0, 0}), "trailing_data", 10},
      {kHead + fieldA + Bytes({0x10}), "bad_data", 13},                         // unknown kind bit
      {kHead + fieldA + Bytes({0x01, 0}), "bad_data", 14},                      // a kind with no values
      {kHead + Bytes({1, 1, 0}), "bad_data", 10},                               // name number never given
      {kHead + Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0}), "bad_data", 9},        // varint over 5 bytes
      {kHead + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), "bad_data", 9},          // varint of 2^32 - 1
      {kHead + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07}), "truncated", 14},        // 2^31 - 1 fields
      {kHead + fieldA + Bytes({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}), "truncated", 19},  // ints
      {kHead + fieldA + Bytes({0x04, 1, 0xFF, 0xFF, 0x7F}), "truncated", 18},  // string bytes
      {kHead + Bytes({1, 0, 2, '1', 'a', 0}), "bad_name", 12},
      {kHead + Bytes({1, 0, 4, 't', 'r', 'u', 'e', 0}), "bad_name", 12},
      {kHead + Bytes({1, 0, 0, 0}), "bad_name", 12},
      {kHead + Bytes({2, 0, 1, 'a', 0, 0, 0}), "duplicate_name", 14},
  };
  for (const Case &c : cases) {
    const std::int64_t allocsBefore = qvx_test::AllocCnt();
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    EXPECT_FALSE(Read(c.bytes, handler.Get())) << c.ident;
    EXPECT_EQ(FirstReport(*handler), std::string("util/snk/util_snk_binary.") + c.ident + " @ doc.snk") << c.ident;
    ASSERT_EQ(handler->GetRecords().size(), 1u) << c.ident;
    EXPECT_STREQ(handler->GetRecords()[0].msg.GetInfo(2).GetStr(), std::to_string(c.offset).c_str()) << c.ident;
    // A count that the input cannot hold is refused before anything is made for it.
    EXPECT_LT(qvx_test::AllocCnt() - allocsBefore, 40) << c.ident;
  }
}

std::string NestedBinary(int depth) {
  std::string bytes = kHead;
  for (int i = 0; i < depth; ++i) bytes += i == 0 ? Bytes({1, 0, 1, 'a', 0x08, 1}) : Bytes({1, 0, 0x08, 1});
  bytes += Bytes({0});
  return bytes;
}

TEST(SnkBinary, NestingIsLimited) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read(NestedBinary(qvx_UtilSnkMaxDepth), nullptr);
  ASSERT_TRUE(tree);
  EXPECT_EQ(Write(tree.Get(), qvx_UtilSnkFormatBinary), NestedBinary(qvx_UtilSnkMaxDepth));
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  EXPECT_FALSE(Read(NestedBinary(qvx_UtilSnkMaxDepth + 1), handler.Get()));
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_binary.too_deep @ doc.snk");

  // Too deep to write, too.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> deep(new qvx_CUtilSnkChunk);
  qvx_CUtilSnkChunk *at = deep.Get();
  for (int i = 0; i <= qvx_UtilSnkMaxDepth; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> inner(new qvx_CUtilSnkChunk);
    at->ObtainField("a")->AddChunk(inner.Get());
    at = inner.Get();
  }
  handler->Clear();
  bool ok = true;
  Write(deep.Get(), qvx_UtilSnkFormatBinary, false, handler.Get(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_binary.too_deep @ test:1:1");
}

TEST(SnkBinary, WriterRefusesFieldNamesThatAreNoNames) {
  for (const char *name : {"", "two words", "false", "9a"}) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree(new qvx_CUtilSnkChunk);
    tree->ObtainField(name)->AddInt(1);
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    bool ok = true;
    Write(tree.Get(), qvx_UtilSnkFormatBinary, false, handler.Get(), &ok);
    EXPECT_FALSE(ok) << name;
    EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_binary.bad_name @ test:1:1") << name;
  }
}

// Random damage to valid documents: any answer but a crash, and whatever reads must write back.
TEST(SnkBinary, CorruptedDocumentsNeverCrash) {
  std::mt19937 rng(21);
  for (int i = 0; i < 400; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, snk_test::TreeShape());
    std::string bytes = Write(tree.Get(), qvx_UtilSnkFormatBinary);
    const int hits = 1 + static_cast<int>(rng() % 4);
    for (int h = 0; h < hits; ++h) bytes[kHead.size() + rng() % (bytes.size() - kHead.size())] = static_cast<char>(rng());
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(bytes, handler.Get(), i % 2 == 0);
    if (!back) {
      ASSERT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 1) << i;
      continue;
    }
    qvx_CUtilPtr<qvx_CUtilSnkChunk> again = Read(Write(back.Get(), qvx_UtilSnkFormatBinary), nullptr);
    ASSERT_TRUE(again && again->IsEqual(back.Get())) << i;
  }
}

}  // namespace
