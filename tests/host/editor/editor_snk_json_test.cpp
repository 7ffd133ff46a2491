// The snk tree as JSON, cut short after a number of values: what is shown, the counts of what is
// left out, and which fields an edit must leave alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor_snk_json.h"
#include "qvx_test_editor.h"
#include "quorvex_util/util_snk_access.h"

namespace {

// Nine values in the document's order: a's three ints, b's first chunk, x, y, the second chunk,
// z, c's string.
const char kDoc[] =
    "a = 1 2 3\n"
    "b = { x = 1 y = 2 } { z = 3 }\n"
    "c = \"s\"\n";

const qvx_CUtilSnkField *FieldAt(const qvx_CUtilSnkChunk *doc, const char *path) {
  const qvx_CUtilPtr<qvx_CUtilSnkField> field =
      qvx_CUtilSnkAccessTree::AccessFieldVal(nullptr, "", const_cast<qvx_CUtilSnkChunk *>(doc), path, false, false);
  EXPECT_TRUE(field) << path;
  return field.Get();
}

TEST(EditorSnkJson, ACutShowsTheValuesInOrderAndCountsWhatIsLeftOut) {
  struct Case {
    int maxValues;
    const char *json;                  // the tree, without the lines
    std::vector<const char *> whole;   // fields an edit may replace
    std::vector<const char *> cut;     // fields it must not
  } cases[] = {
      {9,
       R"({"fields":[{"name":"a","ints":[1,2,3],"floats":[],"strs":[],"chunks":[]},)"
       R"({"name":"b","ints":[],"floats":[],"strs":[],"chunks":[)"
       R"({"fields":[{"name":"x","ints":[1],"floats":[],"strs":[],"chunks":[]},{"name":"y","ints":[2],"floats":[],"strs":[],"chunks":[]}]},)"
       R"({"fields":[{"name":"z","ints":[3],"floats":[],"strs":[],"chunks":[]}]}]},)"
       R"({"name":"c","ints":[],"floats":[],"strs":["s"],"chunks":[]}]})",
       {"a", "b", "b[0]/x", "b[1]/z", "c"},
       {}},
      // Cut inside a field: the rest of it and the fields after it.
      {2,
       R"({"fields":[{"name":"a","ints":[1,2],"floats":[],"strs":[],"chunks":[],"values_left_out":1}],"fields_left_out":2})",
       {},
       {"a", "b", "b[1]/z", "c"}},
      // Cut inside a chunk value: its field, the chunk and the document each say what they leave out.
      {5,
       R"({"fields":[{"name":"a","ints":[1,2,3],"floats":[],"strs":[],"chunks":[]},)"
       R"({"name":"b","ints":[],"floats":[],"strs":[],"chunks":[)"
       R"({"fields":[{"name":"x","ints":[1],"floats":[],"strs":[],"chunks":[]}],"fields_left_out":1}],"values_left_out":1}],)"
       R"("fields_left_out":1})",
       {"a", "b[0]/x"},
       {"b", "b[0]/y", "b[1]/z", "c"}},
      // Cut between fields: the fields before it are whole.
      {8,
       nullptr,
       {"a", "b", "b[0]/y", "b[1]/z"},
       {"c"}},
  };
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(kDoc);
  for (const Case &c : cases) {
    qvx_CEditorSnkJson tree(c.maxValues);
    nlohmann::ordered_json json = tree.Chunk(doc.Get());
    EXPECT_EQ(tree.IsCut(), c.maxValues < 9) << c.maxValues;
    if (c.json) {
      // The lines are the plain tree's concern; only the cut is looked at here.
      const std::function<void(nlohmann::ordered_json &)> dropLines = [&dropLines](nlohmann::ordered_json &j) {
        if (j.is_object()) j.erase("line");
        if (j.is_structured())
          for (nlohmann::ordered_json &sub : j) dropLines(sub);
      };
      dropLines(json);
      EXPECT_EQ(json.dump(), c.json) << c.maxValues;
    } else {
      EXPECT_EQ(json["fields_left_out"], 1) << json.dump();
      EXPECT_EQ(json["fields"].size(), 2u);
    }
    for (const char *path : c.whole) EXPECT_FALSE(tree.IsCut(FieldAt(doc.Get(), path))) << c.maxValues << " " << path;
    for (const char *path : c.cut) EXPECT_TRUE(tree.IsCut(FieldAt(doc.Get(), path))) << c.maxValues << " " << path;
  }
}

// Empty fields count too: a document of many of them is cut like one of many values.
TEST(EditorSnkJson, EmptyFieldsCountTowardsTheCut) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "tag" + std::to_string(i) + " =\n";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(text);
  qvx_CEditorSnkJson tree(4);
  const nlohmann::ordered_json json = tree.Chunk(doc.Get());
  EXPECT_EQ(json["fields"].size(), 4u);
  EXPECT_EQ(json["fields_left_out"], 6);
  EXPECT_TRUE(tree.IsCut());
}

}  // namespace
