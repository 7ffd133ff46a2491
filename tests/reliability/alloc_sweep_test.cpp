// Allocation-failure sweeps over whole editor scenarios: the module loaded through its
// entrance, the editor configured from its configuration file, then the editor's jobs. Each
// scenario fails every one of its allocation requests in turn (alloc_sweep.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "alloc_sweep.h"
#include "qvx_test_files.h"
#include "qvx_test_module.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_snk_work.h"
#include "rel_assets.h"
#include "rel_editor.h"

namespace {

using qvx_test::RelEditor;
using qvx_test::Trace;

std::string DescOf(const qvx_CUtilPtr<qvx_CGuiInterfIlk> &ilk) {
  return ilk ? std::string("ilk ") + ilk->GetDesc().GetStr() : "null";
}

std::string Std(const qvx_CUtilStr &str) { return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen())); }

class AllocSweep : public ::testing::Test {
 protected:
  // The module is loaded before the first count, as an editor has it loaded before it works.
  void SetUp() override { ASSERT_NE(qvx_test::Cover(), nullptr); }

  // Configures the editor in a new run; every scenario starts with it.
  void Configure(RelEditor &editor, Trace &trace) {
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    editor.CollectLeaves(leaves);
    std::string descs;
    for (int i = 0; i < leaves.GetCnt(); ++i) descs += Std(leaves.FetchAt(i)->GetDesc()) + ";";
    trace.Add("configure", descs, descs.empty());
  }

  qvx_test::RelAssets assets;
};

TEST_F(AllocSweep, ConfigureTheEditor) {
  qvx_test::SweepAllocations("configure", [&](Trace &trace) {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(stderr));
    RelEditor editor(assets.CfgPath(), assets.ResFolder(), handler.Get());
    Configure(editor, trace);
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    editor.CollectLeaves(leaves);
    for (int i = 0; i < leaves.GetCnt(); ++i) {
      qvx_CGuiInterfIlk *leaf = leaves.FetchAt(i);
      qvx_CUtilStr icon, info;
      leaf->GetIcon(icon, info);
      trace.Add("describe " + Std(leaf->GetDesc()),
                Std(icon) + " " + Std(info) + " " + Std(leaf->GetDefaultNewName()) +
                    (leaf->AllowEditAs() ? " edit-as" : "") + (leaf->CanCreateNewChunk() ? " new-chunk" : "") +
                    (leaf->CanCreateNewFile() ? " new-file" : "") + (leaf->HasChunkName() ? " named" : ""),
                false);
    }
  });
}

TEST_F(AllocSweep, DetectByPath) {
  qvx_test::SweepAllocations("detect by path", [&](Trace &trace) {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(stderr));
    RelEditor editor(assets.CfgPath(), assets.ResFolder(), handler.Get());
    Configure(editor, trace);
    if (!editor.GetRoot()) return;
    for (const std::string &path : assets.AssetPaths()) {
      const std::string answer = DescOf(editor.GetRoot()->DetectByPath(path.c_str()));
      trace.Add("detect " + path, answer, answer == "null");
    }
  });
}

TEST_F(AllocSweep, DetectByChunk) {
  qvx_test::SweepAllocations("detect by chunk", [&](Trace &trace) {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(stderr));
    RelEditor editor(assets.CfgPath(), assets.ResFolder(), handler.Get());
    Configure(editor, trace);
    if (!editor.GetRoot()) return;
    for (const std::string &path : assets.DocPaths()) {
      qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(
          editor.Env().GetMsgHandler(), "", "", path.c_str(), qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
      const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc =
          qvx_CUtilSnkWork::ReadStreamSimple(editor.Env().GetMsgHandler(), "", file.Get(), false);
      file->Close();
      const std::string answer = doc ? DescOf(editor.GetRoot()->DetectByChunk(doc.Get())) : "null";
      trace.Add("detect " + path, answer, answer == "null");
    }
  });
}

// For every kind that makes new chunks: a new chunk, what claims it, its name read, set and
// read again, and the kind's node and property editor.
TEST_F(AllocSweep, NewChunkNamesNodesAndPropertyEditors) {
  qvx_test::SweepAllocations("new chunk, names, node, property editor", [&](Trace &trace) {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(stderr));
    RelEditor editor(assets.CfgPath(), assets.ResFolder(), handler.Get());
    Configure(editor, trace);
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    editor.CollectLeaves(leaves);
    for (int i = 0; i < leaves.GetCnt(); ++i) {
      qvx_CGuiInterfIlk *leaf = leaves.FetchAt(i);
      const std::string kind = Std(leaf->GetDesc());
      const std::string node = leaf->CreateNode() ? "node" : "null";
      trace.Add(kind + " node", node, node == "null");
      const std::string prop = leaf->CreateProp() ? "prop" : "null";
      trace.Add(kind + " prop", prop, prop == "null");
      if (!leaf->CanCreateNewChunk()) continue;
      const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = leaf->CreateNewChunk();
      trace.Add(kind + " new chunk", chunk ? "chunk" : "null", !chunk);
      if (!chunk) continue;
      const std::string claimed = DescOf(editor.GetRoot()->DetectByChunk(chunk.Get()));
      trace.Add(kind + " new chunk claimed by", claimed, claimed == "null");
      const std::string name = Std(leaf->GetChunkName(chunk.Get()));
      trace.Add(kind + " name", name, name.empty());
      leaf->SetChunkName(chunk.Get(), "renamed");
      const std::string renamed = Std(leaf->GetChunkName(chunk.Get()));
      // A failed SetChunkName leaves the old name.
      trace.Add(kind + " renamed", renamed, renamed.empty() || renamed == name);
    }
  });
}

// For every kind that makes new files: one over an existing file, one where there is none. A
// failed new file leaves what was there.
TEST_F(AllocSweep, NewFiles) {
  const std::string old = "the user's unsaved work";
  qvx_test::SweepAllocations("new files", [&](Trace &trace) {
    std::filesystem::remove_all(std::filesystem::u8path(assets.OutFolder()));
    std::filesystem::create_directories(std::filesystem::u8path(assets.OutFolder()));
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(stderr));
    RelEditor editor(assets.CfgPath(), assets.ResFolder(), handler.Get());
    Configure(editor, trace);
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    editor.CollectLeaves(leaves);
    for (int i = 0; i < leaves.GetCnt(); ++i) {
      qvx_CGuiInterfIlk *leaf = leaves.FetchAt(i);
      if (!leaf->CanCreateNewFile()) continue;
      const std::string kind = Std(leaf->GetDesc());
      const std::string existing = assets.OutPath(std::to_string(i) + ".old");
      const std::string fresh = assets.OutPath(std::to_string(i) + ".new");
      ASSERT_TRUE(qvx_test::WriteFile(existing, old));
      leaf->CreateNewFile(existing.c_str());
      const std::string replaced = qvx_test::ReadFile(existing);
      trace.Add(kind + " over a file", replaced, replaced == old);
      leaf->CreateNewFile(fresh.c_str());
      const std::string made = qvx_test::ReadFile(fresh);
      trace.Add(kind + " new file", made, made == "<missing>");
      // No temporary file stays behind, whatever happened.
      std::string names;
      for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::u8path(assets.OutFolder())))
        if (entry.path().filename().u8string()[0] == '.') names += entry.path().filename().u8string() + " ";
      trace.Add(kind + " temporary files", names, false);
    }
  });
}

// An editor without a handler prints every report; a faulty configuration reports many, and
// a malformed pattern once per file asked about.
TEST_F(AllocSweep, FaultyConfigurationReportedToNoHandler) {
  const std::string cfg = qvx_test::DataPath("reliability/faulty_root.snk");
  const qvx_test::SweepFigures figures = qvx_test::SweepAllocations("faulty configuration, no handler", [&](Trace &trace) {
    RelEditor editor(cfg, assets.ResFolder(), nullptr);
    Configure(editor, trace);
    if (!editor.GetRoot()) return;
    for (const std::string &path : assets.AssetPaths()) {
      const std::string answer = DescOf(editor.GetRoot()->DetectByPath(path.c_str()));
      trace.Add("detect " + path, answer, answer == "null");
    }
  });
  for (const char *ident : {"util/snk/util_snk_extract.unknown_key", "comp/comp_suppl.unknown_ident",
                            "util/wildcard/util_wildcard.bad_pattern", "util/snk/util_snk_work.unknown_format",
                            "util/snk/util_snk_extract.missing_key"})
    EXPECT_EQ(figures.printedIdents.count(ident), 1u) << ident;
}

}  // namespace
