// Edits of a snk text document in place: the scanner that finds values, '=' and chunk ends
// in the text, the property values spliced in (the property editor's own tests drive the edits
// end to end), and a kind's name placed where the kind reads it or not at all.

#include <gtest/gtest.h>

#include <string>

#include "editor/splice/editor_splice_name.h"
#include "editor/splice/editor_splice_text.h"
#include "editor/splice/editor_splice_values.h"
#include "qvx_test_editor.h"
#include "quorvex_util/util_snk_work.h"

namespace {

TEST(EditorSpliceText, FindsTheEndsOfValuesAndChunksPastStringsEscapesAndComments) {
  const std::string doc =
      "\xEF\xBB\xBF"
      "a = \"x \\\" } # y\"  # } {\n"
      "b = { c = \"}\" # }\n"
      "  d = { } } e\n"
      "f\n"
      "  = 12abc\n";
  const qvx_CEditorSnkText text(doc.data(), doc.size());
  const auto at = [&doc](const char *part) { return doc.find(part); };
  // The first line's columns count after the byte order mark, as the reader counts them.
  EXPECT_EQ(text.OffsetOf(qvx_CUtilSnkPos{1, 5}), at("\"x"));
  EXPECT_EQ(text.OffsetOf(qvx_CUtilSnkPos{4, 1}), at("f\n"));
  EXPECT_EQ(text.OffsetOf(qvx_CUtilSnkPos{2, 1}), at("b ="));  // back to an earlier line
  EXPECT_EQ(text.OffsetOf(qvx_CUtilSnkPos{9, 1}), qvx_EditorNoOffset);
  EXPECT_EQ(text.OffsetOf(qvx_CUtilSnkPos{0, 1}), qvx_EditorNoOffset);

  EXPECT_EQ(text.ValueEnd(at("\"x")), at("  # } {"));
  EXPECT_EQ(text.ValueEnd(at("12abc")), doc.size() - 1);
  EXPECT_EQ(text.ChunkClose(at("{ c")), at("} e"));
  EXPECT_EQ(text.ValueEnd(at("{ c")), at(" e\n"));
  EXPECT_EQ(text.ChunkClose(at("a =")), qvx_EditorNoOffset);  // not a '{'
  EXPECT_EQ(text.FieldEqEnd(at("f\n")), at(" 12abc"));          // '=' on the next line
  EXPECT_EQ(text.FieldEqEnd(at("e\n")), qvx_EditorNoOffset);
  EXPECT_EQ(text.LineBreak(), "\n");
  EXPECT_EQ(qvx_CEditorSnkText("a = 1\r\nb = 2\n", 13).LineBreak(), "\r\n");
  // A string that does not close on its line has no end.
  EXPECT_EQ(qvx_CEditorSnkText("a = \"open\nb", 11).ValueEnd(4), qvx_EditorNoOffset);

  std::string out = "untouched";
  EXPECT_TRUE(text.Apply({{at("12abc"), at("12abc") + 5, "3"}, {0, 3, ""}}, out));
  EXPECT_EQ(out, doc.substr(3, at("12abc") - 3) + "3\n");
  out = "untouched";
  EXPECT_FALSE(text.Apply({{4, 8, "x"}, {6, 9, "y"}}, out));  // overlapping
  EXPECT_FALSE(text.Apply({{doc.size(), doc.size() + 1, "x"}}, out));
  EXPECT_EQ(out, "untouched");
}

TEST(EditorSpliceValues, RefusesTreesThatDifferInTheirShapeOrTextThatDoesNotFit) {
  const std::string level = "name = \"lvl\"\nspawn = 1.0 2.0\ntags =\nentities = { position = 1.0 }\n";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_test::ParseSnk(level);
  // A field more, a chunk value more: the caller writes the tree anew.
  for (const std::string &text : {level + "sky = \"x\"\n", std::string("name = \"lvl\"\nspawn = 1.0 2.0\ntags = {}\n"
                                                                       "entities = { position = 1.0 }\n")}) {
    std::string out = "untouched";
    EXPECT_FALSE(qvx_EditorSpliceValues(level, before.Get(), qvx_test::ParseSnk(text).Get(), out)) << text;
    EXPECT_EQ(out, "untouched");
  }
  // Positions that do not fit the text given (a tree read from other bytes) are not trusted.
  std::string out = "untouched";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> other = qvx_test::ParseSnk("name = \"x\"\n" + level.substr(13));
  EXPECT_FALSE(qvx_EditorSpliceValues("spawn = 1.0\n", before.Get(), other.Get(), out));
  EXPECT_EQ(out, "untouched");
  // What text cannot carry (a zero byte) is left to the canonical writer, which reports it.
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> after = qvx_CUtilSnkWork::CreateChunkCopy(before.Get());
  after->FindField("name")->RemoveAllVals();
  after->FindField("name")->AddStr(qvx_CUtilStr("a\0b", 3));
  EXPECT_FALSE(qvx_EditorSpliceValues(level, before.Get(), after.Get(), out));
  EXPECT_EQ(out, "untouched");
}

// The document's text with the name set by a kind whose name is at path, or "<not placed>".
std::string Named(qvx_test::Editor &editor, const char *path, const std::string &text, const char *name) {
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> kind = editor.CreateIlk(
      "ilk_snk", std::string("desc = \"Doc\" path_pat = \"*.doc\" name_field_path = \"") + path + "\" cond_array =");
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(text);
  if (!kind || !doc) return "<no kind>";
  const qvx_CEditorSnkText snk(text.data(), text.size());
  qvx_CEditorNameSplice splice(kind.Get(), doc.Get());
  if (!splice.Plan(&editor.Handler(), "doc", snk, name)) return "<not written>";
  kind->SetChunkName(doc.Get(), name);
  std::string out;
  return splice.IsPlaced(doc.Get()) && snk.Apply({splice.GetEdit()}, out) ? out : "<not placed>";
}

TEST(EditorSpliceName, PlacesTheNameOnlyWhereTheKindReadsIt) {
  qvx_test::Editor editor;
  const struct {
    const char *path;
    const char *text;
    const char *name;
    const char *after;
  } cases[] = {
      {"name", "# kept\nname = \"old\" # kept\n", "new", "# kept\nname = \"new\" # kept\n"},
      {"name", "name = 1 { a = 2 } \"b\" # all of it\n", "n", "name = \"n\" # all of it\n"},
      {"meta/title", "meta = {\n    a = 1\n}\n", "t", "meta = {\n    a = 1\n    title = \"t\"\n}\n"},
      {"meta/title", "a = 1", "t", "a = 1\nmeta = {title = \"t\"}\n"},
      {"meta/title", "meta = 4\n", "t", "meta = 4 { title = \"t\" }\n"},
      // The kind makes only the first chunk of a step: where it reads a later one, no edit fits.
      {"meta[1]/title", "meta = {} { title = \"old\" }\n", "t", "<not placed>"},
  };
  for (const auto &c : cases) EXPECT_EQ(Named(editor, c.path, c.text, c.name), c.after) << c.path << ": " << c.text;
  // Escaped as the writer escapes; an empty name is a name.
  EXPECT_EQ(Named(editor, "name", "name = \"old\"\n", "a\xC3\xA9\x01"), "name = \"a\xC3\xA9\\x01\"\n");
  EXPECT_EQ(Named(editor, "name", "name = \"old\"\n", ""), "name = \"\"\n");
  // A zero byte, which text cannot carry: reported, nothing planned.
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> kind =
      editor.CreateIlk("ilk_snk", "desc = \"Doc\" path_pat = \"*.doc\" name_field_path = \"name\" cond_array =");
  const std::string text = "name = \"old\"\n";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = qvx_test::ParseSnk(text);
  qvx_CEditorNameSplice splice(kind.Get(), doc.Get());
  EXPECT_FALSE(splice.Plan(&editor.Handler(), "doc", qvx_CEditorSnkText(text.data(), text.size()),
                           std::string("a\0b", 3)));
  EXPECT_GE(editor.Handler().GetCnt(qvx_UtilMsgSevError), 1);
}

}  // namespace
