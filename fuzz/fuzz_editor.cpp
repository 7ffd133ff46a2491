/*
 * Gives each fuzz input an editor environment to run in and aborts the process when an input
 * leaves memory or counted objects behind. One process-wide object, built on first use, installs
 * the counting allocator, writes seed documents into a fresh temporary folder and loads the
 * module. Each editor then takes its ilks from that module and its resources from that folder. A
 * scope notes the live counts when it starts and compares them when it ends, so an editor made
 * inside a scope must be destroyed before it.
 */
#include "fuzz_editor.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include "editor/editor_generic_suppl.h"
#include "editor/editor_module.h"
#include "editor/editor_res_finder.h"
#include "qvx_test_alloc.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_rtti.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_work.h"

namespace qvx_fuzz {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "fuzz editor: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void Write(const fs::path &path, const std::string &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) Die("cannot write " + path.u8string());
}

// Parses the text with ReadDoc and writes the tree back in binary form, so a seed with a syntax
// error aborts here. A failing Close counts as a failed write.
void WriteBinaryDoc(const fs::path &path, const std::string &text) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = ReadDoc("seed", text);
  if (!chunk) Die("a seed document does not read: " + text);
  const qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(nullptr, "", "", path.u8string().c_str(), true, -1));
  if (!qvx_CUtilSnkWork::WriteStream(nullptr, "", dest.Get(), false, qvx_UtilSnkFormatBinary, chunk.Get()) ||
      !dest->Close())
    Die("cannot write " + path.u8string());
}

// What lives for the whole process: the counting allocator (installed before anything is
// allocated through the host's pointers), the work folder and the loaded module.
class Process {
 public:
  Process() {
    qvx_test::InstallCountingAllocator();
    std::random_device random;
    // create_directory returns false for a name already taken, so another number is drawn until
    // the folder is this process's own.
    for (;;) {
      m_dir = fs::temp_directory_path() / ("qvx_fuzz_" + std::to_string(random()));
      std::error_code error;
      if (fs::create_directory(m_dir, error)) break;
    }
    for (const char *folder : {"res/templates", "docs", "out"}) fs::create_directories(m_dir / folder);
    // The explicit length keeps the zero bytes: 8 of signature, 4 of chunk length and 4 of IHDR
    // make 16. Without it the string would end at the first zero, after 8 bytes.
    Write(m_dir / "res/templates/texture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    Write(m_dir / "res/templates/script.lua", "-- a new script\n");
    Write(m_dir / "docs/rock.mesh", "header = { kind = \"mesh\" name = \"rock\" }\nversion = 3\n"
                                    "bounds = -1.0 -1.0 -1.0 1.0 1.0 1.0\nlods = { file = \"rock0.geo\" }\n");
    WriteBinaryDoc(m_dir / "docs/crate.mesh", "header = { kind = \"mesh\" name = \"crate\" }\nversion = 1 2\n");
    Write(m_dir / "docs/broken.mesh", "header = { kind = \"mesh\"\nversion = 12abc\n");
    Write(m_dir / "docs/grass.mat", "kind = \"material\" name = \"grass\" shading = \"terrain\"\n"
                                    "layers = { albedo = \"a.png\" } { albedo = \"b.png\" }\n");
    WriteBinaryDoc(m_dir / "docs/lvl_castle.level", "kind = \"level\" name = \"lvl_castle\" spawn = 0.0 1.5 -2.0\n");
    Write(m_dir / "docs/stone.png", std::string("\x89PNG\r\n\x1a\n", 8));
    Write(m_dir / "docs/en.loc", "language = \"en\" entries = { key = \"a\" text = \"b\" }\n");

    std::string error;
    const std::string module = qvx_EditorExeFolder() + "/" + qvx_EditorModuleFileName("quorvex_gui_stdilk");
    if (!m_module.Load(module, &error)) Die(error);
  }
  // Runs at a normal exit only: abort in Die skips static destructors, so the folder then stays on
  // disk.
  ~Process() {
    m_module.Unload();
    std::error_code error;
    fs::remove_all(m_dir, error);
  }

  std::string Path(const std::string &name) const { return (m_dir / fs::u8path(name)).generic_u8string(); }
  qvx_CCompModuleCover *Cover() const { return m_module.GetCover(); }

 private:
  fs::path m_dir;
  qvx_CEditorModule m_module;
};

// The constructor must not reach this function, since entering it again while s_process is being
// initialised is undefined. That is why it builds its paths from m_dir and not with WorkPath.
Process &TheProcess() {
  static Process s_process;
  return s_process;
}

// The process comes first: its allocator must be in place before the first allocation.
qvx_CEditorMsgHandler *NewCollectingHandler() {
  TheProcess();
  return new qvx_CEditorMsgHandler(nullptr);
}

}  // namespace

std::string WorkPath(const std::string &name) { return TheProcess().Path(name); }

FuzzInputScope::FuzzInputScope() {
  // Builds the process first, so that the module and seeds count in the baseline and not against
  // the first input.
  TheProcess();
  m_bytes = qvx_test::LiveBytes();
  m_blocks = qvx_test::LiveBlocks();
  m_objects = qvx_CUtilPtrBase::GetLiveCnt();
}

// The differences are net: 1000 live bytes at the start and 1040 now report 40. A negative one,
// from releasing something older than the scope, aborts too.
FuzzInputScope::~FuzzInputScope() {
  const std::int64_t bytes = qvx_test::LiveBytes() - m_bytes;
  const std::int64_t blocks = qvx_test::LiveBlocks() - m_blocks;
  const int objects = qvx_CUtilPtrBase::GetLiveCnt() - m_objects;
  if (bytes != 0 || blocks != 0 || objects != 0)
    Die("the input kept " + std::to_string(bytes) + " bytes in " + std::to_string(blocks) + " blocks and " +
        std::to_string(objects) + " counted objects");
}

FuzzEditor::FuzzEditor() : m_handler(NewCollectingHandler()), m_registry(new qvx_CEditorSupplRegistry) {
  const qvx_CUtilPtr<qvx_CCompSuppl> moduleSuppl =
      TheProcess().Cover()->CreateSuppl(m_handler.Get(), "", qvx_EditorCompVersion);
  for (const char *ident : {"ilk_multi", "ilk_path", "ilk_snk"}) m_registry->Register(ident, moduleSuppl.Get());
  const qvx_CUtilPtr<qvx_CCompSuppl> genericSuppl(new qvx_CEditorGenericSuppl);
  for (const char *ident : {qvx_EditorGenericNodeIdent, qvx_EditorGenericPropIdent})
    m_registry->Register(ident, genericSuppl.Get());
  std::unique_ptr<qvx_CEditorResFinder> finder(new qvx_CEditorResFinder(m_handler.Get()));
  finder->AddFolder(WorkPath("res"));
  m_env.reset(new qvx_CEditorEnv(m_handler.Get(), m_registry.Get(), std::move(finder), WorkPath("")));
}

FuzzEditor::~FuzzEditor() {
  // The environment was given the registry's raw pointer, so it goes while the registry still
  // holds its suppliers.
  m_env.reset();
  m_registry->RemoveAll();
}

void FuzzEditor::ShowAndClearReports() {
  for (const qvx_CEditorMsgHandler::Record &record : m_handler->GetRecords()) record.msg.FormatReport(record.severity);
  m_handler->Clear();
}

qvx_CUtilPtr<qvx_CGuiInterfIlk> FuzzEditor::CreateIlk(const char *ident, qvx_CUtilSnkChunk *cfg) {
  const qvx_CUtilPtr<qvx_CCompObj> obj =
      qvx_CompSupplObj(m_handler.Get(), "", m_env->GetCompSuppl(), ident, qvx_EditorCompVersion);
  if (!obj) return nullptr;
  // The static_cast holds only while its type matches the descriptor given to RttiCast; change
  // both together.
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk =
      static_cast<qvx_CGuiInterfIlk *>(obj->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfIlk));
  if (!ilk) Die(std::string("\"") + ident + "\" makes no ilk");
  ilk->Init(m_env.get(), cfg);
  return ilk;
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadDoc(const char *source, const std::string &text) {
  // ReadMem takes the size as an int, which a longer text would not fit.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  qvx_CUtilSilentMsgEval eval(nullptr);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk =
      qvx_CUtilSnkWork::ReadMem(nullptr, source, text.data(), static_cast<int>(text.size()), false, nullptr);
  // A tree that came with an error is dropped, so callers get a cleanly read document or null.
  return eval.WasError() ? nullptr : chunk;
}

}  // namespace qvx_fuzz
