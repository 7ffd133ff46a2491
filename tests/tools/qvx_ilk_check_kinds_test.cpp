// check on what the editor reads of each kind beyond the module's own keys: the node and the
// property editor, made as the asset browser makes them, their parameters against the host's
// table of views and keys, the kinds' icons among the resources and descriptions that a line of
// text cannot show. Each fault is one warning at its value (so --strict fails on it), and a snk
// kind without a node or a property editor is no fault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qvx_ilk_run.h"
#include "qvx_test_files.h"

namespace {

using namespace qvx_test;

// The tests here take the text of a copied example configuration, change one passage of it and run
// check on the result beside the copy. The first test puts one fault in at a time and looks at it
// three ways: as plain text, under --strict and as JSON. The second takes four whole lines out and
// expects silence. Both depend on the example's exact wording and layout: a passage that is no
// longer there fails in the helper below, and lines added above a passage move the positions
// expected in the table.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const std::size_t at = text.find(from);
  // The failure is recorded without leaving, since gtest's fatal assertions cannot stand in a
  // function that returns a value. The message is the passage that was not found.
  EXPECT_NE(at, std::string::npos) << from;
  // The first match alone is replaced, so a passage must be long enough to pick its kind. Several
  // kinds share the line node_ident = "node_generic", which is why those cases carry the
  // node_param line after it as well.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(QvxIlkCheckKinds, EachFaultTheBrowserWouldShowIsOneLocatedWarning) {
  TempDir dir;
  CopyExample(dir.Path());
  const std::string example = ReadFile(dir.Path("qvx-ilk.snk"));
  // Positions are line:column, counted from 1. With eight spaces of indent, node_param starts at
  // column 9 and the value after "{ view = " at column 31, hence 38:31. An unknown key is placed
  // at the key itself: veiw follows "map" (columns 31 to 35) and a space, hence 243:37. The
  // replacements keep the number of lines, except the one that drops node_param, and that line
  // lies below the value reported at 303:22.
  const struct {
    const char *what;
    const char *from;
    const char *to;
    // Compared as a beginning, so a case may stop before the message ends, as the one with
    // prop_generic does.
    const char *report;  // the start of the one warning, after "bad.snk:"
    const char *ident;
    const char *key;  // of the value at fault, as check --json names it
  } cases[] = {
      {"an unknown view", "node_param = { view = \"waveform\" }", "node_param = { view = \"spectrum\" }",
       "38:31: warning: The node's view \"spectrum\" is not one the editor knows (image, waveform, text, table, list, "
       "map, timeline, material_ball, mesh_preview, particle_preview). The asset browser shows this error in place of "
       "the view of the kind \"Sound\".",
       "unknown_view", "root/param/child_array[1]/param/node_param/view"},
      {"an unknown node ident", "node_ident = \"node_generic\"\n        node_param = { view = \"timeline\" }",
       "node_ident = \"node_nonesuch\"\n        node_param = { view = \"timeline\" }",
       "114:22: warning: No supplier knows the component ident \"node_nonesuch\". So the kind \"Animation\" has no "
       "node, and the asset browser shows none for its documents.",
       "node_not_made", "root/param/child_array[5]/param/node_ident"},
      {"a node ident of a property editor", "node_ident = \"node_generic\"\n        node_param = { view = \"mesh_preview\" }",
       "node_ident = \"prop_generic\"\n        node_param = { view = \"mesh_preview\" }",
       "80:22: warning: The component \"prop_generic\" is a qvx_CGuiInterfProp, not a qvx_CGuiInterfNode. So the kind "
       "\"Mesh\" has no node",
       "node_not_made", "root/param/child_array[4]/param/node_ident"},
      {"a key that node_param does not take", "node_param = { view = \"map\" }",
       "node_param = { view = \"map\" veiw = \"map\" }",
       "243:37: warning: The key \"veiw\" is unknown here. A node_param takes only: view. The asset browser shows this "
       "error in place of the view of the kind \"Level\".",
       "unknown_param_key", "root/param/child_array[7]/param/node_param/veiw"},
      {"a snk kind's node without node_param", "node_ident = \"node_generic\"\n        node_param = { view = \"list\" }",
       "node_ident = \"node_generic\"",
       "303:22: warning: Kind \"Sound bank\" has a node but no node_param, which names the node's view",
       "no_node_param", "root/param/child_array[9]/param/node_ident"},
      {"a key that prop_param does not take", "prop_param = { layout = \"level\" }",
       "prop_param = { layuot = \"level\" }",
       "245:24: warning: The key \"layuot\" is unknown here. A prop_param takes only: layout. The asset browser shows "
       "this error in place of the property editor of the kind \"Level\".",
       "unknown_param_key", "root/param/child_array[7]/param/prop_param/layuot"},
      {"a layout that is no string", "prop_param = { layout = \"particles\" }", "prop_param = { layout = 3 }",
       "276:33: warning: The key \"layout\" must hold one string. The asset browser shows this error in place of the "
       "property editor of the kind \"Particle system\".", "bad_param", "root/param/child_array[8]/param/prop_param/layout"},
      {"an unknown prop ident", "prop_ident = \"prop_generic\"\n        prop_param = { layout = \"sound_bank\" }",
       "prop_ident = \"prop_nonesuch\"\n        prop_param = { layout = \"sound_bank\" }",
       "305:22: warning: No supplier knows the component ident \"prop_nonesuch\". So the kind \"Sound bank\" has no "
       "property editor, and the asset browser shows none for its documents.",
       "prop_not_made", "root/param/child_array[9]/param/prop_ident"},
      {"an icon not among the resources", "icon = \"icon_shader\"", "icon = \"icon_nonesuch\"",
       "56:16: warning: The kind's icon \"icon_nonesuch\" is not among the resources (icons/icon_nonesuch.svg); a "
       "generic icon stands in.",
       "unknown_icon", "root/param/child_array[3]/param/icon"},
      {"a tab in a description", "desc = \"Sound bank\"", "desc = \"Sound\\tbank\"",
       "291:16: warning: The description \"Sound\\tbank\" holds a tab, which a line of text cannot show as it is",
       "desc_control_char", "root/param/child_array[9]/param/desc"},
      {"a line break in a description", "desc = \"Shader\"", "desc = \"Sha\\nder\"",
       "55:16: warning: The description \"Sha\\nder\" holds a line break", "desc_control_char",
       "root/param/child_array[3]/param/desc"},
  };
  // A fatal assertion inside the loop ends the whole test, so the cases after it do not run; the
  // trace names the case that failed.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(dir.Path("bad.snk"), Replaced(example, c.from, c.to)));
    const IlkResult plain = RunIlk({"--config", "bad.snk", "check"}, dir.Path());
    EXPECT_EQ(plain.status, 0) << plain.out;
    const std::vector<std::string> lines = Lines(plain.out);
    // One line for the warning and one for the summary. A second warning set off by the same
    // change would fail here, and the lines are indexed below, so the count has to hold first.
    ASSERT_EQ(lines.size(), 2u) << plain.out;
    // Located at the value: the configuration's path (as the system spells it), then the line and column.
    EXPECT_NE(lines[0].find(std::string("bad.snk:") + c.report), std::string::npos) << lines[0];
    // The ident closes the line in brackets. Comparing only the end leaves the wording between it
    // and the expected beginning free.
    const std::string ident = std::string(" [tools/qvx-ilk/cli_check_lint.") + c.ident + "]";
    // The smaller of the two sizes is subtracted because a line shorter than the ident would
    // otherwise wrap the unsigned difference, and substr would throw instead of the comparison
    // failing.
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), ident.size())), ident) << lines[0];
    EXPECT_EQ(lines[1], "bad.snk: 13 kinds, 0 errors, 1 warning");
    EXPECT_EQ(RunIlk({"--config", "bad.snk", "check", "--strict"}, dir.Path()).status, 1);
    const nlohmann::json json = nlohmann::json::parse(RunIlk({"--config", "bad.snk", "--json", "check"}, dir.Path()).out);
    ASSERT_EQ(json.size(), 1u) << json;
    // The path counts array elements from 0, so child_array[1] is the second child. For a missing
    // node_param it names node_ident, the value at which the warning is placed.
    EXPECT_EQ(json[0]["key"], c.key);
    EXPECT_EQ(json[0]["severity"], "warning");
  }
}

// The counterpart of the case without node_param above: a node that lacks its parameters is a
// fault, but leaving out the node and the property editor altogether is none.
TEST(QvxIlkCheckKinds, ASnkKindWithoutANodeOrAPropertyEditorIsClean) {
  TempDir dir;
  CopyExample(dir.Path());
  // The four lines are matched as one passage, so they must stay adjacent and in this order in the
  // example. The kind itself remains, which is why the summary still counts 13.
  const std::string without = Replaced(ReadFile(dir.Path("qvx-ilk.snk")),
                                       "        node_ident = \"node_generic\"\n        node_param = { view = \"table\" }\n"
                                       "        prop_ident = \"prop_generic\"\n        prop_param = { layout = \"strings\" }\n",
                                       "");
  ASSERT_TRUE(WriteFile(dir.Path("plain.snk"), without));
  const IlkResult result = RunIlk({"--config", "plain.snk", "check", "--strict"}, dir.Path());
  EXPECT_EQ(result.status, 0) << result.out;
  // The whole output is compared, so a report of any severity before the summary would fail, even
  // one that left the exit status at 0.
  EXPECT_EQ(result.out, "plain.snk: 13 kinds, 0 errors, 0 warnings\n");
}

}  // namespace
