// The host's node component: its parameter, kept as a located error for the panel, and the
// views it draws from real files (pictures' headers, WAV samples, text, snk documents),
// including files that lie about themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_params.h"
#include "editor/node/editor_node.h"
#include "qvx_test_editor.h"
#include "qvx_test_files.h"

namespace {

// A node made with param (snk text; "-" for none).
struct MadeNode {
  qvx_CUtilPtr<qvx_CEditorGenericNode> node{new qvx_CEditorGenericNode};
  // What Init returned: false when the parameter has a fault. The node stays usable either way and
  // answers with its error.
  bool taken;
  explicit MadeNode(const std::string &param) {
    // The chunk is parsed under the name cfg.snk, so a fault inside it is located by its own line
    // and column there. The 3:5 given to Init is the place of the node itself, which is all that a
    // missing chunk can be located by. The local pointer ends with the constructor; the node keeps
    // its own reference.
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = param == "-" ? nullptr : qvx_test::ParseSnk(param, "cfg.snk");
    taken = node->Init("cfg.snk:3:5", nullptr, chunk.Get());
  }
};

// Columns count from 1: in view = "spectrum" the value's opening quote is the eighth character,
// hence 1:8.
TEST(EditorNode, ParameterFaultsAreLocatedErrorsForThePanel) {
  struct Case {
    const char *param;
    const char *error;  // a part of the error; empty: taken
  } cases[] = {
      {"view = \"image\"", ""},
      {"view = \"map\"", ""},
      {"-", "cfg.snk:3:5: error: The node has no parameter chunk"},
      {"view = \"spectrum\"", "cfg.snk:1:8: error: The node's view \"spectrum\" is not one the editor knows"},
      {"color = \"red\"", "[util/snk/util_snk_extract.missing_key]"},
      {"view = 7", "cfg.snk:1:8: error: "},
      {"view = \"text\" lines = 3", "[util/snk/util_snk_extract.unknown_key]"},
  };
  for (const Case &c : cases) {
    MadeNode made(c.param);
    // An expected error that is empty starts with the terminating zero, so !*c.error is true just
    // for the cases that must be taken.
    EXPECT_EQ(made.taken, !*c.error) << c.param;
    if (!*c.error) {
      EXPECT_EQ(made.node->GetError(), "") << c.param;
      continue;
    }
    EXPECT_NE(made.node->GetError().find(c.error), std::string::npos) << c.param << ": " << made.node->GetError();
    // The panel shows it in place of the view.
    const qvx_CEditorNodeView view = made.node->Render("unused");
    // The path names no file made here, yet the error is still the parameter's: a faulty parameter
    // is answered before any trouble with the file.
    EXPECT_EQ(view.error, made.node->GetError());
    EXPECT_FALSE(view.image || view.waveform || view.text || view.table || view.list || view.tree) << c.param;
  }
  EXPECT_TRUE(MadeNode("view = \"particle_preview\"").node->IsEngineView());
  EXPECT_FALSE(MadeNode("view = \"table\"").node->IsEngineView());
}

// The node takes the views of the host's table, drawn as the table says; a lint reads every
// fault of a parameter, each at its value, where the panel shows the first.
TEST(EditorNode, TakesTheTablesViewsAndKeepsEveryFaultAtItsValue) {
  // Runs over the table itself, so a view added there is covered without a change here.
  for (int i = 0; i < qvx_EditorViewCnt; ++i) {
    const qvx_CEditorView &view = qvx_EditorViews[i];
    MadeNode made(std::string("view = \"") + view.name + "\"");
    EXPECT_TRUE(made.taken) << view.name;
    EXPECT_EQ(made.node->IsEngineView(), view.engine) << view.name;
    EXPECT_TRUE(made.node->GetParamFaults().empty()) << view.name;
  }
  // The tests use this name as the unknown one, so it must stay out of the table.
  EXPECT_EQ(qvx_EditorFindView("spectrum"), nullptr);

  MadeNode made("view = \"spectrum\" lines = 3");
  EXPECT_FALSE(made.taken);
  const std::vector<qvx_CUtilMsg> &faults = made.node->GetParamFaults();
  // Two faults from one parameter: reading does not stop at the first. The unknown key comes first
  // although it stands later in the line, at column 19 against 8, so the order is that of the
  // checks and not of the text.
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_STREQ(faults[0].m_ident.GetStr(), "util/snk/util_snk_extract.unknown_key");
  EXPECT_STREQ(faults[0].GetLocation().GetStr(), "cfg.snk:1:19");
  EXPECT_STREQ(faults[1].m_ident.GetStr(), "editor/node/editor_node.unknown_view");
  EXPECT_STREQ(faults[1].GetLocation().GetStr(), "cfg.snk:1:8");
  // The panel's error is the first fault in the list, formatted as an error.
  EXPECT_EQ(made.node->GetError(), std::string(faults[0].FormatReport(qvx_UtilMsgSevError).GetStr()));
  // A new Init forgets the faults of the one before.
  made.node->Init("cfg.snk:3:5", nullptr, qvx_test::ParseSnk("view = \"text\"", "cfg.snk").Get());
  EXPECT_TRUE(made.node->GetParamFaults().empty());
}

// High byte first, as PNG stores its numbers: 640 is 0x280 and gives the bytes 00 00 02 80.
std::string Be32(std::uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Low byte first; bits above the sixteenth are dropped. 300 is 0x12C and gives 2C 01.
std::string Le16(std::uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

TEST(EditorNode, ImageSizeFromEachFormatsHeader) {
  // The size stands in the IHDR chunk: after the 8 signature bytes, the chunk's length and its
  // name, the width is at byte 16 and the height at byte 20.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(640) + Be32(480) + "rest";
  // A segment's length includes its own two bytes, so 4 covers "ab", and a reader must step over
  // that segment to reach the frame header. There the height comes before the width: 0x012C is
  // 300, 0x00C8 is 200. The explicit lengths keep the zero bytes, at which a plain literal would
  // end.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string("\x00\x04", 2) + "ab" +
                           std::string("\xFF\xC0\x00\x11\x08\x01\x2C\x00\xC8", 9) + "more";
  const std::string gif = std::string("GIF89a") + Le16(33) + Le16(17) + "xx";
  // The width is at byte 18 and the height at byte 22. A negative height marks rows stored from
  // the top down, so -34 must be shown as 34.
  const std::string bmp = std::string("BM") + std::string(16, '\0') + Le32(12) + Le32(static_cast<std::uint32_t>(-34)) + "xx";
  // A null format expects an error. The PNG cut to 20 bytes ends after its width, before the
  // height. The short JPEG has a segment length of 1, less than the two bytes the length itself
  // takes, so a reader trusting it could not step forward properly.
  struct Case {
    std::string bytes;
    const char *format;
    int width, height;
  } cases[] = {{png, "png", 640, 480}, {jpeg, "jpeg", 200, 300}, {gif, "gif", 33, 17}, {bmp, "bmp", 12, 34},
               {png.substr(0, 20), nullptr, 0, 0}, {std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), nullptr, 0, 0},
               {"plain text", nullptr, 0, 0}, {"", nullptr, 0, 0}};
  for (const Case &c : cases) {
    qvx_CEditorImageInfo out;
    std::string error;
    qvx_EditorImageView(c.bytes, out, error);
    if (!c.format) {
      EXPECT_FALSE(error.empty()) << c.bytes.size();
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(out.format, c.format);
    EXPECT_EQ(out.width, static_cast<std::uint32_t>(c.width)) << c.format;
    EXPECT_EQ(out.height, static_cast<std::uint32_t>(c.height)) << c.format;
  }
}

// A WAV file: the format chunk, then the data chunk of samples; dataLen can claim more.
std::string Wav(int format, int channels, int bits, const std::string &samples, std::uint32_t dataLen) {
  // Sixteen bytes, as the chunk's length below says. The rates follow from the arguments: two
  // channels of 16 bits give 4 bytes a frame and 32000 bytes a second at 8000 frames.
  const std::string fmt = Le16(format) + Le16(channels) + Le32(8000) + Le32(8000 * channels * bits / 8) +
                          Le16(channels * bits / 8) + Le16(bits);
  // dataLen is written as given and not checked against the samples, while the RIFF length is that
  // of the real body.
  const std::string body = "WAVE" + std::string("fmt ") + Le32(16) + fmt + "data" + Le32(dataLen) + samples;
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(EditorNode, WaveformPeaksFollowTheSamples) {
  std::string sine16, square8;
  // 4000 frames at 8000 a second make the half second expected below.
  for (int i = 0; i < 4000; ++i) {
    // The peak is 16384 of 32768, so 0.5 of full scale.
    const int v = static_cast<int>(std::lround(16384 * std::sin(i * 0.05)));
    sine16 += Le16(static_cast<std::uint32_t>(v) & 0xFFFF) + Le16(0);  // left sine, right silent
  }
  // Samples of 8 bits are unsigned with silence at 128: 255 becomes 127/128, about 0.992, and 0
  // becomes -1. Each ten frames hold five high and five low ones, so frame 0 is high and frame 7
  // is low.
  for (int i = 0; i < 100; ++i) square8 += static_cast<char>(i % 10 < 5 ? 255 : 0);
  qvx_CEditorWaveform out;
  std::string error;
  qvx_EditorWaveformView(Wav(1, 2, 16, sine16, static_cast<std::uint32_t>(sine16.size())), out, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(out.frames, 4000u);
  EXPECT_EQ(out.channels, 2u);
  EXPECT_EQ(out.sampleRate, 8000u);
  EXPECT_DOUBLE_EQ(out.seconds, 0.5);
  ASSERT_EQ(out.peaks.size(), static_cast<std::size_t>(qvx_EditorWaveformBuckets));
  double high = 0;
  for (const qvx_CEditorWavePeak &peak : out.peaks) high = std::max(high, peak.high);
  // The silent right channel must not lower the peak: averaging the two channels would give about
  // 0.25.
  EXPECT_NEAR(high, 0.5, 0.01);

  out = qvx_CEditorWaveform();
  qvx_EditorWaveformView(Wav(1, 1, 8, square8, 100), out, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(out.peaks.size(), 100u);  // fewer frames than buckets: one each
  EXPECT_NEAR(out.peaks[0].high, 0.992, 0.001);
  EXPECT_NEAR(out.peaks[7].low, -1.0, 0.001);

  // A data chunk that claims more than the file holds shows what is there.
  out = qvx_CEditorWaveform();
  qvx_EditorWaveformView(Wav(1, 1, 8, square8, 0xFFFFFFF0u), out, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.frames, 100u);

  // The format chunk claims nearly 4 GB but only two bytes follow. Adding such a length to a
  // 32-bit position could wrap around.
  const std::string noData = "RIFF" + Le32(20) + "WAVE" + "fmt " + Le32(0xFFFFFFF0u) + "xx";
  // A format that is not PCM, no channels at all (a frame of zero bytes), the overlong chunk, and
  // a file that ends after its first four bytes.
  for (const std::string &bad : {Wav(2, 1, 4, "abcd", 4), Wav(1, 0, 16, "abcd", 4), noData, std::string("RIFF")}) {
    // Without this, the message of the file before would satisfy the check.
    error.clear();
    qvx_EditorWaveformView(bad, out, error);
    EXPECT_FALSE(error.empty()) << bad.size();
  }
}

TEST(EditorNode, RendersTextAndSnkDocumentsFromFiles) {
  qvx_test::TempDir dir;
  // Starts with a UTF-8 byte order mark, mixes both line ends, and has an empty line and a last
  // line without an end. The mark and the carriage returns must not show, and all four lines
  // count.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("a.lua"), "\xEF\xBB\xBF" "one\r\ntwo\n\nfour"));
  // The two entries have different fields, so the table needs a column for each name met, and the
  // second row an empty cell under text.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("t.loc"), "language = \"en\" # the texts\n"
                                                     "entries = { key = \"a\" text = \"A\" } { key = \"b\" note = 2.5 }\n"));
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("bad.level"), "name = \"x\nspawn = 1\n"));

  // The node is a temporary that ends with this statement, so the view must own all that it shows.
  const qvx_CEditorNodeView text = MadeNode("view = \"text\"").node->Render(dir.Path("a.lua"));
  ASSERT_TRUE(text.text);
  EXPECT_EQ(text.text->lines, (std::vector<std::string>{"one", "two", "", "four"}));
  EXPECT_EQ(text.text->lineCnt, 4);
  EXPECT_FALSE(text.text->truncated);

  const qvx_CEditorNodeView table = MadeNode("view = \"table\"").node->Render(dir.Path("t.loc"));
  ASSERT_TRUE(table.table);
  // A field of plain values becomes a pair, while the field of chunks becomes a table with a row
  // for each chunk.
  EXPECT_EQ(table.table->pairs[0].values, std::vector<std::string>{"en"});
  EXPECT_EQ(table.table->tables[0].columns, (std::vector<std::string>{"key", "text", "note"}));
  EXPECT_EQ(table.table->tables[0].rows[1], (std::vector<std::string>{"b", "", "2.5"}));
  EXPECT_FALSE(table.table->truncated);

  const qvx_CEditorNodeView list = MadeNode("view = \"list\"").node->Render(dir.Path("t.loc"));
  ASSERT_TRUE(list.list);
  EXPECT_EQ(list.list->items[1].name, "entries");
  // Second field, second chunk, second field in it: the note. The list holds it as text, while the
  // tree below keeps the number.
  EXPECT_EQ(list.list->items[1].chunks[1][1].values, std::vector<std::string>{"2.5"});

  const qvx_CEditorNodeView tree = MadeNode("view = \"map\"").node->Render(dir.Path("t.loc"));
  // A view the engine draws still brings the document's tree along.
  EXPECT_TRUE(tree.engine);
  ASSERT_TRUE(tree.tree);
  EXPECT_EQ(tree.tree->fields[1].chunks[1].fields[1].floats, std::vector<double>{2.5});
  EXPECT_FALSE(tree.treeCut);

  // A document that does not read, and a file that is not there: located errors in the panel.
  const qvx_CEditorNodeView bad = MadeNode("view = \"map\"").node->Render(dir.Path("bad.level"));
  EXPECT_NE(bad.error.find("bad.level:1:8: error: "), std::string::npos) << bad.error;
  EXPECT_FALSE(bad.tree);
  const std::string missing = MadeNode("view = \"image\"").node->Render(dir.Path("none.png")).error;
  EXPECT_NE(missing.find("none.png"), std::string::npos) << missing;
}

// A table or list of more values than a page is given: cut in the document's order, with what is
// left out counted.
TEST(EditorNode, LargeTablesAndListsAreCutShort) {
  qvx_test::TempDir dir;
  std::string text = "language = \"en\"\nentries =";
  // As many chunks as the limit allows values, each with a key inside, so the cut must fall within
  // entries and the field after it is left out whole.
  for (int i = 0; i < qvx_EditorSnkTreeMaxValues; ++i) text += " { key = \"k" + std::to_string(i) + "\" }";
  text += "\nlast = 1\n";
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("big.loc"), text));

  const std::optional<qvx_CEditorTableView> table = MadeNode("view = \"table\"").node->Render(dir.Path("big.loc")).table;
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->truncated);
  EXPECT_EQ(table->fieldsLeftOut, 1);
  const std::vector<std::vector<std::string>> &rows = table->tables[0].rows;
  // Each entry is either shown or counted, so none is lost at the cut.
  EXPECT_EQ(rows.size() + static_cast<std::size_t>(table->tables[0].rowsLeftOut),
            static_cast<std::size_t>(qvx_EditorSnkTreeMaxValues));
  // The last row's key matches its index, so the shown rows run on from the first without a gap.
  EXPECT_EQ(rows.back(), std::vector<std::string>{"k" + std::to_string(rows.size() - 1)});

  const std::optional<qvx_CEditorListView> list = MadeNode("view = \"list\"").node->Render(dir.Path("big.loc")).list;
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->truncated);
  EXPECT_EQ(list->fieldsLeftOut, 1);
  const qvx_CEditorListItem &entries = list->items[1];
  EXPECT_GT(entries.valuesLeftOut, 0);
  // Every value shown, and every chunk value, counts towards the cut.
  std::size_t shown = 0;
  // One for the chunk itself and one for each field in it, each of which holds a single value
  // here: two entries of one key make 4.
  for (const std::vector<qvx_CEditorListItem> &chunk : entries.chunks) shown += 1 + chunk.size();
  // At most, not equal: the language value before entries takes its share of the limit too.
  EXPECT_LE(shown, static_cast<std::size_t>(qvx_EditorSnkTreeMaxValues));
  EXPECT_EQ(entries.chunks.size() + static_cast<std::size_t>(entries.valuesLeftOut),
            static_cast<std::size_t>(qvx_EditorSnkTreeMaxValues));

  const qvx_CEditorNodeView tree = MadeNode("view = \"map\"").node->Render(dir.Path("big.loc"));
  ASSERT_TRUE(tree.tree);
  EXPECT_TRUE(tree.treeCut);
  // The tree leaves out the same last field as the table and the list do.
  EXPECT_EQ(tree.tree->fieldsLeftOut, 1);
}

}  // namespace
