/*
 * Checks the binary form of the document tree: its exact bytes, round trips, the location of
 * errors, partial reads, the nesting limit and random damage. Most tests build or generate a tree,
 * write it to bytes, alter or cut those bytes where needed, and read them back through the shared
 * helpers. Partial reads are compared with a second, deliberately simple decoder in this file, so
 * a change to the format has to be made there as well. The random tests use fixed seeds, so a
 * failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "qvx_test_alloc.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"
#include "snk_test_util.h"

namespace {

using snk_test::FirstReport;
using snk_test::NewHandler;
using snk_test::Read;
using snk_test::Show;
using snk_test::Write;

// Eight signature bytes followed by the version byte at offset 8. Being 9 bytes long, it puts the
// root's field count at offset 9, from which the offsets in the malformed cases are counted.
const std::string kHead("\x89SNK\r\n\x1A\n\x01", 9);

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// The number of a name is its index in order of first use, and a number equal to the count of
// names so far introduces a new one. So "a" is spelled out as 0, 1, 'a', the inner "a" is just 0,
// and "b" is new as number 1.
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
  // Starts as no valid format, so the check below fails if the read does not set it.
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
    // Comparing the bytes as well as the trees shows that writing is repeatable and that the
    // reader keeps the order of fields.
    ASSERT_EQ(Write(back.Get(), qvx_UtilSnkFormatBinary), bytes) << i;
  }
  // nan payloads and the sign of zero survive.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree(new qvx_CUtilSnkChunk);
  // The low bits are a payload that a plain conversion to nan would lose. The value is compared
  // with memcmp since a nan is not equal to itself, and the zero by its sign bit since -0.0 equals
  // 0.0.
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
  // Each round replaces the bytes instead of adding to them; the loop ends with one document of at
  // least 300 bytes, long enough to be cut at many kinds of places.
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
  // Fills offsets 9 to 12, so the kind byte that follows is at 13.
  const std::string fieldA = Bytes({1, 0, 1, 'a'});  // one field, new name "a"
  // Offsets follow from the 9 byte head. A bad number is located at its first byte, while a count
  // that claims too much is located just after itself: five count bytes from 9 give 14. A bad name
  // is located at its first character, 12, after the field count, name number and length. In the
  // last case the inner field ends at 17, so the repeated name number is at 18.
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
      // The inner chunk's own "a" leaves the outer one's in place.
      {kHead + Bytes({2, 0, 1, 'a', 0x08, 1, 1, 0, 0, 0, 0}), "duplicate_name", 18},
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

// The format read plainly, through the tree's own calls, stopping at the first thing that the
// format does not allow and keeping what it has built by then: what a partial read must answer.
class PlainReader {
 public:
  explicit PlainReader(const std::string &bytes)
      : m_p(reinterpret_cast<const unsigned char *>(bytes.data()) + kHead.size()),
        m_end(reinterpret_cast<const unsigned char *>(bytes.data()) + bytes.size()) {}

  // The result of Chunk is dropped on purpose: whole or cut short, the root is the answer. Bytes
  // after the root's last field are not looked at either, so trailing data leaves the tree
  // complete.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> Read() {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> root(new qvx_CUtilSnkChunk);
    Chunk(root.Get(), 0);
    return root;
  }

 private:
  // Seven bits per byte, lowest first, with the high bit set on all but the last: FF FF 7F gives
  // 2^21 - 1 = 2097151. Five bytes carry up to 35 bits, hence the 64-bit sum and the check that
  // the result fits an int.
  bool Varint(int *value) {
    std::uint64_t got = 0;
    for (int i = 0; i < 5 && m_p < m_end; ++i) {
      const unsigned char byte = *m_p++;
      got |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) {
        *value = static_cast<int>(got);
        return got < 0x80000000u;
      }
    }
    return false;
  }
  // bytesEach is the least space one item can take, so a count the rest cannot hold fails before
  // its items are read. The product is taken in long long, as 2^31 - 1 items of 8 bytes would
  // overflow an int.
  bool Count(int *cnt, int bytesEach) { return Varint(cnt) && static_cast<long long>(*cnt) * bytesEach <= m_end - m_p; }
  // A kind bit promises at least one value, so a count of zero is an error here, though a chunk
  // may have zero fields.
  bool List(int *cnt, int bytesEach) { return Count(cnt, bytesEach) && *cnt > 0; }
  // The cast matters because the ctype calls are undefined for negative char values, which damaged
  // bytes can produce.
  static bool IsName(const std::string &name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return name != "true" && name != "false" && name != "inf" && name != "nan";
  }
  // Reads the lowest byte first, so FE FF FF FF becomes -2 as an int32. It does no bounds check;
  // callers have already made sure of the space through List.
  std::uint64_t Le(int bytes) {
    std::uint64_t bits = 0;
    for (int b = 0; b < bytes; ++b) bits |= static_cast<std::uint64_t>(m_p[b]) << (8 * b);
    m_p += bytes;
    return bits;
  }

  bool Chunk(qvx_CUtilSnkChunk *chunk, int depth) {
    int fieldCnt = 0;
    // A field takes at least two bytes, its name number and its kinds.
    if (!Count(&fieldCnt, 2)) return false;
    for (int f = 0; f < fieldCnt; ++f) {
      int number = 0;
      if (!Varint(&number) || number > static_cast<int>(m_names.size())) return false;
      if (number == static_cast<int>(m_names.size())) {
        int len = 0;
        if (!Count(&len, 1)) return false;
        m_names.emplace_back(reinterpret_cast<const char *>(m_p), static_cast<std::size_t>(len));
        m_p += len;
        // Checked before the field is made, so a bad name leaves no field behind.
        if (!IsName(m_names.back())) return false;
      }
      // The reference is used up before the recursion below, which may grow m_names and move its
      // strings.
      const std::string &name = m_names[static_cast<std::size_t>(number)];
      // Has to come before ObtainField, which would hand back the existing field and hide the
      // repetition.
      if (chunk->FindField(name.c_str())) return false;
      // Made before the kinds are read, so a document cut right after a name keeps the field
      // without values.
      qvx_CUtilSnkField *field = chunk->ObtainField(name.c_str());
      if (m_p == m_end || (*m_p & 0xF0)) return false;
      const int kinds = *m_p++;
      int cnt = 0;
      if (kinds & 1) {
        // The count is checked against 4 bytes per int, so a cut list of ints adds none of them;
        // floats behave the same way.
        if (!List(&cnt, 4)) return false;
        while (cnt--) field->AddInt(static_cast<std::int32_t>(Le(4)));
      }
      if (kinds & 2) {
        if (!List(&cnt, 8)) return false;
        while (cnt--) {
          const std::uint64_t bits = Le(8);
          double value;
          std::memcpy(&value, &bits, sizeof value);
          field->AddFloat(value);
        }
      }
      if (kinds & 4) {
        // Only the length byte of each string is certain here. Strings ahead of a damaged one are
        // therefore kept, unlike the ints of a cut list.
        if (!List(&cnt, 1)) return false;
        while (cnt--) {
          int len = 0;
          if (!Count(&len, 1)) return false;
          field->AddStr(qvx_CUtilStr(reinterpret_cast<const char *>(m_p), len));
          m_p += len;
        }
      }
      if (kinds & 8) {
        // The root has depth 0, so chunks may sit at most qvx_UtilSnkMaxDepth levels below it.
        // Beyond that the field stays, without the chunks.
        if (!List(&cnt, 1) || depth >= qvx_UtilSnkMaxDepth) return false;
        while (cnt--) {
          qvx_CUtilPtr<qvx_CUtilSnkChunk> value(new qvx_CUtilSnkChunk);
          // Added before it is filled, so that a chunk left open by an error stays in the tree
          // with what it got.
          field->AddChunk(value.Get());
          if (!Chunk(value.Get(), depth + 1)) return false;
        }
      }
    }
    return true;
  }

  const unsigned char *m_p;
  const unsigned char *const m_end;
  std::vector<std::string> m_names;
};

// Cut short or damaged anywhere, a document reads with keepPartial to what it holds up to the
// first error: chunks and fields left open there keep what they got, the rest is not there.
TEST(SnkBinary, PartialTreesHoldWhatWasRead) {
  std::mt19937 rng(17);
  snk_test::TreeShape shape;
  shape.maxFields = 4;
  shape.maxVals = 4;
  shape.zeroBytes = true;
  // The asserts inside leave only this lambda, which is why the calls are wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test.
  auto check = [](const std::string &bytes) {
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(bytes, handler.Get(), true);
    qvx_CUtilPtr<qvx_CUtilSnkChunk> expected = PlainReader(bytes).Read();
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->IsEqual(expected.Get())) << Show(expected.Get()) << "\n" << Show(back.Get());
    // and, read back from its own binary form, it is whole.
    qvx_CUtilPtr<qvx_CUtilSnkChunk> again = Read(Write(back.Get(), qvx_UtilSnkFormatBinary), nullptr);
    ASSERT_TRUE(again && again->IsEqual(back.Get()));
  };
  for (int i = 0; i < 40; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::RandomTree(rng, shape);
    const std::string bytes = Write(tree.Get(), qvx_UtilSnkFormatBinary);
    // Starts with the whole head, since PlainReader skips it without looking.
    for (std::size_t len = kHead.size(); len < bytes.size(); ++len) {
      ASSERT_NO_FATAL_FAILURE(check(bytes.substr(0, len))) << i << ": " << len;
    }
    for (int d = 0; d < 40; ++d) {
      std::string damaged = bytes;
      // Damage stays behind the head for the same reason. The new byte may equal the old one, in
      // which case the document simply reads whole.
      damaged[kHead.size() + rng() % (bytes.size() - kHead.size())] = static_cast<char>(rng());
      ASSERT_NO_FATAL_FAILURE(check(damaged)) << i << ": " << d;
    }
  }
}

// The first level introduces "a", later ones refer to it as number 0, and the final 0 is the field
// count of the innermost chunk. Depth 2 takes 9 + 6 + 4 + 1 = 20 bytes.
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
  // The loop includes the limit itself, so it nests one chunk more than allowed. The field keeps
  // each inner chunk alive after its local pointer is gone.
  for (int i = 0; i <= qvx_UtilSnkMaxDepth; ++i) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> inner(new qvx_CUtilSnkChunk);
    at->ObtainField("a")->AddChunk(inner.Get());
    at = inner.Get();
  }
  handler->Clear();
  // Starts as true so that the failed write has to clear it.
  bool ok = true;
  Write(deep.Get(), qvx_UtilSnkFormatBinary, false, handler.Get(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_binary.too_deep @ test:1:1");
}

TEST(SnkBinary, WriterRefusesFieldNamesThatAreNoNames) {
  // One name for each rule: not empty, no other characters, no reserved word, no leading digit.
  // The tree itself accepts them, so it is the writer that must refuse.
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
    // Even rounds keep partial trees and odd ones do not, so both ways of reading meet damaged
    // input.
    qvx_CUtilPtr<qvx_CUtilSnkChunk> back = Read(bytes, handler.Get(), i % 2 == 0);
    // No tree is a valid answer as long as exactly one error explains it.
    if (!back) {
      ASSERT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 1) << i;
      continue;
    }
    qvx_CUtilPtr<qvx_CUtilSnkChunk> again = Read(Write(back.Get(), qvx_UtilSnkFormatBinary), nullptr);
    ASSERT_TRUE(again && again->IsEqual(back.Get())) << i;
  }
}

}  // namespace
