// Allocation-failure sweeps over whole editor scenarios: the editor session loads the example
// configuration (the module through its entrance, the ilks from their configuration), then
// does the editor's jobs on the example's assets. Each scenario fails every one of its
// allocation requests in turn (alloc_sweep.h); every report is printed, so that the sweep sees
// what each run told the user.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "alloc_sweep.h"
#include "editor/editor_msg_handler.h"
#include "editor/editor_session.h"
#include "qvx_test_files.h"
#include "qvx_test_module.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_snk_work.h"
#include "rel_project.h"

namespace {

using qvx_test::Trace;

std::string DescOf(const qvx_CUtilPtr<qvx_CGuiInterfIlk> &ilk) {
  return ilk ? std::string("ilk ") + ilk->GetDesc().GetStr() : "null";
}

std::string Std(const qvx_CUtilStr &str) { return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen())); }

// The editor of one run: its handler, made in the run, and the session on the configuration.
struct Editor {
  explicit Editor(bool withHandler = true, const std::string &cfgPath = qvx_test::RelProject::CfgPath())
      : handler(withHandler ? new qvx_CEditorMsgHandler(stderr) : nullptr), session(handler.Get()) {
    session.Load(cfgPath, qvx_CEditorSessionOptions());
  }

  // Records the leaves the configuration gave as the run's first step.
  void TraceLeaves(Trace &trace) {
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    session.CollectLeaves(leaves);
    std::string descs;
    for (int i = 0; i < leaves.GetCnt(); ++i) descs += Std(leaves.FetchAt(i)->GetDesc()) + ";";
    trace.Add("configure", descs, descs.empty());
  }

  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler;
  qvx_CEditorSession session;
};

class AllocSweep : public ::testing::Test {
 protected:
  // The module stays loaded between runs, as in an editor that has it loaded already; each
  // run's session still loads it and lets it go.
  void SetUp() override { ASSERT_NE(qvx_test::Cover(), nullptr); }

  qvx_test::RelProject project;
};

TEST_F(AllocSweep, ConfigureTheEditor) {
  qvx_test::SweepAllocations("configure", [&](Trace &trace) {
    Editor editor;
    editor.TraceLeaves(trace);
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    editor.session.CollectLeaves(leaves);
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
    Editor editor;
    editor.TraceLeaves(trace);
    if (!editor.session.GetRoot()) return;
    for (const std::string &path : project.AssetPaths()) {
      const std::string answer = DescOf(editor.session.GetRoot()->DetectByPath(path.c_str()));
      trace.Add("detect " + path, answer, answer == "null");
    }
  });
}

TEST_F(AllocSweep, DetectByChunk) {
  qvx_test::SweepAllocations("detect by chunk", [&](Trace &trace) {
    Editor editor;
    editor.TraceLeaves(trace);
    if (!editor.session.GetRoot()) return;
    for (const std::string &path : project.DocPaths()) {
      qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(
          editor.handler.Get(), "", "", path.c_str(), qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
      const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc =
          qvx_CUtilSnkWork::ReadStreamSimple(editor.handler.Get(), "", file.Get(), false);
      file->Close();
      const std::string answer = doc ? DescOf(editor.session.GetRoot()->DetectByChunk(doc.Get())) : "null";
      trace.Add("detect " + path, answer, answer == "null");
    }
  });
}

// For every kind: its node and property editor; for those that make new chunks a new chunk,
// what claims it, and its name read, set and read again.
TEST_F(AllocSweep, NewChunkNamesNodesAndPropertyEditors) {
  qvx_test::SweepAllocations("new chunk, names, node, property editor", [&](Trace &trace) {
    Editor editor;
    editor.TraceLeaves(trace);
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    editor.session.CollectLeaves(leaves);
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
      const std::string claimed = DescOf(editor.session.GetRoot()->DetectByChunk(chunk.Get()));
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
// failed new file leaves what was there, and no temporary file.
TEST_F(AllocSweep, NewFiles) {
  namespace fs = std::filesystem;
  const std::string old = "the user's unsaved work";
  const qvx_test::TempDir &out = project.Out();
  qvx_test::SweepAllocations("new files", [&](Trace &trace) {
    for (const auto &entry : fs::directory_iterator(fs::u8path(out.Path()))) fs::remove(entry.path());
    Editor editor;
    editor.TraceLeaves(trace);
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    editor.session.CollectLeaves(leaves);
    for (int i = 0; i < leaves.GetCnt(); ++i) {
      qvx_CGuiInterfIlk *leaf = leaves.FetchAt(i);
      if (!leaf->CanCreateNewFile()) continue;
      const std::string kind = Std(leaf->GetDesc());
      const std::string existing = out.Path(std::to_string(i) + ".old");
      const std::string fresh = out.Path(std::to_string(i) + ".new");
      ASSERT_TRUE(qvx_test::WriteFile(existing, old));
      leaf->CreateNewFile(existing.c_str());
      const std::string replaced = qvx_test::ReadFile(existing);
      trace.Add(kind + " over a file", replaced, replaced == old);
      leaf->CreateNewFile(fresh.c_str());
      const std::string made = qvx_test::ReadFile(fresh);
      trace.Add(kind + " new file", made, made == "<missing>");
      std::string hidden;
      for (const auto &entry : fs::directory_iterator(fs::u8path(out.Path())))
        if (entry.path().filename().u8string()[0] == '.') hidden += entry.path().filename().u8string() + " ";
      trace.Add(kind + " temporary files", hidden, false);
    }
  });
}

// A faulty configuration reports many things, and a malformed pattern once per file asked
// about: to the editor's handler, which keeps and prints each report, and to no handler, which
// prints them. Building a report needs memory too.
TEST_F(AllocSweep, FaultyConfiguration) {
  const std::string cfg = qvx_test::DataPath("reliability/faulty_editor.snk");
  for (const bool withHandler : {true, false}) {
    const qvx_test::SweepFigures figures = qvx_test::SweepAllocations(
        withHandler ? "faulty configuration, editor's handler" : "faulty configuration, no handler",
        [&](Trace &trace) {
          Editor editor(withHandler, cfg);
          editor.TraceLeaves(trace);
          if (!editor.session.GetRoot()) return;
          for (const std::string &path : project.AssetPaths()) {
            const std::string answer = DescOf(editor.session.GetRoot()->DetectByPath(path.c_str()));
            trace.Add("detect " + path, answer, answer == "null");
          }
        });
    for (const char *ident : {"util/snk/util_snk_extract.unknown_key", "comp/comp_suppl.unknown_ident",
                              "util/wildcard/util_wildcard.bad_pattern", "util/snk/util_snk_work.unknown_format",
                              "util/snk/util_snk_extract.missing_key"})
      EXPECT_EQ(figures.printedIdents.count(ident), 1u) << ident;
  }
}

}  // namespace
