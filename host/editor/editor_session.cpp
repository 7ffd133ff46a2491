/*
 * Turns one configuration document into a working editor, in a fixed sequence. Load settles the
 * paths, reads the document and fills the registry; MakeEnv then hands the registry and the
 * resource finder to the environment, and MakeRoot creates the root through that registry and
 * initialises it with that environment. So the registry has to be filled before the root is asked
 * for, and the environment has to exist before the root's Init. The steps share the members, and
 * one that stops early leaves what the earlier ones stored for the destructor to release.
 */
#include "editor/editor_session.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "editor/editor_generic_suppl.h"
#include "editor/editor_res_finder.h"
#include "quorvex_sys/sys_assert.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_extract.h"
#include "quorvex_util/util_snk_work.h"

namespace {

namespace fs = std::filesystem;

// Copies by pointer and length, so a zero character inside the string does not end the copy.
std::string StdOf(const qvx_CUtilStr &str) { return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen())); }

// Both separators count on every platform: "mods/a.dll" and "mods\a.dll" both give "a.dll". A path
// that ends in a separator gives an empty name.
std::string FileNameOf(const std::string &path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path made absolute against the working folder, normalised, with '/' between folders.
std::string AbsFolder(const std::string &path) {
  // This form of absolute sets error instead of throwing; the path is then answered as it came,
  // neither absolute nor normalised.
  std::error_code error;
  fs::path abs = fs::absolute(fs::u8path(path), error);
  if (error) return path;
  abs = abs.lexically_normal();
  // Normalising keeps a trailing slash, so "/work/res/" is trimmed to "/work/res" below. A lone
  // "/" and a drive root such as "C:/" keep theirs, since "C:" alone would mean the drive's
  // current folder.
  std::string text = abs.generic_u8string();
  while (text.size() > 1 && text.back() == '/' && text[text.size() - 2] != ':') text.pop_back();
  return text;
}

bool IsFolder(const std::string &path) {
  std::error_code error;
  return fs::is_directory(fs::u8path(path), error);
}

}  // namespace

qvx_CEditorSession::qvx_CEditorSession(qvx_CUtilMsgHandler *handler)
    : m_handler(handler), m_registry(new qvx_CEditorSupplRegistry) {}

qvx_CEditorSession::~qvx_CEditorSession() {
  // Everything made from a module goes before the module: its code lives there.
  m_root = nullptr;
  m_env.reset();
  m_registry->RemoveAll();
  // The registry and m_moduleSuppls each hold references to the suppliers, so both are emptied
  // before the first module goes. The modules are popped one by one from the back because a
  // vector's clear() promises no order of destruction.
  m_moduleSuppls.clear();
  while (!m_modules.empty()) m_modules.pop_back();
  qvx_CUtilFileRoot::Clear(this);
}

// The texts rely on the order of the infos: info comes first as the location, then fill1 as "[1]"
// and fill2 as "[2]". An empty fill is not added, so a fill2 without a fill1 would move into the
// place of "[1]".
void qvx_CEditorSession::Report(int severity, const char *ident, const char *text, const qvx_CUtilStr &info,
                                const std::string &fill1, const std::string &fill2) const {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(info);
  if (!fill1.empty()) msg.AddInfo(fill1.c_str());
  if (!fill2.empty()) msg.AddInfo(fill2.c_str());
  qvx_CUtilMsgHandler::ReportTo(m_handler.Get(), severity, msg);
}

bool qvx_CEditorSession::Load(const std::string &cfgPath, const qvx_CEditorSessionOptions &options) {
  // m_cfgPath doubles as the mark that Load has run. It is filled before the file is opened, so a
  // Load that fails uses up the session too.
  QVX_ASSERT(m_cfgPath.empty());
  std::error_code error;
  const fs::path absPath = fs::absolute(fs::u8path(cfgPath), error);
  m_cfgPath = error ? cfgPath : absPath.u8string();
  m_cfgFolder = error ? std::string(".") : absPath.parent_path().u8string();
  // Everything the working folder names is made absolute before the root takes its place.
  m_projectRoot = options.projectRoot.empty() ? AbsFolder(m_cfgFolder) : AbsFolder(options.projectRoot);
  std::vector<std::string> resFolders;
  for (const std::string &folder : options.resFolders) resFolders.push_back(AbsFolder(folder));
  // A root that the file layer refuses is reported and loading goes on; m_projectRoot keeps the
  // path and still reaches the environment.
  if (!qvx_CUtilFileRoot::Set(this, m_projectRoot.c_str()))
    Report(qvx_UtilMsgSevError, "editor/editor_session.bad_root",
           "The project root \"[1]\" cannot be used (not an absolute folder, or longer than the host allows).",
           qvx_CUtilStr(), m_projectRoot);

  const qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(m_handler.Get(), qvx_CUtilStr(), qvx_CUtilStr(),
                                                                   m_cfgPath.c_str(),
                                                                   qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
  if (file->IsFailed()) return false;
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg =
      qvx_CUtilSnkWork::ReadStreamSimple(m_handler.Get(), qvx_CUtilStr(), file.Get(), false);
  file->Close();
  if (!cfg) return false;
  // Stored before its content is judged, so GetCfg() answers the tree even when a module or the
  // root fails later.
  m_cfg = cfg;

  qvx_CUtilSnkExtract extract;
  extract.Assign(m_handler.Get(), cfg.Get());
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> moduleChunks;
  extract.ExtractChunkArray(moduleChunks, "module_array", true);
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> resChunks;
  extract.ExtractChunkArray(resChunks, "res_folder_array", false);
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> rootChunk = extract.ExtractChunk("root", true);
  extract.CheckForUnknown();

  // One supplier serves both generic idents; the registry's counted references keep it alive after
  // this pointer goes.
  const qvx_CUtilPtr<qvx_CCompSuppl> genericSuppl(new qvx_CEditorGenericSuppl);
  m_registry->Register(qvx_EditorGenericNodeIdent, genericSuppl.Get());
  m_registry->Register(qvx_EditorGenericPropIdent, genericSuppl.Get());
  // Returning here leaves the environment and the root null, while the modules loaded so far stay
  // held until the session goes.
  if (!LoadModules(cfg.Get(), moduleChunks, options.modulePath)) return false;

  MakeEnv(resChunks, resFolders);
  if (rootChunk) MakeRoot(rootChunk.Get());
  // MakeRoot returns nothing, so m_root is the sign of success; a configuration without a root
  // chunk ends as false here too.
  return !m_root.IsNull();
}

bool qvx_CEditorSession::LoadModules(qvx_CUtilSnkChunk *cfg, const qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &moduleChunks,
                                     const std::string &modulePath) {
  bool overrideUsed = false;
  qvx_CUtilSnkExtract extract;
  for (int i = 0; i < moduleChunks.GetCnt(); ++i) {
    qvx_CUtilSnkChunk *moduleChunk = moduleChunks.FetchAt(i);
    extract.Assign(m_handler.Get(), moduleChunk);
    qvx_CUtilStr nameInfo, name, pathInfo, path;
    extract.ExtractStr(nameInfo, name, "name", false, qvx_CUtilStr());
    extract.ExtractStr(pathInfo, path, "path", false, qvx_CUtilStr());
    qvx_CUtilPtrArray<qvx_CUtilSnkChunk> identChunks;
    extract.ExtractChunkArray(identChunks, "ident_array", true);
    extract.CheckForUnknown();

    // The two flags are equal when both strings are empty or both are filled, so one comparison
    // catches both faults. A field given as an empty string counts as not given.
    if (name.IsEmpty() == path.IsEmpty()) {
      Report(qvx_UtilMsgSevError, "editor/editor_session.module_name_or_path",
             "A module is given by either a \"name\" or a \"path\", and this one has [1].", moduleChunk->GetInfo(),
             name.IsEmpty() ? "neither" : "both");
      return false;
    }
    // Faults of the module point at the field that named it, even when modulePath replaces the
    // file below.
    const qvx_CUtilStr &info = name.IsEmpty() ? pathInfo : nameInfo;
    std::string file = name.IsEmpty() ? qvx_EditorAbsPath(m_cfgFolder, StdOf(path))
                                      : qvx_EditorFindModule(StdOf(name));
    // With the entries "/x/a.dll" and "/x/b.dll", a modulePath of "/build/b.dll" replaces the
    // second only. A single entry is replaced whatever its file name.
    if (!modulePath.empty() && (moduleChunks.GetCnt() == 1 || FileNameOf(file) == FileNameOf(modulePath))) {
      file = modulePath;
      overrideUsed = true;
    }
    if (!LoadModule(file, info, identChunks)) return false;
  }
  // Checked after the loop, since any entry may be the match. An empty module_array with a
  // modulePath ends here as well.
  if (!modulePath.empty() && !overrideUsed) {
    Report(qvx_UtilMsgSevError, "editor/editor_session.module_override_unmatched",
           "No module of the configuration has the file name \"[1]\", so \"[2]\" replaces none.", cfg->GetInfo(),
           FileNameOf(modulePath), modulePath);
    return false;
  }
  return true;
}

bool qvx_CEditorSession::LoadModule(const std::string &path, const qvx_CUtilStr &info,
                                    const qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &identChunks) {
  std::unique_ptr<qvx_CEditorModule> module(new qvx_CEditorModule);
  std::string error;
  if (!module->Load(path, &error)) {
    Report(qvx_UtilMsgSevError, "editor/editor_session.module_not_loaded", "The module cannot be used: [1].", info,
           error);
    return false;
  }
  // Taken before the move, which leaves the local pointer empty; the module object itself stays
  // where it is, so cover remains valid.
  qvx_CCompModuleCover *cover = module->GetCover();
  m_modules.push_back(std::move(module));
  const qvx_CUtilPtr<qvx_CCompSuppl> suppl = cover ? cover->CreateSuppl(m_handler.Get(), info, qvx_EditorCompVersion)
                                                   : qvx_CUtilPtr<qvx_CCompSuppl>();
  // The module is in m_modules already and stays there, but it gets no entry in m_moduleSuppls, so
  // GetLoadedModuleCnt() leaves it out.
  if (!suppl) {
    Report(qvx_UtilMsgSevError, "editor/editor_session.no_suppl", "The module \"[1]\" gives no supplier.", info,
           m_modules.back()->GetPath());
    return false;
  }

  qvx_CUtilSnkExtract extract;
  for (int i = 0; i < identChunks.GetCnt(); ++i) {
    extract.Assign(m_handler.Get(), identChunks.FetchAt(i));
    qvx_CUtilStr identInfo, ident;
    extract.ExtractStr(identInfo, ident, "ident", true, qvx_CUtilStr());
    extract.CheckForUnknown();
    if (ident.IsEmpty()) continue;
    const std::string key = StdOf(ident);
    // This sees the registry as filled so far, so an ident listed twice in one entry draws the
    // warning too.
    if (m_registry->GetSuppl(key))
      Report(qvx_UtilMsgSevWarning, "editor/editor_session.ident_replaced",
             "The ident \"[1]\" is supplied already; this module's supplier replaces the one before.", identInfo, key);
    m_registry->Register(key, suppl.Get());
  }
  // Pushed once for each loaded entry, even one that registered no ident, so that an index here
  // matches the index in module_array.
  m_moduleSuppls.push_back(suppl);
  return true;
}

void qvx_CEditorSession::MakeEnv(const qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &resChunks,
                                 const std::vector<std::string> &resFolders) {
  std::unique_ptr<qvx_CEditorResFinder> finder(new qvx_CEditorResFinder(m_handler.Get()));
  for (const std::string &folder : resFolders) {
    // A missing folder only draws a warning and is still added, so it keeps its place in the
    // search order.
    if (!IsFolder(folder))
      Report(qvx_UtilMsgSevWarning, "editor/editor_session.res_folder_missing", "The resource folder does not exist.",
             folder.c_str());
    finder->AddFolder(folder);
  }
  qvx_CUtilSnkExtract extract;
  for (int i = 0; i < resChunks.GetCnt(); ++i) {
    extract.Assign(m_handler.Get(), resChunks.FetchAt(i));
    qvx_CUtilStr info, path;
    extract.ExtractStr(info, path, "path", true, qvx_CUtilStr());
    extract.CheckForUnknown();
    if (path.IsEmpty()) continue;
    // For a configuration in "/proj/cfg", the path "res" means "/proj/cfg/res", even when the
    // project root is "/proj".
    const std::string folder = qvx_EditorAbsPath(m_cfgFolder, StdOf(path));
    if (!IsFolder(folder))
      Report(qvx_UtilMsgSevWarning, "editor/editor_session.res_folder_missing",
             "The resource folder \"[1]\" does not exist.", info, folder);
    finder->AddFolder(folder);
  }
  m_env.reset(new qvx_CEditorEnv(m_handler.Get(), m_registry.Get(), std::move(finder), m_projectRoot));
}

void qvx_CEditorSession::MakeRoot(qvx_CUtilSnkChunk *rootChunk) {
  qvx_CUtilSnkExtract extract;
  extract.Assign(m_handler.Get(), rootChunk);
  qvx_CUtilStr identInfo, ident;
  extract.ExtractStr(identInfo, ident, "ident", true, qvx_CUtilStr());
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> param = extract.ExtractChunk("param", true);
  extract.CheckForUnknown();
  if (ident.IsEmpty()) return;

  const qvx_CUtilPtr<qvx_CCompObj> obj =
      qvx_CompSupplObj(m_handler.Get(), identInfo, m_registry.Get(), ident, qvx_EditorCompVersion);
  if (!obj) return;
  // A static_cast from void* adjusts nothing, so the one below has to name the very type whose
  // descriptor is passed here.
  void *cast = obj->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfIlk);
  if (!cast) {
    qvx_UtilRttiCastWrongType(m_handler.Get(), identInfo, obj->RttiTypeName(),
                              qvx_UtilRttiDesc_qvx_CGuiInterfIlk.GetName());
    return;
  }
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> root(static_cast<qvx_CGuiInterfIlk *>(cast));
  // A missing param does not stop the root: Init then gets null. m_root is set only afterwards, so
  // GetRoot() still answers null while Init runs.
  root->Init(m_env.get(), param.Get());
  m_root = root;
}

void qvx_CEditorSession::CollectLeaves(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves) const {
  if (m_root) m_root->CollectIlkArray(leaves);
}
