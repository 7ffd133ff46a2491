// The host's property editor: its parameter, the edits of its form applied to a document's
// tree, and the edited tree written back into the document's text so that only the changed
// values' text changes.

#include <gtest/gtest.h>

#include <string>

#include "editor/editor_snk_json.h"
#include "editor/prop/editor_prop.h"
#include "editor/splice/editor_splice_values.h"
#include "qvx_test_editor.h"
#include "quorvex_util/util_snk_work.h"

namespace {

const char kLevel[] =
    "# The castle.\n"
    "header = { kind = \"level\" version = 7 }\n"
    "name = \"lvl_castle\"   # must start with \"lvl_\"\n"
    "spawn = 12.0 0.0 -4.5\n"
    "looping = true\n"
    "tags =\n"
    "mixed = 1 \"a\" 2.5   # kinds mixed in the text\n"
    "entities = {\n"
    "    position = 10.0 0.0 -2.0   # the door\n"
    "} {\n"
    "    position = 3.0 0.0 8.0\n"
    "}\n";

qvx_CUtilPtr<qvx_CEditorGenericProp> Prop() {
  qvx_CUtilPtr<qvx_CEditorGenericProp> prop(new qvx_CEditorGenericProp);
  prop->Init(nullptr, nullptr);
  return prop;
}

// The level's text after edits (a JSON array), or "<refused>" with the errors, "<canonical>"
// when the text cannot be spliced.
std::string Edited(const std::string &edits, std::string *errors = nullptr) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(kLevel);
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.Get());
  nlohmann::ordered_json found;
  if (!Prop()->ApplyEdits(doc.Get(), nlohmann::json::parse(edits), found)) {
    EXPECT_TRUE(doc->IsEqual(before.Get())) << "a refused edit changed the tree: " << edits;
    if (errors) *errors = found.dump();
    return "<refused>";
  }
  std::string out;
  return qvx_EditorSpliceValues(kLevel, before.Get(), doc.Get(), out) ? out : "<canonical>";
}

// kLevel with one piece of text replaced.
std::string LevelWith(const std::string &from, const std::string &to) {
  std::string text = kLevel;
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(EditorProp, ParameterFaultsAreKeptForThePanel) {
  struct Case {
    const char *param;
    bool taken;
  } cases[] = {{nullptr, true}, {"layout = \"level\"", true}, {"layout = 3", false}, {"page = \"x\"", false}};
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CEditorGenericProp> prop(new qvx_CEditorGenericProp);
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> param = c.param ? qvx_test::ParseSnk(c.param) : nullptr;
    EXPECT_EQ(prop->Init(nullptr, param.Get()), c.taken) << (c.param ? c.param : "null");
    EXPECT_EQ(prop->GetError().empty(), c.taken) << prop->GetError();
    EXPECT_EQ(prop->Form(qvx_test::ParseSnk(kLevel).Get()).contains("error"), !c.taken);
  }
}

TEST(EditorProp, AValueChangeChangesOnlyThatValuesText) {
  struct Case {
    const char *edits;
    std::string text;
  } cases[] = {
      {R"([{"field": "spawn", "floats": ["12.0", "1.5", "-4.5"]}])", LevelWith("12.0 0.0 -4.5", "12.0 1.5 -4.5")},
      {R"([{"field": "spawn", "floats": [12, "inf", -4.5]}])", LevelWith("12.0 0.0 -4.5", "12.0 inf -4.5")},
      {R"([{"field": "header/version", "ints": ["8"]}])", LevelWith("version = 7", "version = 8")},
      {R"([{"field": "looping", "ints": [0]}])", LevelWith("looping = true", "looping = false")},
      {R"([{"field": "name", "strs": ["lvl_\"new\"\n"]}])", LevelWith("\"lvl_castle\"", "\"lvl_\\\"new\\\"\\n\"")},
      {R"([{"field": "entities[1]/position", "floats": ["3.0", "0.0", "9.5"]}])", LevelWith("8.0\n", "9.5\n")},
      // More or fewer values: the field's values are written anew, the rest stays.
      {R"([{"field": "spawn", "floats": ["1.0", "2.0"]}])", LevelWith("12.0 0.0 -4.5", "1.0 2.0")},
      {R"([{"field": "tags", "strs": ["a", "b"]}])", LevelWith("tags =\n", "tags = \"a\" \"b\"\n")},
      {R"([{"field": "mixed", "strs": []}])", LevelWith("1 \"a\" 2.5", "1 2.5")},
      {R"([{"field": "entities[0]/position", "floats": ["1.0"]}, {"field": "name", "strs": ["lvl_x"]}])",
       LevelWith("10.0 0.0 -2.0", "1.0").replace(LevelWith("10.0 0.0 -2.0", "1.0").find("lvl_castle"), 10, "lvl_x")},
      // The same values: nothing changes.
      {R"([{"field": "spawn", "floats": ["12", "0", "-4.5"]}])", kLevel},
      // Values beside chunk values cannot be spliced when their number changes.
      {R"([{"field": "entities", "ints": [1]}])", "<canonical>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Edited(c.edits), c.text) << c.edits;
}

TEST(EditorProp, AWrongValueIsRefusedAtItsFieldAndNothingChanges) {
  struct Case {
    const char *edits;
    const char *error;
  } cases[] = {
      {R"([{"field": "spawn", "floats": ["1.0", "north"]}])", R"("spawn":"Not a number: \"north\".")"},
      {R"([{"field": "header/version", "ints": ["7.5"]}])", "Not an int"},
      {R"([{"field": "header/version", "ints": [2147483648]}])", "Not an int"},
      {R"([{"field": "spawn", "floats": ["1 2"]}])", "Not a number"},
      {R"([{"field": "spawn", "floats": ["1 # x"]}])", "Not a number"},
      {R"([{"field": "name", "strs": [3]}])", "Not a string"},
      {R"([{"field": "nonesuch", "strs": ["x"]}])", R"("nonesuch":"The document has no field)"},
      {R"([{"field": "entities[5]/position", "floats": ["1.0"]}])", "has no field"},
      {R"([{"field": "spawn", "floats": "1.0"}])", "is not a list"},
      {R"([{"strs": ["x"]}])", "names no field"},
      // One wrong edit keeps the right ones from being applied too.
      {R"([{"field": "sky", "strs": ["x"]}, {"field": "spawn", "floats": ["x"]}])", R"("spawn")"},
  };
  for (const Case &c : cases) {
    std::string errors;
    EXPECT_EQ(Edited(c.edits, &errors), "<refused>") << c.edits;
    EXPECT_NE(errors.find(c.error), std::string::npos) << c.edits << ": " << errors;
  }
}

// A document too large for the form: the fields shown whole save as before; a field cut short,
// or not shown, is refused at its line, since the edit would drop the values the page never saw.
TEST(EditorProp, AFormCutShortRefusesTheFieldsItDidNotShowWhole) {
  std::string text = "name = \"big\"\nheights =";
  for (int i = 0; i < qvx_EditorSnkJsonMaxValues; ++i) text += " 1";
  text += "\nlast = 2\n";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(text, "big.level");
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.Get());

  const nlohmann::ordered_json form = Prop()->Form(doc.Get());
  EXPECT_EQ(form["truncated"], true);
  EXPECT_EQ(form["fields_left_out"], 1);
  EXPECT_EQ(form["fields"][1]["values_left_out"], 1);

  for (const char *field : {"heights", "last"}) {
    nlohmann::ordered_json errors;
    const nlohmann::json edits = {{{"field", field}, {"ints", {5}}}};
    EXPECT_FALSE(Prop()->ApplyEdits(doc.Get(), edits, errors)) << field;
    const std::string error = errors.value(field, "");
    EXPECT_NE(error.find(std::string("big.level:") + (field[0] == 'h' ? "2" : "3") + ":1: error: The field \"" + field +
                         "\" is not shown whole"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("[editor/prop/editor_prop.cut_field]"), std::string::npos) << error;
    EXPECT_TRUE(doc->IsEqual(before.Get())) << field;
  }

  nlohmann::ordered_json errors;
  EXPECT_TRUE(Prop()->ApplyEdits(doc.Get(), nlohmann::json::parse(R"([{"field": "name", "strs": ["castle"]}])"), errors))
      << errors.dump();
  EXPECT_EQ(qvx_EditorStdOf(doc->FindField("name")->GetStrAt(0)), "castle");
  EXPECT_EQ(doc->FindField("heights")->GetIntCnt(), qvx_EditorSnkJsonMaxValues);
}

}  // namespace
