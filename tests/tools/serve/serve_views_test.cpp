// The JSON that the server makes of the host's views, forms and edits: each view's members in
// their order, with the text format's spelling of floats; what a cut leaves out, said where it
// falls; and a save's edits read from the request, refused at their fields before any is applied.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/node/editor_node.h"
#include "qvx_test_editor.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_snk_work.h"
#include "serve_edits.h"
#include "serve_views.h"

namespace {

// The JSON of the host's node with param, shown on the file at path.
nlohmann::ordered_json NodeJson(const char *param, const std::string &path) {
  const qvx_CUtilPtr<qvx_CEditorGenericNode> node(new qvx_CEditorGenericNode);
  // The parsed param is a temporary that lives only to the end of this statement, while Render
  // runs in the next one.
  node->Init("cfg.snk:3:5", nullptr, qvx_test::ParseSnk(param, "cfg.snk").Get());
  return qvx_ServeNodeJson(node->Render(path));
}

// The two entries share only "key", so the table case shows columns as the union of the entries'
// fields in order of first appearance (key, text, n), with "" where an entry lacks one.
const char kLoc[] = "language = \"en\"\nentries = { key = \"a\" text = \"A\" } { key = \"b\" n = 2.5 }\n";

// The expected JSON is compared as dumped text, so the order of the members counts as much as
// their values; ordered_json keeps the order of insertion.
TEST(ServeViews, EachViewIsItsMembersInTheirOrder) {
  qvx_test::TempDir dir;
  // The length is passed because the literal holds zero bytes, at which a plain C string would
  // end. The last eight bytes are the big-endian width and height: 0x0280 = 640 and 0x01e0 = 480.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x80\0\0\x01\xe0", 24);
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("a.png"), png));
  // Two 8-bit frames, one high and one low, at 8000 Hz.
  const std::string wav = std::string("RIFF\x26\0\0\0WAVE", 12) +
                          std::string("fmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0", 24) +
                          std::string("data\x02\0\0\0\xff\x00", 10);
  // 8-bit WAV samples are unsigned around 128: 0xff gives (255 - 128) / 128 = 0.992 and 0x00 gives
  // -1.0. Two frames at 8000 Hz last 0.00025 seconds.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("a.wav"), wav));
  // Neither the byte-order mark nor the CR may show up in the lines, and the last line counts
  // although no newline ends it.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("a.lua"), "\xEF\xBB\xBF" "one\r\ntwo"));
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("a.loc"), kLoc));
  // Mixed kinds on one field, a nested chunk and a field without values: the tree sorts the values
  // by kind, so the order between an int and a string of one field is not in the JSON, and "empty"
  // is still listed.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("a.level"), "a = 1 2.0 -inf \"s\"\nb = { c = nan }\nempty =\n"));
  struct Case {
    const char *param;
    const char *file;
    const char *json;
  } cases[] = {
      {"view = \"image\"", "a.png", R"({"view":"image","engine":false,"format":"png","width":640,"height":480})"},
      {"view = \"waveform\"", "a.wav",
       R"({"view":"waveform","engine":false,"sample_rate":8000,"channels":1,"bits":8,"frames":2,"seconds":0.00025,)"
       R"("peaks":[[0.992,0.992],[-1.0,-1.0]]})"},
      {"view = \"text\"", "a.lua", R"({"view":"text","engine":false,"lines":["one","two"],"line_cnt":2,"truncated":false})"},
      {"view = \"table\"", "a.loc",
       R"({"view":"table","engine":false,"pairs":[{"name":"language","values":["en"]}],)"
       R"("tables":[{"name":"entries","columns":["key","text","n"],"rows":[["a","A",""],["b","","2.5"]]}]})"},
      {"view = \"list\"", "a.loc",
       R"({"view":"list","engine":false,"items":[{"name":"language","values":["en"],"chunks":[]},)"
       R"({"name":"entries","values":[],"chunks":[[{"name":"key","values":["a"],"chunks":[]},)"
       R"({"name":"text","values":["A"],"chunks":[]}],[{"name":"key","values":["b"],"chunks":[]},)"
       R"({"name":"n","values":["2.5"],"chunks":[]}]]}]})"},
      // An engine's view: the tree, floats in the text format's spelling (JSON has no inf or nan).
      {"view = \"map\"", "a.level",
       R"({"view":"map","engine":true,"tree":{"line":1,"fields":[)"
       R"({"name":"a","line":1,"ints":[1],"floats":["2.0","-inf"],"strs":["s"],"chunks":[]},)"
       R"({"name":"b","line":2,"ints":[],"floats":[],"strs":[],"chunks":[{"line":2,"fields":[)"
       R"({"name":"c","line":2,"ints":[],"floats":["nan"],"strs":[],"chunks":[]}]}]},)"
       R"({"name":"empty","line":3,"ints":[],"floats":[],"strs":[],"chunks":[]}]}})"},
      // A view that cannot show its document says why, and nothing else.
      {"view = \"image\"", "a.lua", nullptr},
      {"view = \"table\"", "none.loc", nullptr},
      {"view = \"spectrum\"", "a.lua", nullptr},
  };
  for (const Case &c : cases) {
    const nlohmann::ordered_json json = NodeJson(c.param, dir.Path(c.file));
    // A null json marks a case whose view must fail; its message holds the temporary folder's
    // path, so only its shape is checked below.
    if (c.json) {
      EXPECT_EQ(json.dump(), c.json) << c.param;
      continue;
    }
    // Exactly three members: view, engine and the error. This stops the test on failure because
    // the iterator steps below need the members to be there.
    ASSERT_EQ(json.size(), 3u) << json.dump();
    const auto it = json.begin();
    EXPECT_EQ(it.key(), "view");
    EXPECT_EQ(std::next(it).key(), "engine");
    // A missing error reads as "" here, so it fails the search instead of throwing.
    EXPECT_NE(json.value("error", "").find(": error: "), std::string::npos) << json.dump();
  }
}

TEST(ServeViews, ACutIsSaidWhereItFalls) {
  // Cut after five values: inside b's first chunk.
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk("a = 1 2 3\nb = { x = 1 y = 2 } { z = 3 }\nc = \"s\"\n");
  // A chunk counts as a value too: 1 2 3 make three, b's first chunk is the fourth and x's 1 the
  // fifth. So y is left out inside that chunk, b's second chunk as a value of b, and c as a field
  // of the document.
  qvx_CEditorSnkTree tree(5);
  EXPECT_EQ(qvx_ServeSnkTreeJson(tree.Chunk(doc.Get())).dump(),
            R"({"line":1,"fields":[{"name":"a","line":1,"ints":[1,2,3],"floats":[],"strs":[],"chunks":[]},)"
            R"({"name":"b","line":2,"ints":[],"floats":[],"strs":[],"chunks":[{"line":2,"fields":[)"
            R"({"name":"x","line":2,"ints":[1],"floats":[],"strs":[],"chunks":[]}],"fields_left_out":1}],)"
            R"("values_left_out":1}],"fields_left_out":1})");

  qvx_CEditorPropForm form;
  form.layout = "level";
  // With a limit of two, a keeps 1 2 and leaves out one value; b and c are then left out whole,
  // which makes two fields.
  form.root = qvx_CEditorSnkTree(2).Chunk(doc.Get());
  form.truncated = true;
  form.error = "cfg.snk:9:1: error: E [x]";
  EXPECT_EQ(qvx_ServePropFormJson(form).dump(),
            R"({"layout":"level","fields":[{"name":"a","line":1,"ints":[1,2],"floats":[],"strs":[],"chunks":[],)"
            R"("values_left_out":1}],"fields_left_out":2,"truncated":true,"error":"cfg.snk:9:1: error: E [x]"})");
  // A fresh form clears the flag and the message set above: "truncated" and "error" are written
  // only when set, while an empty layout and an empty field list still appear.
  form = qvx_CEditorPropForm();
  form.root = qvx_CEditorSnkTree().Chunk(qvx_test::ParseSnk("").Get());
  EXPECT_EQ(qvx_ServePropFormJson(form).dump(), R"({"layout":"","fields":[]})");

  // A table and a list of more values than a page is given: cut in the document's order, and the
  // answer stays small.
  qvx_test::TempDir dir;
  std::string text = "language = \"en\"\nentries =";
  // One entry for each value allowed, and every entry also holds a string, so the limit is reached
  // inside "entries" and "last" falls wholly behind the cut.
  for (int i = 0; i < qvx_EditorSnkTreeMaxValues; ++i) text += " { key = \"k" + std::to_string(i) + "\" }";
  text += "\nlast = 1\n";
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("big.loc"), text));
  const nlohmann::ordered_json table = NodeJson("view = \"table\"", dir.Path("big.loc"));
  EXPECT_EQ(table["fields_left_out"], 1);
  EXPECT_EQ(table["truncated"], true);
  const nlohmann::ordered_json &rows = table["tables"][0];
  // Rows shown and rows left out must add up to the entries written, so no row vanishes uncounted.
  EXPECT_EQ(rows["rows"].size() + rows["rows_left_out"].get<std::size_t>(), static_cast<std::size_t>(qvx_EditorSnkTreeMaxValues));
  // "language" stands before the cut and stays whole. The test uses contains because [] on a const
  // JSON object needs the member to exist.
  EXPECT_FALSE(table["pairs"][0].contains("values_left_out"));
  const nlohmann::ordered_json list = NodeJson("view = \"list\"", dir.Path("big.loc"));
  EXPECT_EQ(list["fields_left_out"], 1);
  EXPECT_EQ(list["truncated"], true);
  // Item 1 is "entries", the field in which the cut falls.
  EXPECT_GT(list["items"][1]["values_left_out"].get<int>(), 0);
  // The bound grows with the value limit and not with the document, at 40 bytes for each value
  // allowed.
  EXPECT_LE(list.dump().size(), 40u * qvx_EditorSnkTreeMaxValues);
  const nlohmann::ordered_json map = NodeJson("view = \"map\"", dir.Path("big.loc"));
  EXPECT_EQ(map["truncated"], true);
  EXPECT_EQ(map["tree"]["fields_left_out"], 1);
}

// Both edit tests parse their own document from this text. It offers a field inside a chunk
// (header/version) and a list of two chunks, so entities[1] exists and entities[5] does not.
const char kLevel[] =
    "header = { kind = \"level\" version = 7 }\n"
    "name = \"lvl_castle\"\n"
    "spawn = 12.0 0.0 -4.5\n"
    "entities = { position = 10.0 0.0 -2.0 } { position = 3.0 0.0 8.0 }\n";

// Errors are keyed by the field's path as the edit gives it, or by "" when no field can be named.
// An unknown field is reported before its values are looked at: "nonesuch" with the wrong value 3
// gets the message about the field. Ints are strict: 7.0 is refused although whole, and 2147483648
// is one past the largest.
TEST(ServeEdits, WrongEditsAreRefusedAtTheirFieldsAndNothingChanges) {
  struct Case {
    const char *edits;
    const char *errors;
  } cases[] = {
      {R"([{"field": "spawn", "floats": ["1.0", "north"]}])", R"({"spawn":"Not a number: \"north\"."})"},
      {R"([{"field": "header/version", "ints": ["7.5"]}])", R"({"header/version":"Not an int (32 bits, signed): \"7.5\"."})"},
      {R"([{"field": "header/version", "ints": [2147483648]}])", R"({"header/version":"Not an int (32 bits, signed): 2147483648."})"},
      {R"([{"field": "header/version", "ints": [7.0]}])", R"({"header/version":"Not an int (32 bits, signed): 7.0."})"},
      {R"([{"field": "spawn", "floats": ["1 2"]}])", R"({"spawn":"Not a number: \"1 2\"."})"},
      {R"([{"field": "spawn", "floats": [null]}])", R"({"spawn":"Not a number: null."})"},
      {R"([{"field": "name", "strs": [{"a": [1, "b"]}]}])", R"({"name":"Not a string: {\"a\":[1,\"b\"]}."})"},
      {R"([{"field": "name", "strs": ["a\u0000b"]}])", R"({"name":"A string cannot hold a zero character."})"},
      {R"([{"field": "spawn", "floats": "1.0"}])", R"({"spawn":"\"floats\" is not a list."})"},
      {R"([{"field": "nonesuch", "strs": [3]}])", R"({"nonesuch":"The document has no field \"nonesuch\"."})"},
      {R"([{"field": "entities[5]/position", "floats": ["1.0"]}])",
       R"({"entities[5]/position":"The document has no field \"entities[5]/position\"."})"},
      {R"([{"strs": ["x"]}, 5])", R"({"":"An edit names no field."})"},
      {R"({"field": "name"})", R"({"":"The edits are not a list."})"},
      {"null", R"({"":"The edits are not a list."})"},
      // The first fault of each field, in the order the fields are first met; one wrong edit keeps
      // the right ones from being applied.
      {R"([{"field": "name", "strs": ["lvl_x"]}, {"field": "nope", "strs": ["x"]}, {"strs": [1]},)"
       R"( {"field": "nope", "ints": [1]}, {"field": "", "ints": [1]}, {"field": 3},)"
       R"( {"field": "spawn", "ints": ["z"], "floats": ["y"]}])",
       R"({"nope":"The document has no field \"nope\".","":"An edit names no field.",)"
       R"("spawn":"Not an int (32 bits, signed): \"z\"."})"},
  };
  for (const Case &c : cases) {
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(kLevel, "castle.level");
    // The copy is taken before the edits, so the comparison below also catches a change made
    // before a later edit was refused.
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.Get());
    nlohmann::ordered_json errors;
    EXPECT_FALSE(qvx_ServeApplyEdits(doc.Get(), nlohmann::json::parse(c.edits), errors)) << c.edits;
    // The dumped text also fixes the order of the errors. In the last case "name" is right and
    // absent, the second "nope" adds nothing, the empty and the numeric field names fall under the
    // "" already there, and spawn reports its ints before its floats.
    EXPECT_EQ(errors.dump(), c.errors) << c.edits;
    EXPECT_TRUE(doc->IsEqual(before.Get())) << c.edits;
  }
}

TEST(ServeEdits, ValuesAreJsonNumbersOrTheirTextInTheTextFormat) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(kLevel, "castle.level");
  nlohmann::ordered_json errors;
  // Paths count chunks from zero, so entities[1] is the second entity. A given list replaces the
  // values of its kind, and an empty list removes them.
  ASSERT_TRUE(qvx_ServeApplyEdits(doc.Get(), nlohmann::json::parse(R"([
      {"field": "spawn", "floats": [12, "inf", "-0.5e1", "7"]},
      {"field": "header/version", "ints": ["0x1F", -2147483648]},
      {"field": "entities[1]/position", "strs": ["a\"b"]},
      {"field": "name", "floats": [], "strs": []}])"),
                                  errors))
      << errors.dump();
  // A default JSON value dumps as "null", so "{}" shows that the call itself makes errors an
  // object even when there are none.
  EXPECT_EQ(errors.dump(), "{}");
  const qvx_CUtilSnkField *spawn = doc->FindField("spawn");
  // Spawn had three floats and now has four: the list replaced them and was not limited to the old
  // count. The count is asserted first because the reads below index into it.
  ASSERT_EQ(spawn->GetFloatCnt(), 4);
  EXPECT_EQ(spawn->GetFloatAt(0), 12.0);
  EXPECT_TRUE(std::isinf(spawn->GetFloatAt(1)) && spawn->GetFloatAt(1) > 0);
  EXPECT_EQ(spawn->GetFloatAt(2), -5.0);
  EXPECT_EQ(spawn->GetFloatAt(3), 7.0);
  const qvx_CUtilSnkField *version = doc->FindField("header")->GetChunkAt(0)->FindField("version");
  ASSERT_EQ(version->GetIntCnt(), 2);
  // The text "0x1F" is read as hexadecimal: 16 + 15 = 31.
  EXPECT_EQ(version->GetIntAt(0), 31);
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would not give an int constant.
  EXPECT_EQ(version->GetIntAt(1), -2147483647 - 1);
  // A kind the edit leaves out keeps its values.
  const qvx_CUtilSnkField *position = doc->FindField("entities")->GetChunkAt(1)->FindField("position");
  // The three floats of the second entity remain beside the new string, so one field can hold both
  // kinds.
  EXPECT_EQ(position->GetFloatCnt(), 3);
  ASSERT_EQ(position->GetStrCnt(), 1);
  EXPECT_EQ(qvx_EditorStdOf(position->GetStrAt(0)), "a\"b");
  // Name lost its only string to the empty "strs" list, yet the field itself is still found in the
  // document.
  EXPECT_EQ(doc->FindField("name")->GetValCnt(), 0);
}

}  // namespace
