// Fuzz target of a document that snk ilks with conditions detect, through the module's
// entrance. The input is written to a file in the work folder; a multi ilk of snk ilks whose
// conditions use every kind of check (counts of each kind, string patterns, nested and indexed
// field paths) detects it by path, which reads the file under a silent evaluator. When the
// input reads as a tree (either format), detection by chunk on that tree must answer the same
// ilk as detection by path, and the ilk that claims it reads, sets and reads again its name.
// A disagreement, a crash, a sanitizer report, an escaping exception or anything the input
// leaves behind is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_editor.h"

namespace {

const char kCfg[] =
    "child_array = {\n"
    "  ident = \"ilk_snk\" param = { desc = \"Mesh\" path_pat = \"*.doc\" name_field_path = \"header/name\"\n"
    "    cond_array = { field_path = \"header/kind\" str_cond_pat = \"mesh\" }\n"
    "                 { field_path = \"version\" int_cnt = 1 }\n"
    "                 { field_path = \"bounds\" float_cnt = 6 } }\n"
    "} {\n"
    "  ident = \"ilk_snk\" param = { desc = \"Lods\" path_pat = \"*/docs/*\" name_field_path = \"lods[1]/file\"\n"
    "    cond_array = { field_path = \"lods\" chunk_cnt = 2 }\n"
    "                 { field_path = \"lods[1]/file\" str_cond_pat = \"*.geo\" str_cnt = 1 } }\n"
    "} {\n"
    "  ident = \"ilk_snk\" param = { desc = \"Level\" path_pat = \"*.DOC\" name_field_path = \"name\"\n"
    "    cond_array = { field_path = \"kind\" str_cond_pat = \"[lL]ev?l\" }\n"
    "                 { field_path = \"name\" str_cond_pat = \"lvl_*\" }\n"
    "                 { field_path = \"spawn\" float_cnt = 3 int_cnt = 0 } }\n"
    "} {\n"
    "  ident = \"ilk_snk\" param = { desc = \"Empty\" path_pat = \"*\" name_field_path = \"a/b/c\"\n"
    "    cond_array = { field_path = \"absent\" int_cnt = 0 float_cnt = 0 str_cnt = 0 chunk_cnt = 0 }\n"
    "                 { field_path = \"tags\" str_cond_pat = \"[!x]*\" } }\n"
    "}\n";

// The editor and its root ilk, configured once for the process, as an editor is before it
// detects files; ilks do not change after Init.
struct Configured {
  Configured() : root(editor.CreateIlk("ilk_multi", qvx_fuzz::ReadDoc("cfg.snk", kCfg).Get())) {
    if (!root || editor.Handler().GetCnt(0) != 0) {
      std::fprintf(stderr, "fuzz_snk_detect: the configuration does not make a clean root\n");
      std::abort();
    }
  }

  qvx_fuzz::FuzzEditor editor;
  qvx_CUtilPtr<qvx_CGuiInterfIlk> root;
};

std::string DescOf(const qvx_CUtilPtr<qvx_CGuiInterfIlk> &ilk) {
  return ilk ? std::string(ilk->GetDesc().GetStr()) : std::string("(none)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static Configured s_configured;
  qvx_fuzz::FuzzEditor &editor = s_configured.editor;
  qvx_CGuiInterfIlk *root = s_configured.root.Get();
  qvx_fuzz::FuzzInputScope scope;
  // What the input made the handler keep goes before the scope checks.
  struct ShowReportsAtEnd {
    ~ShowReportsAtEnd() { editor.ShowAndClearReports(); }
    qvx_fuzz::FuzzEditor &editor;
  } showReportsAtEnd{editor};

  const std::string doc(reinterpret_cast<const char *>(data), size);
  const std::string path = qvx_fuzz::WorkPath("docs/input.doc");
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(doc.data(), static_cast<std::streamsize>(doc.size()));
  }
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> byPath = root->DetectByPath(path.c_str());
  // Detection reports nothing that anyone would see: the reading runs under a silent evaluator.
  if (editor.Handler().GetCnt(0) != 0) {
    std::fprintf(stderr, "fuzz_snk_detect: detection by path showed %d reports\n", editor.Handler().GetCnt(0));
    std::abort();
  }

  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = qvx_fuzz::ReadDoc(path.c_str(), doc);
  if (!chunk) {
    if (byPath) {
      std::fprintf(stderr, "fuzz_snk_detect: a document that does not read was claimed by \"%s\"\n",
                   DescOf(byPath).c_str());
      std::abort();
    }
    return 0;
  }
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> byChunk = root->DetectByChunk(chunk.Get());
  if (byChunk != byPath) {
    std::fprintf(stderr, "fuzz_snk_detect: by path \"%s\", by chunk \"%s\"\n", DescOf(byPath).c_str(),
                 DescOf(byChunk).c_str());
    std::abort();
  }
  if (byChunk) {
    byChunk->GetChunkName(chunk.Get());
    byChunk->SetChunkName(chunk.Get(), "renamed");
    const qvx_CUtilStr name = byChunk->GetChunkName(chunk.Get());
    if (name != "renamed") {
      std::fprintf(stderr, "fuzz_snk_detect: the name set is not the name read: \"%s\"\n", name.GetStr());
      std::abort();
    }
  }
  return 0;
}
