// Fuzz target of an ilk's configuration, through the module's entrance. The first byte picks
// the ident ("ilk_multi", "ilk_path", "ilk_snk"); the rest is the configuration chunk, in
// either snk format. The ilk is made and initialised as an editor does it, and then every leaf
// ilk under it does all the editor's jobs on a fixed set of documents: detection by path and
// by chunk, description, names read and set, new chunks, new files (into the work folder's
// "out"), nodes, property editors, self-tests. A crash, a sanitizer report, an exception that
// escapes, or anything the input leaves behind is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_editor.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_set.h"
#include "quorvex_util/util_snk_work.h"

namespace {

const char *const kIdents[] = {"ilk_multi", "ilk_path", "ilk_snk"};

// Documents that fixed paths name, the missing one included; see fuzz_editor.cpp.
const char *const kDocNames[] = {"docs/rock.mesh", "docs/crate.mesh",  "docs/broken.mesh", "docs/grass.mat",
                                 "docs/lvl_castle.level", "docs/stone.png", "docs/en.loc", "docs/missing.mesh"};

// Chunks that detection by chunk and the name operations are given.
const char *const kChunkTexts[] = {
    "header = { kind = \"mesh\" name = \"rock\" }\nversion = 3\nbounds = 0.0 0.0 0.0 1.0 1.0 1.0\n",
    "kind = \"material\" name = \"grass\" shading = \"terrain\" layers = { a = 1 } { a = 2 }\n",
    "kind = \"level\" name = \"lvl_castle\" spawn = 0.0 1.5 -2.0\n",
    "name = 1 2 \"x\" header = { name = { deep = \"y\" } }\n",
    "",
};

void DoDocumentJobs(qvx_fuzz::FuzzEditor &editor, qvx_CGuiInterfIlk *root, qvx_CGuiInterfIlk *leaf, int index) {
  leaf->GetDesc();
  qvx_CUtilStr icon, info;
  leaf->GetIcon(icon, info);
  leaf->AllowEditAs();
  leaf->GetDefaultNewName();
  leaf->CreateNode();
  leaf->CreateProp();
  leaf->HasChunkName();
  for (const char *text : kChunkTexts) {
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = qvx_fuzz::ReadDoc("chunk.snk", text);
    leaf->DetectByChunk(chunk.Get());
    leaf->GetChunkName(chunk.Get());
    leaf->SetChunkName(chunk.Get(), "renamed");
    leaf->GetChunkName(chunk.Get());
  }
  leaf->DetectByChunk(nullptr);
  leaf->GetChunkName(nullptr);
  leaf->SetChunkName(nullptr, "renamed");
  if (leaf->CanCreateNewChunk()) {
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = leaf->CreateNewChunk();
    root->DetectByChunk(chunk.Get());
    leaf->SetChunkName(chunk.Get(), "renamed");
  }
  // New files go where the editor asks: into "out", over what the last input made there.
  if (leaf->CanCreateNewFile() || index == 0) leaf->CreateNewFile(qvx_fuzz::WorkPath("out/new" + std::to_string(index)).c_str());
  qvx_CUtilSet<qvx_CUtilStr> tests;
  leaf->SelfTest(tests);
  editor.Handler().Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) return 0;
  qvx_fuzz::FuzzInputScope scope;
  qvx_fuzz::FuzzEditor editor;
  const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg = qvx_fuzz::ReadDoc("cfg.snk", text);
  if (!cfg) return 0;
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk(kIdents[data[0] % 3], cfg.Get());
  if (!root) return 0;
  for (const char *name : kDocNames) root->DetectByPath(qvx_fuzz::WorkPath(name).c_str());
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  root->CollectIlkArray(leaves);
  for (int i = 0; i < leaves.GetCnt(); ++i) DoDocumentJobs(editor, root.Get(), leaves.FetchAt(i), i);
  qvx_CUtilSet<qvx_CUtilStr> tests;
  root->SelfTest(tests);
  return 0;
}
