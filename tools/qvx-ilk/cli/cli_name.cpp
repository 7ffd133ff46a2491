// name FILE [NEW_NAME]: prints the name of a document, as the kind that claims it reads it, or
// sets it through that kind and saves the document back in its own format.
//
// A document whose reading reported an error is refused: writing back what was read would lose
// the rest. The name is set only where the name field is missing or holds one string; anything
// else is refused with the error that reading the name gives, unless --replace-value, and then
// the command says what it replaced. A new name under which the kind would no longer recognise
// the document (a condition tests the name) is refused unless --force.
//
// A text document is edited in place, so that its comments and layout stay: the name's string
// is replaced (escaped so that it reads back the same), or the missing field is inserted where
// the kind puts it. Where the kind keeps the name comes from the kind itself (it names an empty
// chunk, and the fields it makes there are the path), and is confirmed in the document after
// the name is set; a text document whose name cannot be placed so is refused, never rewritten
// whole. A binary document is written whole. The document is read under the file's lock and
// saved through the host's safe save (save/cli_save.h), streamed from the bytes read, beneath
// the project root: a document reached through a link that leads out of the root is read, but
// not written. The success line shows the name as a report would, between quotes, escaped
// (cli_quote.h: qvx_CliShownStr).

#include <cstdio>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_save_options.h"
#include "doc/cli_doc.h"
#include "doc/cli_rename.h"
#include "output/cli_quote.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_file_read_cache.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_work.h"
#include "save/cli_save.h"
#include "save/cli_save_overrides.h"

namespace {

// rel: the file as the program saves it, beneath the project root, where a folder on the way
// that leads out of it through a link is refused; reports and output name it as the user wrote
// it.
int SetName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args, qvx_CGuiInterfIlk *kind, qvx_CCliDoc &doc,
            const std::string &rel) {
  const std::string &file = args.file;
  qvx_CCliRename rename(kind, doc);
  switch (rename.Set(*ctx.handler, file, args.newName, args.save.replaceValue, args.force)) {
    case qvx_ECliRename::Ready: break;
    case qvx_ECliRename::Same:
      std::printf("%s: the name is \"%s\" already; nothing written\n", file.c_str(),
                  qvx_CliShownStr(args.newName).c_str());
      return qvx_CliExitOk;
    case qvx_ECliRename::NotAString:
      // The same read again, heard this time: its error locates the field.
      kind->GetChunkName(doc.chunk.Get());
      qvx_CliReport(ctx, qvx_UtilMsgSevNote, "tools/qvx-ilk/cli_name.not_a_string",
                    "The name field holds something other than one string, so the name is left alone and nothing "
                    "was written. [1]",
                    file, qvx_CliReplaceValueHint);
      return qvx_CliExitFailed;
    case qvx_ECliRename::NotPlanned:
    case qvx_ECliRename::NotSet: return qvx_CliExitFailed;
    case qvx_ECliRename::NotPlaced:
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.cannot_place",
                    "Kind \"[1]\" keeps the name where this text cannot be edited in place; rather than rewrite the "
                    "whole document (and lose its comments and layout), nothing was written.",
                    file, qvx_CliStdOf(kind->GetDesc()));
      return qvx_CliExitFailed;
    case qvx_ECliRename::NoLongerRecognised:
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.no_longer_recognised",
                    "Named \"[1]\", the document would no longer be recognised as a \"[2]\" (a condition of that kind "
                    "tests its name); nothing was written. Give --force to set the name anyway.",
                    file, args.newName, qvx_CliStdOf(kind->GetDesc()));
      return qvx_CliExitFailed;
  }

  const qvx_CUtilSaveRules rules = qvx_CliRulesOf(doc);
  const qvx_CUtilFileBeneathScope beneath;
  const qvx_CCliPathAlias alias(ctx.handler, rel, file);
  bool saved;
  if (rename.IsText()) {
    int size = 0;
    const char *bytes = doc.GetBytes(&size);
    const qvx_CEditorTextEdit &edit = rename.GetSplice().GetEdit();
    saved = qvx_CliSave(ctx, rel, rules, [&](qvx_CUtilStream &out) {
      out.Write(bytes, static_cast<int>(edit.start));
      out.Write(edit.text.data(), static_cast<int>(edit.text.size()));
      out.Write(bytes + edit.end, size - static_cast<int>(edit.end));
    }) == qvx_ECliSaved::Saved;
  } else {
    // The tree holds everything; its bytes are not needed for the rewrite.
    doc.DropBytes();
    saved = qvx_CliWriteDoc(ctx, rel, rules, doc.chunk.Get(), doc.format, file);
  }
  if (!saved) return qvx_CliExitFailed;
  if (rename.GetReplaced().empty())
    std::printf("%s: name set to \"%s\"\n", file.c_str(), qvx_CliShownStr(args.newName).c_str());
  else
    std::printf("%s: name set to \"%s\", replacing %s\n", file.c_str(), qvx_CliShownStr(args.newName).c_str(),
                rename.GetReplaced().c_str());
  return qvx_CliExitOk;
}

int RunName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args) {
  std::string rel;
  if (!qvx_CliRelForModule(ctx, args.file, rel)) return qvx_CliExitFailed;
  // The file the module was handed, whatever the typed path's ".." steps and links.
  const std::string openPath = ctx.project->AbsOf(rel);
  // The program's reports about the file name it as the user did.
  const qvx_CCliPathAlias alias(ctx.handler, openPath, args.file);
  // The document is read once: its own read comes first (under the lock, when its name is to
  // be set), and the kinds that examine the file are served from it. What the read reports is
  // held until a kind is known to claim the file; without one, the file is not the name's.
  const qvx_CUtilFileReadCache cache;
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> held(new qvx_CEditorMsgHandler(nullptr));
  qvx_CCliDoc doc;
  const bool read = qvx_CliReadDoc(held.Get(), openPath, doc, args.setName);
  qvx_CUtilPtr<qvx_CGuiInterfIlk> kind;
  qvx_CUtilMsg unread;
  bool wasUnread = false;
  {
    qvx_CUtilSilencedKeeper keeper;
    kind = ctx.session->GetRoot()->DetectByPath(qvx_CliStrOf(rel));
    if (!kind && keeper.HasKept()) {
      unread = keeper.GetMsg();
      wasUnread = true;
    }
  }
  if (!kind) {
    if (!qvx_CliExists(openPath)) {
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.no_such_file", "There is no such file.",
                    args.file);
    } else if (wasUnread) {
      // The reason the kinds were silent about, where the reading failed.
      qvx_CUtilMsg located(unread.m_ident.GetStr(), "[1]");
      located.AddInfo(qvx_CliStrOf(qvx_CliRelocated(qvx_CliStdOf(unread.GetLocation()), rel, args.file)));
      located.AddInfo(unread.FormatText());
      qvx_CUtilMsgHandler::ReportTo(ctx.handler, qvx_UtilMsgSevError, located);
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.unreadable",
                    "The file could not be read, so no kind claims it and it has no name.", args.file);
    } else {
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.unclaimed",
                    "No kind claims this file, so it has no name.", args.file);
    }
    return qvx_CliExitFailed;
  }
  if (!kind->HasChunkName()) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.no_name",
                  "Documents of kind \"[1]\" have no name.", args.file, qvx_CliStdOf(kind->GetDesc()));
    return qvx_CliExitFailed;
  }
  for (const qvx_CEditorMsgHandler::Record &record : held->GetRecords())
    qvx_CUtilMsgHandler::ReportTo(ctx.handler, record.severity, record.msg);
  if (!read) {
    if (doc.ident.known)
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.not_read",
                    "The document does not read without errors, so its name is left alone.", args.file);
    return qvx_CliExitFailed;
  }
  if (args.setName) return SetName(ctx, args, kind.Get(), doc, rel);

  const int errorsBefore = qvx_CliErrorCnt(ctx);
  const std::string name = qvx_CliStdOf(kind->GetChunkName(doc.chunk.Get()));
  if (qvx_CliErrorCnt(ctx) != errorsBefore) return qvx_CliExitFailed;
  std::printf("%s\n", name.c_str());
  return qvx_CliExitOk;
}

}  // namespace

int qvx_CliName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args) {
  return qvx_CliGuardMemory(ctx, args.file, [&] { return RunName(ctx, args); });
}

CLI::App *qvx_CliAddName(CLI::App &app, qvx_CCliNameArgs &args) {
  CLI::App *name = app.add_subcommand("name", "Print a document's name, or set it and write the document back");
  name->add_option("file", args.file, "The document")->required();
  CLI::Option *newName = name->add_option("new_name", args.newName, "The name to set");
  name->add_flag("--force", args.force, "Set a name under which the document's kind no longer recognises it");
  qvx_CliAddSaveOverrides(name, args.save, true);
  name->callback([&args, newName] {
    qvx_CliUseSaveOverrides(args.save);
    args.setName = newName->count() > 0;
  });
  return name;
}
