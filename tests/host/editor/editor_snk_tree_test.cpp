// The snk tree as a view shows it, cut short after a number of values: what is shown, the counts
// of what is left out, and which fields an edit must leave alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_snk_tree.h"
#include "qvx_test_editor.h"
#include "quorvex_util/util_snk_access.h"

namespace {

// Nine values in the document's order: a's three ints, b's first chunk, x, y, the second chunk,
// z, c's string.
const char kDoc[] =
    "a = 1 2 3\n"
    "b = { x = 1 y = 2.5 } { z = 3 }\n"
    "c = \"s\"\n";

const qvx_CUtilSnkField *FieldAt(const qvx_CUtilSnkChunk *doc, const char *path) {
  const qvx_CUtilPtr<qvx_CUtilSnkField> field =
      qvx_CUtilSnkAccessTree::AccessFieldVal(nullptr, "", const_cast<qvx_CUtilSnkChunk *>(doc), path, false, false);
  EXPECT_TRUE(field) << path;
  return field.Get();
}

// The shown tree in brief: a chunk as {FIELD ...}, a field as name=VALUE,..., values by kind,
// "+K" for a field's values left out, "…K" for a chunk's fields left out.
std::string Brief(const qvx_CEditorSnkTreeChunk &chunk) {
  std::string text = "{";
  for (const qvx_CEditorSnkTreeField &field : chunk.fields) {
    std::string values;
    const auto add = [&values](const std::string &value) { values += (values.empty() ? "" : ",") + value; };
    for (const std::int32_t v : field.ints) add(std::to_string(v));
    for (const double v : field.floats) add(qvx_EditorSnkFloatText(v));
    for (const std::string &v : field.strs) add("\"" + v + "\"");
    for (const qvx_CEditorSnkTreeChunk &sub : field.chunks) add(Brief(sub));
    text += (text.size() > 1 ? " " : "") + field.name + "=" + values;
    if (field.valuesLeftOut) text += "+" + std::to_string(field.valuesLeftOut);
  }
  if (chunk.fieldsLeftOut) text += " …" + std::to_string(chunk.fieldsLeftOut);
  return text + "}";
}

TEST(EditorSnkTree, ACutShowsTheValuesInOrderAndCountsWhatIsLeftOut) {
  struct Case {
    int maxValues;
    const char *tree;
    std::vector<const char *> whole;  // fields an edit may replace
    std::vector<const char *> cut;    // fields it must not
  } cases[] = {
      {9, "{a=1,2,3 b={x=1 y=2.5},{z=3} c=\"s\"}", {"a", "b", "b[0]/x", "b[1]/z", "c"}, {}},
      // Cut inside a field: the rest of it and the fields after it.
      {2, "{a=1,2+1 …2}", {}, {"a", "b", "b[1]/z", "c"}},
      // Cut inside a chunk value: its field, the chunk and the document each say what they leave out.
      {5, "{a=1,2,3 b={x=1 …1}+1 …1}", {"a", "b[0]/x"}, {"b", "b[0]/y", "b[1]/z", "c"}},
      // Cut between fields: the fields before it are whole.
      {8, "{a=1,2,3 b={x=1 y=2.5},{z=3} …1}", {"a", "b", "b[0]/y", "b[1]/z"}, {"c"}},
  };
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(kDoc);
  for (const Case &c : cases) {
    qvx_CEditorSnkTree tree(c.maxValues);
    const qvx_CEditorSnkTreeChunk shown = tree.Chunk(doc.Get());
    EXPECT_EQ(Brief(shown), c.tree) << c.maxValues;
    EXPECT_EQ(tree.IsCut(), c.maxValues < 9) << c.maxValues;
    for (const char *path : c.whole) EXPECT_FALSE(tree.IsCut(FieldAt(doc.Get(), path))) << c.maxValues << " " << path;
    for (const char *path : c.cut) EXPECT_TRUE(tree.IsCut(FieldAt(doc.Get(), path))) << c.maxValues << " " << path;
  }
  // Each field and chunk keeps the line it stands on.
  const qvx_CEditorSnkTreeChunk shown = qvx_CEditorSnkTree().Chunk(doc.Get());
  EXPECT_EQ(shown.fields[2].line, 3);
  EXPECT_EQ(shown.fields[1].chunks[1].fields[0].line, 2);
}

// Empty fields count too: a document of many of them is cut like one of many values.
TEST(EditorSnkTree, EmptyFieldsCountTowardsTheCut) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "tag" + std::to_string(i) + " =\n";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(text);
  qvx_CEditorSnkTree tree(4);
  EXPECT_EQ(Brief(tree.Chunk(doc.Get())), "{tag0= tag1= tag2= tag3= …6}");
  EXPECT_TRUE(tree.IsCut());
}

}  // namespace
