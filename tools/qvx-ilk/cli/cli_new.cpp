// new KIND PATH: creates a new document of the kind that KIND names (its machine name or its
// description, cli_kind_name.h). The kind writes its template at a scratch name beside PATH; a
// kind that names its documents has it named after its file, or --name NAME, refused when the
// kind would not recognise it under that name (unless --force). The document is then detected at
// PATH before anything is written there, as it will read (cli_new_name.h): a PATH where the kind
// would not recognise it (its pattern does not take PATH, or an earlier kind claims it) is
// refused unless --force, which makes it with a warning. The result is saved at PATH in one step,
// so that PATH never holds a half-made or unnamed document; the success line shows the
// description as list does and the name escaped (cli_quote.h).
//
// An existing file at PATH is refused unless --force; a missing folder is made only with
// --parents, and only inside the project root (a folder reached through a link that leads out
// of it is refused), and taken away again when the command fails. Everything it writes goes
// beneath the root (quorvex_util/util_file_beneath.h): a folder on the way that leads out of it
// through a link is refused there too. A kind that creates no files
// is an error that lists the kinds that do. The save is the host's safe save with the process's
// overrides (save/cli_save_overrides.h): --force alone does not replace a read-only or
// hard-linked file.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli_commands.h"
#include "cli_save_options.h"
#include "doc/cli_doc.h"
#include "kinds/cli_kind_name.h"
#include "doc/cli_new_name.h"
#include "output/cli_quote.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_msg.h"
#include "save/cli_save.h"

namespace {

namespace fs = std::filesystem;

std::string CreatingKinds(const qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves) {
  std::vector<qvx_CGuiInterfIlk *> kinds;
  for (int i = 0; i < leaves.GetCnt(); ++i)
    if (leaves.FetchAt(i)->CanCreateNewFile()) kinds.push_back(leaves.FetchAt(i));
  return qvx_CliKindList(kinds);
}

// A kind as a report names the one that claims a file: "Texture", or no kind.
std::string ClaimText(qvx_CGuiInterfIlk *claim) {
  return claim ? "\"" + qvx_CliStdOf(claim->GetDesc()) + "\"" : std::string("no kind");
}

// The folders that --parents made, removed again unless kept: a failed command leaves the tree
// as it found it.
class MadeFolders {
 public:
  MadeFolders() = default;
  MadeFolders(const MadeFolders &) = delete;
  MadeFolders &operator=(const MadeFolders &) = delete;
  ~MadeFolders() {
    std::error_code ignored;
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) fs::remove(*it, ignored);
  }
  void Add(const fs::path &folder) { m_folders.push_back(folder); }
  void Keep() { m_folders.clear(); }

 private:
  std::vector<fs::path> m_folders;
};

// The folder of abs, made with its missing parents when allowed.
bool EnsureFolder(qvx_CCliContext &ctx, const qvx_CCliNewArgs &args, const std::string &abs, MadeFolders &made) {
  const fs::path folder = fs::u8path(abs).parent_path();
  std::error_code ec;
  if (fs::exists(folder, ec)) return true;
  const std::string shownFolder = fs::u8path(args.path).parent_path().u8string();
  if (!args.parents) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.no_folder",
                  "The folder \"[1]\" does not exist; give --parents to make it.", args.path, shownFolder);
    return false;
  }
  std::vector<fs::path> missing;
  fs::path existing = folder;
  while (!fs::exists(existing, ec) && existing.has_relative_path()) {
    missing.push_back(existing);
    existing = existing.parent_path();
  }
  // Where the new folders go, with every link on the way resolved, must lie in the project.
  const std::string base = fs::canonical(existing, ec).generic_u8string();
  if (ec || !ctx.project->HoldsResolved(base)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.parents_outside",
                  "--parents makes folders inside the project root [1] only, and \"[2]\" leads out of it; nothing "
                  "was made.",
                  args.path, ctx.project->GetRoot(), existing.u8string());
    return false;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!fs::create_directory(*it, ec) || ec) {
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.cannot_make_folder",
                    "The folder \"[1]\" cannot be made: [2].", args.path, it->u8string(),
                    ec ? ec.message() : std::string("something else is there"));
      return false;
    }
    made.Add(*it);
  }
  return true;
}

int RunNew(qvx_CCliContext &ctx, const qvx_CCliNewArgs &args) {
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  ctx.session->CollectLeaves(leaves);
  qvx_CGuiInterfIlk *kind = qvx_CliFindKind(ctx, leaves, args.kind);
  if (!kind) return qvx_CliExitFailed;
  const std::string desc = qvx_CliStdOf(kind->GetDesc());
  if (!kind->CanCreateNewFile()) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.cannot_create",
                  "Kind \"[1]\" creates no new files; these do: [2].", std::string(), desc, CreatingKinds(leaves));
    return qvx_CliExitFailed;
  }
  if (args.hasName && !kind->HasChunkName()) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.no_name",
                  "Documents of kind \"[1]\" have no name, so --name cannot give one; nothing was written.",
                  args.path, desc);
    return qvx_CliExitFailed;
  }
  std::string rel;
  if (!qvx_CliRelForModule(ctx, args.path, rel)) return qvx_CliExitFailed;
  // The file the module is handed, whatever the typed path's ".." steps and links.
  const std::string abs = ctx.project->AbsOf(rel);
  if (qvx_CliExists(abs) && !args.force) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.exists",
                  "The file exists already and is left as it is; give --force to replace it.", args.path);
    return qvx_CliExitFailed;
  }
  MadeFolders folders;
  if (!EnsureFolder(ctx, args, abs, folders)) return qvx_CliExitFailed;

  qvx_CCliNewDoc made;
  {
    // Everything new writes, the kind's template at its scratch name and the named document, goes
    // by rel beneath the project root, as the asset browser's New does: a folder on the way that
    // leads out of the root through a link is refused there, and nothing is written outside.
    const qvx_CUtilFileBeneathScope beneath;
    switch (qvx_CliMakeNewDoc(*ctx.handler, ctx.session->GetRoot(), kind, rel, args.path,
                              args.hasName ? &args.name : nullptr, args.force, made)) {
      case qvx_ECliNewDoc::Made: break;
      case qvx_ECliNewDoc::Failed: return qvx_CliExitFailed;
      case qvx_ECliNewDoc::NotClaimed:
        qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.path_not_recognised",
                      "Here the new document would be recognised as [1], not as \"[2]\": its name does not fit the "
                      "kind's pattern, or another kind comes first; nothing was written. Choose a path that the kind "
                      "takes, or give --force to make it anyway.",
                      args.path, ClaimText(made.claim.Get()), desc);
        return qvx_CliExitFailed;
      case qvx_ECliNewDoc::NotRecognised:
        qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.name_not_recognised",
                      "Named \"[1]\", the new document would not be recognised as a \"[2]\" (a condition of that "
                      "kind tests its name); nothing was written. Give another name with --name, or --force to make "
                      "it anyway.",
                      args.path, made.name, desc);
        return qvx_CliExitFailed;
    }
    qvx_CUtilSaveRules rules;
    // Without --force a file that appeared meanwhile is not replaced either.
    rules.replaceExisting = args.force;
    const qvx_CCliPathAlias alias(ctx.handler, rel, args.path);
    if (qvx_CliSave(ctx, rel, rules, [&made](qvx_CUtilStream &out) { made.WriteTo(out); }) != qvx_ECliSaved::Saved)
      return qvx_CliExitFailed;
  }
  folders.Keep();

  // Made with --force where the editor will not know it as this kind: said, as it was decided.
  if (made.claim.Get() != kind)
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_new.not_recognised",
                  "The new file is recognised as [1], not as \"[2]\": its name does not fit the kind's pattern, or "
                  "another kind comes first.",
                  args.path, ClaimText(made.claim.Get()), desc);
  if (made.isNamed)
    std::printf("%s: new %s, named \"%s\"\n", args.path.c_str(), qvx_CliQuoteDesc(desc).c_str(),
                qvx_CliShownStr(made.name).c_str());
  else
    std::printf("%s: new %s\n", args.path.c_str(), qvx_CliQuoteDesc(desc).c_str());
  return qvx_CliExitOk;
}

}  // namespace

int qvx_CliNew(qvx_CCliContext &ctx, const qvx_CCliNewArgs &args) {
  return qvx_CliGuardMemory(ctx, args.path, [&] { return RunNew(ctx, args); });
}

CLI::App *qvx_CliAddNew(CLI::App &app, qvx_CCliNewArgs &args) {
  CLI::App *create = app.add_subcommand("new", "Create a new document of a kind");
  create->add_option("kind", args.kind, "The kind: its name or its description, as 'list' shows them (any case)")
      ->required();
  create->add_option("path", args.path, "The new file")->required();
  create->add_flag("--parents", args.parents, "Make the file's missing folders (inside the project root)");
  CLI::Option *docName =
      create->add_option("--name", args.name,
                         "The document's name (a kind that names its documents; default: the file's name without "
                         "its extension)")
          ->type_name("NAME");
  create->add_flag("--force", args.force,
                   "Replace an existing file; make a document that the kind would not recognise, at that path or "
                   "under that name");
  qvx_CliAddSaveOverrides(create, args.save, false);
  create->callback([&args, docName] {
    qvx_CliUseSaveOverrides(args.save);
    args.hasName = docName->count() > 0;
  });
  return create;
}
