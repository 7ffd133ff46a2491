// The host's property editor: its parameter and its form, the edits of the form applied to a
// document's tree, and the edited tree written back into the document's text so that only the
// changed values' text changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "editor/prop/editor_prop.h"
#include "editor/prop/editor_prop_edits.h"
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

qvx_CEditorPropValues Ints(std::vector<std::int32_t> ints) {
  qvx_CEditorPropValues values;
  values.setInts = true;
  values.ints = std::move(ints);
  return values;
}
qvx_CEditorPropValues Floats(std::vector<double> floats) {
  qvx_CEditorPropValues values;
  values.setFloats = true;
  values.floats = std::move(floats);
  return values;
}
qvx_CEditorPropValues Strs(std::vector<std::string> strs) {
  qvx_CEditorPropValues values;
  values.setStrs = true;
  values.strs = std::move(strs);
  return values;
}

struct Edit {
  const char *field;
  qvx_CEditorPropValues values;
};

// The level's text after edits, "<refused: ERROR>" for a field that cannot be edited, or
// "<canonical>" when the text cannot be spliced.
std::string Edited(const std::vector<Edit> &edits) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(kLevel, "castle.level");
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.Get());
  qvx_CEditorPropEdits planned(doc.Get());
  for (const Edit &edit : edits) {
    std::string error;
    const qvx_CUtilPtr<qvx_CUtilSnkField> field = planned.Find(edit.field, error);
    if (!field) {
      EXPECT_TRUE(doc->IsEqual(before.Get())) << "a refused edit changed the tree: " << edit.field;
      return "<refused: " + error + ">";
    }
    planned.Plan(field.Get(), edit.values);
  }
  // Nothing changes until the planned edits are applied together.
  EXPECT_TRUE(doc->IsEqual(before.Get()));
  planned.Apply();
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
    const qvx_CEditorPropForm form = prop->Form(qvx_test::ParseSnk(kLevel).Get());
    EXPECT_EQ(form.error, prop->GetError());
    EXPECT_EQ(form.layout, c.taken && c.param ? "level" : "");
    EXPECT_EQ(form.root.fields.size(), 7u);
  }
}

TEST(EditorProp, AValueChangeChangesOnlyThatValuesText) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<Edit> edits;
    std::string text;
  } cases[] = {
      {{{"spawn", Floats({12, 1.5, -4.5})}}, LevelWith("12.0 0.0 -4.5", "12.0 1.5 -4.5")},
      {{{"spawn", Floats({12, inf, -4.5})}}, LevelWith("12.0 0.0 -4.5", "12.0 inf -4.5")},
      {{{"header/version", Ints({8})}}, LevelWith("version = 7", "version = 8")},
      {{{"looping", Ints({0})}}, LevelWith("looping = true", "looping = false")},
      {{{"name", Strs({"lvl_\"new\"\n"})}}, LevelWith("\"lvl_castle\"", "\"lvl_\\\"new\\\"\\n\"")},
      {{{"entities[1]/position", Floats({3, 0, 9.5})}}, LevelWith("8.0\n", "9.5\n")},
      // More or fewer values: the field's values are written anew, the rest stays.
      {{{"spawn", Floats({1, 2})}}, LevelWith("12.0 0.0 -4.5", "1.0 2.0")},
      {{{"tags", Strs({"a", "b"})}}, LevelWith("tags =\n", "tags = \"a\" \"b\"\n")},
      // A kind the edit leaves out keeps its values.
      {{{"mixed", Strs({})}}, LevelWith("1 \"a\" 2.5", "1 2.5")},
      {{{"entities[0]/position", Floats({1})}, {"name", Strs({"lvl_x"})}},
       LevelWith("10.0 0.0 -2.0", "1.0").replace(LevelWith("10.0 0.0 -2.0", "1.0").find("lvl_castle"), 10, "lvl_x")},
      // The same values: nothing changes.
      {{{"spawn", Floats({12, 0, -4.5})}}, kLevel},
      // Values beside chunk values cannot be spliced when their number changes.
      {{{"entities", Ints({1})}}, "<canonical>"},
      // A field that is not there is refused, whatever the edit gives.
      {{{"nonesuch", Strs({"x"})}}, "<refused: The document has no field \"nonesuch\".>"},
      {{{"entities[5]/position", Floats({1})}}, "<refused: The document has no field \"entities[5]/position\".>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Edited(c.edits), c.text) << c.edits[0].field;
}

// A document too large for the form: the fields shown whole save as before; a field cut short,
// or not shown, is refused at its line, since the edit would drop the values the page never saw.
TEST(EditorProp, AFormCutShortRefusesTheFieldsItDidNotShowWhole) {
  std::string text = "name = \"big\"\nheights =";
  for (int i = 0; i < qvx_EditorSnkTreeMaxValues; ++i) text += " 1";
  text += "\nlast = 2\n";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(text, "big.level");

  const qvx_CEditorPropForm form = Prop()->Form(doc.Get());
  EXPECT_TRUE(form.truncated);
  EXPECT_EQ(form.root.fieldsLeftOut, 1);
  ASSERT_EQ(form.root.fields.size(), 2u);
  EXPECT_EQ(form.root.fields[1].valuesLeftOut, 1);

  qvx_CEditorPropEdits edits(doc.Get());
  for (const char *field : {"heights", "last"}) {
    std::string error;
    EXPECT_FALSE(edits.Find(field, error)) << field;
    EXPECT_NE(error.find(std::string("big.level:") + (field[0] == 'h' ? "2" : "3") + ":1: error: The field \"" + field +
                         "\" is not shown whole"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("[editor/prop/editor_prop.cut_field]"), std::string::npos) << error;
  }

  std::string error;
  const qvx_CUtilPtr<qvx_CUtilSnkField> name = edits.Find("name", error);
  ASSERT_TRUE(name) << error;
  edits.Plan(name.Get(), Strs({"castle"}));
  edits.Apply();
  EXPECT_EQ(qvx_EditorStdOf(doc->FindField("name")->GetStrAt(0)), "castle");
  EXPECT_EQ(doc->FindField("heights")->GetIntCnt(), qvx_EditorSnkTreeMaxValues);
}

// A value's text as the text format reads it: one number, nothing else.
TEST(EditorProp, ANumbersTextReadsAsTheTextFormatReadsIt) {
  struct Case {
    const char *text;
    bool wantFloat;
    bool reads;
    double value;
  } cases[] = {
      {"8", false, true, 8},       {"0x1F", false, true, 31},  {"-2147483648", false, true, -2147483648.0},
      {"7.5", false, false, 0},    {"7.5", true, true, 7.5},    {"5", true, true, 5},
      {"-inf", true, true, -std::numeric_limits<double>::infinity()},
      {"2147483648", false, false, 0}, {"1 2", true, false, 0}, {"1 # x", true, false, 0},
      {"\"1\"", true, false, 0},   {"", true, false, 0},        {"one", true, false, 0},
      {"1\n= 2", true, false, 0},
  };
  for (const Case &c : cases) {
    std::int32_t i = -1;
    double f = -1;
    EXPECT_EQ(qvx_EditorReadNumber(c.text, c.wantFloat, i, f), c.reads) << c.text;
    if (!c.reads) continue;
    EXPECT_EQ(f, c.value) << c.text;
    if (!c.wantFloat) {
      EXPECT_EQ(i, static_cast<std::int32_t>(c.value)) << c.text;
    }
  }
}

}  // namespace
