/*
 * Exercises the in-memory tree of chunks and fields: lookup by name, range checks, positions,
 * removal of values, equality, nodes made on demand and deep copies. Trees are built in code
 * through ObtainField and the Add methods, or read from short texts with Read. Show turns a tree
 * back into text, so that a whole state can be compared at once. Two tests follow object lifetimes
 * through the live count of qvx_CUtilPtrBase, which is shared by everything alive, so they compare
 * differences from a count taken at a chosen moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_array_out_of_range.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_snk_work.h"
#include "snk_test_util.h"

namespace {

using snk_test::Read;
using snk_test::Show;

TEST(SnkChunk, FieldsByNameAreUniqueAndKeepTheirOrder) {
  // Small chunks are searched one by one, large ones through an index made on the first search
  // and kept up as fields are added; both must find exactly the same.
  for (int cnt : {3, 8, 9, 40, 3000}) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk(new qvx_CUtilSnkChunk);
    for (int i = 0; i < cnt; ++i) {
      const std::string name = "f" + std::to_string(i);
      qvx_CUtilSnkField *field = chunk->ObtainField(name.c_str(), qvx_CUtilSnkPos{i + 1, 1});
      // Searching as the chunk grows makes the index and then has to extend it.
      ASSERT_EQ(chunk->FindField(name.c_str()), field) << name;
      // Asking again must hand back the field that exists instead of adding a second one. This
      // call gives no position, and the check for line i + 1 below shows that the first position
      // stays.
      ASSERT_EQ(chunk->ObtainField(name.c_str()), field) << name;
    }
    ASSERT_EQ(chunk->GetFieldCnt(), cnt);
    for (int i = 0; i < cnt; ++i) {
      const std::string name = "f" + std::to_string(i);
      ASSERT_EQ(chunk->FindFieldIndex(name.c_str()), i) << name;
      ASSERT_EQ(chunk->GetFieldAt(i)->GetName(), name.c_str());
      ASSERT_EQ(chunk->GetFieldAt(i)->GetPos().line, i + 1);
    }
    // Near misses: "f" is only the start of a name, "f00" goes on after "f0", and "F1" differs
    // from "f1" by case alone. The empty name is looked up like any other and is not found.
    for (const char *absent : {"f", "f00", "g1", "", "F1"}) EXPECT_EQ(chunk->FindFieldIndex(absent), -1) << absent;
  }
}

TEST(SnkChunk, IndexesAreRangeChecked) {
  // One value of each kind, so 0 is the only valid index in each list, and both 1 and -1 lie just
  // outside.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read("a = 1 2.5 \"s\" {}", nullptr);
  ASSERT_TRUE(tree);
  qvx_CUtilSnkField *a = tree->GetFieldAt(0);
  // Lambdas without captures convert to plain function pointers, so each row carries its own call
  // and ignores the argument it does not need.
  struct Case {
    const char *func;
    void (*call)(qvx_CUtilSnkChunk *, qvx_CUtilSnkField *);
  };
  const Case cases[] = {
      {"GetFieldAt", [](qvx_CUtilSnkChunk *c, qvx_CUtilSnkField *) { c->GetFieldAt(1); }},
      {"GetFieldAt", [](qvx_CUtilSnkChunk *c, qvx_CUtilSnkField *) { c->GetFieldAt(-1); }},
      {"GetIntAt", [](qvx_CUtilSnkChunk *, qvx_CUtilSnkField *f) { f->GetIntAt(1); }},
      {"GetFloatAt", [](qvx_CUtilSnkChunk *, qvx_CUtilSnkField *f) { f->GetFloatAt(-1); }},
      {"GetStrAt", [](qvx_CUtilSnkChunk *, qvx_CUtilSnkField *f) { f->GetStrAt(1); }},
      {"GetChunkAt", [](qvx_CUtilSnkChunk *, qvx_CUtilSnkField *f) { f->GetChunkAt(1); }},
      {"GetIntPos", [](qvx_CUtilSnkChunk *, qvx_CUtilSnkField *f) { f->GetIntPos(1); }},
      {"GetStrPos", [](qvx_CUtilSnkChunk *, qvx_CUtilSnkField *f) { f->GetStrPos(2); }},
      {"operator[]", [](qvx_CUtilSnkChunk *, qvx_CUtilSnkField *f) { f->GetStrArray()[1]; }},
  };
  for (const Case &c : cases) {
    try {
      c.call(tree.Get(), a);
      ADD_FAILURE() << c.func << " did not throw";
    } catch (const qvx_CUtilArrayOutOfRange &error) {
      // The error carries the name of the accessor that was called, so a check shared by several
      // accessors still has to report under the right one.
      EXPECT_STREQ(error.GetInfo(2).GetStr(), c.func);
    }
  }
  // The failed calls must leave the field as it was. The count runs over all kinds: one int, one
  // float, one string and one chunk make 4.
  EXPECT_EQ(a->GetStrArray()[0], "s");
  EXPECT_EQ(a->GetValCnt(), 4);
}

TEST(SnkChunk, ValuesKeepThePositionsGiven) {
  qvx_CUtilPtr<qvx_CUtilSnkField> field(new qvx_CUtilSnkField("f", "src", qvx_CUtilSnkPos{2, 3}));
  field->AddInt(1);
  field->AddInt(2, qvx_CUtilSnkPos{5, 6});
  field->AddInt(3);
  field->AddStr("s", qvx_CUtilSnkPos{7, 8});
  field->AddFloat(0.5);
  EXPECT_EQ(field->GetIntPos(0).line, 0);
  EXPECT_EQ(field->GetIntPos(1).line, 5);
  EXPECT_EQ(field->GetIntPos(1).col, 6);
  EXPECT_EQ(field->GetIntPos(2).line, 0);
  EXPECT_EQ(field->GetStrPos(0).col, 8);
  EXPECT_EQ(field->GetFloatPos(0).line, 0);
  EXPECT_EQ(field->GetInfo(), "src:2:3");
  EXPECT_EQ(qvx_UtilSnkInfoOf("src", field->GetFloatPos(0)), "src");

  // A field that the reader made in one piece grows past its room like any other.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read("a = 1 \"x\" 2.5 {}", nullptr);
  ASSERT_TRUE(tree);
  qvx_CUtilSnkField *a = tree->FindField("a");
  // Each list already holds one value from the text, so the last int added has index 100, value 99
  // and column 100, while int 0 keeps its column 5 from the document.
  for (int i = 0; i < 100; ++i) {
    a->AddInt(i, qvx_CUtilSnkPos{9, i + 1});
    a->AddFloat(i);
    a->AddStr("y");
    qvx_CUtilPtr<qvx_CUtilSnkChunk> inner(new qvx_CUtilSnkChunk);
    a->AddChunk(inner.Get());
  }
  EXPECT_EQ(a->GetIntCnt(), 101);
  EXPECT_EQ(a->GetIntAt(100), 99);
  EXPECT_EQ(a->GetIntPos(0).col, 5);
  EXPECT_EQ(a->GetIntPos(100).col, 100);
  EXPECT_EQ(a->GetStrAt(0), "x");
  EXPECT_EQ(a->GetFloatAt(0), 2.5);
  EXPECT_EQ(a->GetChunkCnt(), 101);
  for (int i = 0; i < 20; ++i) tree->ObtainField(("n" + std::to_string(i)).c_str())->AddInt(i);
  EXPECT_EQ(tree->GetFieldCnt(), 21);
  EXPECT_EQ(tree->FindField("n19")->GetIntAt(0), 19);
}

TEST(SnkChunk, RemoveAllValsReleasesChunkValues) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read("a = 1 2.0 \"s\" { b = { c = 1 } } {}", nullptr);
  ASSERT_TRUE(tree);
  qvx_CUtilSnkField *a = tree->FindField("a");
  // Made down to c: two chunk values, b, its chunk and c.
  ASSERT_EQ(a->GetChunkAt(0)->FindField("b")->GetChunkAt(0)->FindField("c")->GetIntAt(0), 1);
  ASSERT_EQ(a->GetChunkAt(1)->GetFieldCnt(), 0);
  // Taken after the walk above, not before: the nodes on that path are made when they are reached,
  // and counting their making would offset their release.
  const int liveBefore = qvx_CUtilPtrBase::GetLiveCnt();
  a->RemoveAllVals();
  EXPECT_EQ(a->GetValCnt(), 0);
  // The field a is still held by the tree, so it is not among the five that go.
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt() - liveBefore, -5);
  a->AddStr("again");
  EXPECT_EQ(Show(tree.Get()), "a = \"again\"\n");
}

TEST(SnkChunk, IsEqualComparesNamesValuesAndOrder) {
  struct Case {
    const char *a;
    const char *b;
    bool equal;
  };
  // Floats cannot be compared with a plain == here: it would call nan different from itself and
  // 0.0 equal to -0.0, the reverse of what these rows expect.
  const Case cases[] = {
      {"a = 1 2.5 \"s\" {b = 1}", "a = 1 2.5 \"s\" {b = 1}", true},
      {"a = 1\n\n  b = 2", "a = 1 b = 2", true},  // positions do not count
      {"a = 1 \"s\"", "a = \"s\" 1", true},      // lists are by kind
      {"a = nan", "a = nan", true},
      {"a = 0.0", "a = -0.0", false},
      {"a = 1 b = 2", "b = 2 a = 1", false},
      {"a = 1", "b = 1", false},
      {"a = 1", "a = 2", false},
      {"a = 1", "a = 1.0", false},
      {"a = 1", "a = 1 1", false},
      {"a = \"s\"", "a = \"S\"", false},
      {"a = {b = 1}", "a = {b = 2}", false},
      {"a = {b = 1}", "a = {b = 1} {}", false},
      {"a =", "a = {}", false},
      {"a = 1", "a = 1 b =", false},
  };
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> a = Read(c.a, nullptr);
    qvx_CUtilPtr<qvx_CUtilSnkChunk> b = Read(c.b, nullptr);
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    EXPECT_EQ(a->IsEqual(b.Get()), c.equal) << c.a << " / " << c.b;
    // Asked both ways round, since a comparison that walks only its own fields would take "a = 1"
    // for equal to "a = 1 b =" from one side.
    EXPECT_EQ(b->IsEqual(a.Get()), c.equal) << c.b << " / " << c.a;
    EXPECT_FALSE(a->IsEqual(nullptr));
  }
}

// A tree read from a document makes its chunks and fields only when they are reached, once each;
// a field that changes takes its values along, and a field kept alone keeps them readable.
TEST(SnkChunk, ReadTreesMakeWhatIsReachedOnce) {
  const int liveBefore = qvx_CUtilPtrBase::GetLiveCnt();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree =
      Read("a = 1 \"s\" { b = { c = 2.5 } } { d = 3 } e = \"x\" \"y\"\nf = 7 g = { h = 1 }", nullptr);
  ASSERT_TRUE(tree);
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt() - liveBefore, 1);
  EXPECT_EQ(tree->GetFieldCnt(), 4);
  EXPECT_EQ(tree->FindFieldIndex("f"), 2);
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt() - liveBefore, 1);  // looked up by name, not made
  qvx_CUtilSnkField *a = tree->FindField("a");
  EXPECT_EQ(tree->GetFieldAt(0), a);
  qvx_CUtilSnkField *c = a->GetChunkAt(0)->FindField("b")->GetChunkAt(0)->FindField("c");
  EXPECT_EQ(a->GetChunkAt(0)->FindField("b")->GetChunkAt(0)->FindField("c"), c);
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt() - liveBefore, 6);  // root, a, {b}, b, {c}, c

  // a changes: its values, made chunk values included, stay as they were, and more can come.
  qvx_CUtilSnkChunk *firstValue = a->GetChunkAt(0);
  a->AddInt(9, qvx_CUtilSnkPos{5, 5});
  a->AddStr("t");
  EXPECT_EQ(a->GetChunkAt(0), firstValue);
  EXPECT_EQ(a->GetChunkAt(1)->FindField("d")->GetIntAt(0), 3);
  EXPECT_EQ(a->GetIntPos(0).col, 5);
  // Both columns are 5 for different reasons: the first int stands there in the text, the second
  // was added with 5:5.
  EXPECT_EQ(a->GetIntPos(1).col, 5);
  EXPECT_EQ(a->GetStrPos(0).col, 7);
  EXPECT_EQ(a->GetStrPos(1).line, 0);
  // Values are written by kind, so the added 9 comes before "s" although it was added last.
  EXPECT_EQ(Show(tree.Get()), "a = 1 9 \"s\" \"t\" {b = {c = 2.5}} {d = 3} e = \"x\" \"y\" f = 7 g = {h = 1}\n");

  // A field outlives its tree.
  qvx_CUtilPtr<qvx_CUtilSnkField> g = tree->FindField("g");
  qvx_CUtilPtr<qvx_CUtilSnkField> e = tree->FindField("e");
  // From here on the two pointers alone keep the fields, so their values, nested chunks and source
  // name must not depend on the root.
  tree = nullptr;
  EXPECT_EQ(e->GetStrAt(1), "y");
  EXPECT_EQ(g->GetChunkAt(0)->FindField("h")->GetIntAt(0), 1);
  EXPECT_EQ(g->GetInfo(), "doc.snk:2:7");
}

TEST(SnkChunk, CopyIsDeepAndKeepsPositions) {
  // Copying null answers null.
  EXPECT_FALSE(qvx_CUtilSnkWork::CreateChunkCopy(nullptr));
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Read("a = 1 2.5 \"s\" { b = { c = 1 } } {}\nd =", nullptr);
  ASSERT_TRUE(tree);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> copy = qvx_CUtilSnkWork::CreateChunkCopy(tree.Get());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.Get(), tree.Get());
  EXPECT_TRUE(copy->IsEqual(tree.Get()));
  qvx_CUtilSnkField *a = copy->FindField("a");
  EXPECT_NE(a, tree->FindField("a"));
  EXPECT_NE(a->GetChunkAt(0), tree->FindField("a")->GetChunkAt(0));
  EXPECT_EQ(a->GetInfo(), "doc.snk:1:1");
  EXPECT_EQ(a->GetStrPos(0).col, 11);
  EXPECT_EQ(a->GetChunkAt(0)->GetInfo(), "doc.snk:1:15");
  EXPECT_EQ(copy->FindField("d")->GetInfo(), "doc.snk:2:1");
  // ObtainField finds the c that was copied, so 2 joins its values. The copy is changed at the
  // bottom, in the middle and at the root, and a node shared with the original at any of these
  // levels would show up in the original's text below.
  a->GetChunkAt(0)->FindField("b")->GetChunkAt(0)->ObtainField("c")->AddInt(2);
  a->AddInt(3);
  copy->ObtainField("e");
  EXPECT_EQ(Show(tree.Get()), "a = 1 2.5 \"s\" {b = {c = 1}} {} d =\n");
  EXPECT_EQ(Show(copy.Get()), "a = 1 3 2.5 \"s\" {b = {c = 1 2}} {} d = e =\n");
}

}  // namespace
