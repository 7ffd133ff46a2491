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
// not written.

#include <cstdio>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_doc.h"
#include "editor/splice/editor_splice_name.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_snk_work.h"
#include "save/cli_save.h"
#include "save/cli_save_overrides.h"

namespace {

// "2 ints and a chunk", "no value".
std::string DescribeVals(const qvx_CUtilSnkField *field) {
  const struct {
    int cnt;
    const char *one;
    const char *many;
  } kinds[] = {{field->GetIntCnt(), "an int", "ints"},
               {field->GetFloatCnt(), "a float", "floats"},
               {field->GetStrCnt(), "a string", "strings"},
               {field->GetChunkCnt(), "a chunk", "chunks"}};
  std::vector<std::string> parts;
  for (const auto &kind : kinds)
    if (kind.cnt == 1)
      parts.push_back(kind.one);
    else if (kind.cnt > 1)
      parts.push_back(std::to_string(kind.cnt) + " " + kind.many);
  if (parts.empty()) return "no value";
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

// rel: the file as the program saves it, beneath the project root, where a folder on the way
// that leads out of it through a link is refused; reports and output name it as the user wrote
// it.
int SetName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args, qvx_CGuiInterfIlk *kind, qvx_CCliDoc &doc,
            const std::string &rel) {
  const std::string &file = args.file;
  qvx_CEditorNameSplice splice(kind, doc.chunk.Get());
  const qvx_CUtilSnkField *nameField = splice.GetField();

  // What reading the name says decides: a name that does not read as one string is not
  // replaced unasked.
  bool readsAsStr = true;
  std::string oldName;
  {
    const qvx_CUtilSilentMsgEval quiet(nullptr);
    oldName = qvx_CliStdOf(kind->GetChunkName(doc.chunk.Get()));
    readsAsStr = !quiet.WasError();
  }
  std::string replaced;
  if (!readsAsStr) {
    if (!args.save.replaceValue) {
      // The same read again, heard this time: its error locates the field.
      kind->GetChunkName(doc.chunk.Get());
      qvx_CliReport(ctx, qvx_UtilMsgSevNote, "tools/qvx-ilk/cli_name.not_a_string",
                    "The name field holds something other than one string, so the name is left alone and nothing "
                    "was written. [1]",
                    file, qvx_CliReplaceValueHint);
      return qvx_CliExitFailed;
    }
    replaced = nameField ? DescribeVals(nameField) : std::string("what was there");
  } else if (oldName == args.newName && (nameField || !args.newName.empty())) {
    std::printf("%s: the name is \"%s\" already; nothing written\n", file.c_str(), args.newName.c_str());
    return qvx_CliExitOk;
  }

  int size = 0;
  const char *bytes = doc.GetBytes(&size);
  const qvx_CEditorSnkText text(bytes, static_cast<std::size_t>(size));
  const bool isText = doc.format == qvx_UtilSnkFormatText;
  if (isText && !splice.Plan(ctx.handler, qvx_CliStrOf(file), text, args.newName)) return qvx_CliExitFailed;

  const bool wasRecognised = !kind->DetectByChunk(doc.chunk.Get()).IsNull();
  const int errorsBefore = qvx_CliErrorCnt(ctx);
  kind->SetChunkName(doc.chunk.Get(), qvx_CliStrOf(args.newName));
  if (qvx_CliErrorCnt(ctx) != errorsBefore) return qvx_CliExitFailed;
  if (isText && !splice.IsPlaced(doc.chunk.Get())) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.cannot_place",
                  "Kind \"[1]\" keeps the name where this text cannot be edited in place; rather than rewrite the "
                  "whole document (and lose its comments and layout), nothing was written.",
                  file, qvx_CliStdOf(kind->GetDesc()));
    return qvx_CliExitFailed;
  }
  if (wasRecognised && kind->DetectByChunk(doc.chunk.Get()).IsNull() && !args.force) {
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
  if (isText) {
    const qvx_CEditorTextEdit &edit = splice.GetEdit();
    saved = qvx_CliSave(ctx, rel, rules, [&](qvx_CUtilStream &out) {
      out.Write(bytes, static_cast<int>(edit.start));
      out.Write(edit.text.data(), static_cast<int>(edit.text.size()));
      out.Write(bytes + edit.end, static_cast<int>(text.GetSize() - edit.end));
    });
  } else {
    // The tree holds everything; its bytes are not needed for the rewrite.
    doc.DropBytes();
    saved = qvx_CliWriteDoc(ctx, rel, rules, doc.chunk.Get(), doc.format, file);
  }
  if (!saved) return qvx_CliExitFailed;
  if (replaced.empty())
    std::printf("%s: name set to \"%s\"\n", file.c_str(), args.newName.c_str());
  else
    std::printf("%s: name set to \"%s\", replacing %s\n", file.c_str(), args.newName.c_str(), replaced.c_str());
  return qvx_CliExitOk;
}

int RunName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args) {
  std::string rel;
  if (!qvx_CliRelForModule(ctx, args.file, rel)) return qvx_CliExitFailed;
  // The file the module was handed, whatever the typed path's ".." steps and links.
  const std::string openPath = ctx.project->AbsOf(rel);
  // The program's reports about the file name it as the user did.
  const qvx_CCliPathAlias alias(ctx.handler, openPath, args.file);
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
  qvx_CCliDoc doc;
  if (!qvx_CliReadDoc(ctx, openPath, doc, args.setName)) {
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
