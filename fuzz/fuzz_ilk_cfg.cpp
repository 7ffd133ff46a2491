// Fuzz target of an ilk's configuration, through the module's entrance. The first byte picks
// the ident ("ilk_multi", "ilk_path", "ilk_snk"); the rest is the configuration chunk, in
// either snk format. The ilk is made and initialised as an editor does it, and then every leaf
// ilk under it does all the editor's jobs on a fixed set of documents: detection by path and
// by chunk, description, names read and set, new chunks, new files (into the work folder's
// "out"), nodes, property editors, self-tests. A crash, a sanitizer report, an exception that
// escapes, or anything the input leaves behind is a finding, and so is a broken promise:
//   - a new chunk is claimed by its own ilk (a template that fails the ilk's conditions is
//     dropped at Init);
//   - a new file is made without an error report, or not at all; one that is made is the
//     ilk's template: a snk ilk's reads back equal to its new chunk, a path ilk's copy holds
//     the bytes of one of the templates;
//   - a name that was set reads back, unless setting it reported an error.
// Then the environment goes away while the ilks live, and every job is asked again: the ilks
// answer the neutral value and make nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "fuzz_editor.h"
#include "qvx_test_alloc.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_msg.h"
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

[[noreturn]] void Broken(const std::string &what) {
  std::fprintf(stderr, "fuzz_ilk_cfg: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string &path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Makes leaf's new file in "out" and checks what came of it.
void CheckNewFile(qvx_fuzz::FuzzEditor &editor, qvx_CGuiInterfIlk *leaf, int index) {
  const std::string path = qvx_fuzz::WorkPath("out/new" + std::to_string(index));
  std::error_code error;
  std::filesystem::remove(path, error);
  const int errorsBefore = editor.Handler().GetCnt(qvx_UtilMsgSevError);
  leaf->CreateNewFile(path.c_str());
  const bool failed = editor.Handler().GetCnt(qvx_UtilMsgSevError) > errorsBefore;
  if (!FileExists(path)) {
    if (!failed && leaf->CanCreateNewFile()) Broken("no new file, and no error reported");
    return;
  }
  if (failed) Broken("an error was reported, and the new file was made all the same");
  if (!leaf->CanCreateNewFile()) Broken("a new file from an ilk that cannot make one");
  const std::string bytes = ReadFile(path);
  if (leaf->CanCreateNewChunk()) {
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> written = qvx_fuzz::ReadDoc(path.c_str(), bytes);
    if (!written || !written->IsEqual(leaf->CreateNewChunk().Get())) Broken("the new file is not the ilk's template");
    return;
  }
  bool isTemplate = false;
  for (const char *name : {"res/templates/texture.png", "res/templates/script.lua"})
    isTemplate = isTemplate || bytes == ReadFile(qvx_fuzz::WorkPath(name));
  if (!isTemplate) Broken("the new file is a copy of no template");
}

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
    const int errorsBefore = editor.Handler().GetCnt(qvx_UtilMsgSevError);
    leaf->SetChunkName(chunk.Get(), "renamed");
    if (chunk && leaf->HasChunkName() && editor.Handler().GetCnt(qvx_UtilMsgSevError) == errorsBefore &&
        leaf->GetChunkName(chunk.Get()) != "renamed")
      Broken("a name was set without an error, and does not read back");
  }
  leaf->DetectByChunk(nullptr);
  leaf->GetChunkName(nullptr);
  leaf->SetChunkName(nullptr, "renamed");
  if (leaf->CanCreateNewChunk()) {
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = leaf->CreateNewChunk();
    if (!chunk) Broken("CanCreateNewChunk, and no new chunk");
    if (leaf->DetectByChunk(chunk.Get()).Get() != leaf) Broken("a new chunk that its own ilk does not claim");
    root->DetectByChunk(chunk.Get());
    leaf->SetChunkName(chunk.Get(), "renamed");
  }
  CheckNewFile(editor, leaf, index);
  qvx_CUtilSet<qvx_CUtilStr> tests;
  leaf->SelfTest(tests);
  editor.ShowAndClearReports();
}

// The editor made, configured with text as the ident picks, and at work.
void Run(std::uint8_t identPick, const std::string &text) {
  qvx_fuzz::FuzzEditor editor;
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg = qvx_fuzz::ReadDoc("cfg.snk", text);
  if (!cfg) return;
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk(kIdents[identPick % 3], cfg.Get());
  editor.ShowAndClearReports();
  if (!root) return;
  for (const char *name : kDocNames) root->DetectByPath(qvx_fuzz::WorkPath(name).c_str());
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  root->CollectIlkArray(leaves);
  for (int i = 0; i < leaves.GetCnt(); ++i) DoDocumentJobs(editor, root.Get(), leaves.FetchAt(i), i);
  qvx_CUtilSet<qvx_CUtilStr> tests;
  root->SelfTest(tests);

  editor.DestroyEnv();
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = qvx_fuzz::ReadDoc("chunk.snk", kChunkTexts[0]);
  for (const char *name : kDocNames)
    if (root->DetectByPath(qvx_fuzz::WorkPath(name).c_str())) Broken("detection by path without an environment");
  for (int i = 0; i < leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *leaf = leaves.FetchAt(i);
    if (leaf->DetectByChunk(chunk.Get()) || leaf->CreateNode() || leaf->CreateProp())
      Broken("an answer without an environment");
    leaf->GetChunkName(chunk.Get());
    leaf->SetChunkName(chunk.Get(), "renamed");
    leaf->CreateNewChunk();
    const std::string path = qvx_fuzz::WorkPath("out/gone" + std::to_string(i));
    leaf->CreateNewFile(path.c_str());
    if (FileExists(path)) Broken("a new file without an environment");
    leaf->GetDesc();
    leaf->SelfTest(tests);
  }
}

}  // namespace

#if defined(QVX_FUZZ_FAILING_ALLOC)

// fuzz_ilk_cfg_oom: bytes 1 and 2 (little-endian) name the allocation that fails, counted from
// the start of the input; the configuration follows them. The failure must end the input
// cleanly: std::bad_alloc or a message reaching the caller, or an answer that keeps every
// promise above, and in every case nothing left behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 3) return 0;
  const int failAt = data[1] | data[2] << 8;
  qvx_fuzz::FuzzInputScope scope;
  qvx_test::FailAllocationAt(failAt);
  try {
    Run(data[0], std::string(reinterpret_cast<const char *>(data) + 3, size - 3));
  } catch (const std::bad_alloc &) {
  } catch (const qvx_CUtilMsg &) {
  }
  qvx_test::FailAllocationAt(0);
  return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) return 0;
  qvx_fuzz::FuzzInputScope scope;
  Run(data[0], std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
  return 0;
}

#endif
