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
// saved through the host's safe save (save/cli_save.h), streamed from the bytes read.

#include <cstdio>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_doc.h"
#include "cli_splice.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_snk_work.h"
#include "save/cli_save.h"
#include "save/cli_save_overrides.h"

namespace {

// The field names from the document's root to the name field.
typedef std::vector<std::string> NamePath;

// Where the document stands on the name's path: chunk holds step (steps.size() when the name
// field is there); field is the name field then, or the step's field when it holds no chunk to
// go into (null when the step's field is missing).
struct NameSpot {
  qvx_CUtilSnkChunk *chunk;
  std::size_t step;
  qvx_CUtilSnkField *field;
};

// A text edit: the bytes [start, end) become text.
struct TextEdit {
  std::size_t start;
  std::size_t end;
  std::string text;
};

// The path that the kind makes when it names an empty chunk; false when what it makes is not
// a chain of fields that ends in one string.
bool FindNamePath(qvx_CGuiInterfIlk *kind, NamePath &path) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> probe(new qvx_CUtilSnkChunk);
  {
    const qvx_CUtilSilentMsgEval quiet(nullptr);
    kind->SetChunkName(probe.Get(), "name");
  }
  const qvx_CUtilSnkChunk *at = probe.Get();
  while (at->GetFieldCnt() == 1 && path.size() <= static_cast<std::size_t>(qvx_UtilSnkMaxDepth)) {
    const qvx_CUtilSnkField *field = at->GetFieldAt(0);
    path.push_back(qvx_CliStdOf(field->GetName()));
    if (field->GetValCnt() != 1) return false;
    if (field->GetStrCnt() == 1) return true;
    if (field->GetChunkCnt() != 1) return false;
    at = field->GetChunkAt(0);
  }
  return false;
}

NameSpot Locate(qvx_CUtilSnkChunk *root, const NamePath &path) {
  qvx_CUtilSnkChunk *chunk = root;
  for (std::size_t step = 0; step < path.size(); ++step) {
    qvx_CUtilSnkField *field = chunk->FindField(path[step].c_str());
    if (!field) return NameSpot{chunk, step, nullptr};
    if (step + 1 == path.size()) return NameSpot{chunk, path.size(), field};
    if (field->GetChunkCnt() == 0) return NameSpot{chunk, step, field};
    chunk = field->GetChunkAt(0);
  }
  return NameSpot{chunk, path.size(), nullptr};
}

bool HoldsOneStr(const qvx_CUtilSnkField *field) { return field->GetValCnt() == 1 && field->GetStrCnt() == 1; }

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

// The start of the last value of field in the text; npos when it has none.
std::size_t LastValueStart(qvx_CCliText text, const qvx_CUtilSnkField *field) {
  qvx_CUtilSnkPos last{0, 0};
  const auto later = [&last](qvx_CUtilSnkPos pos) {
    if (pos.line > last.line || (pos.line == last.line && pos.col > last.col)) last = pos;
  };
  for (int i = 0; i < field->GetIntCnt(); ++i) later(field->GetIntPos(i));
  for (int i = 0; i < field->GetFloatCnt(); ++i) later(field->GetFloatPos(i));
  for (int i = 0; i < field->GetStrCnt(); ++i) later(field->GetStrPos(i));
  for (int i = 0; i < field->GetChunkCnt(); ++i) later(field->GetChunkAt(i)->GetPos());
  return last.line == 0 ? qvx_CliNoOffset : qvx_CliOffsetOf(text, last);
}

// The fields of path from step on, ending in the name, as a chunk.
qvx_CUtilPtr<qvx_CUtilSnkChunk> PathChunk(const NamePath &path, std::size_t step, const std::string &name) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> top(new qvx_CUtilSnkChunk);
  qvx_CUtilSnkChunk *at = top.Get();
  for (std::size_t i = step; i < path.size(); ++i) {
    qvx_CUtilSnkField *field = at->ObtainField(path[i].c_str());
    if (i + 1 == path.size()) {
      field->AddStr(qvx_CliStrOf(name));
    } else {
      const qvx_CUtilPtr<qvx_CUtilSnkChunk> inner(new qvx_CUtilSnkChunk);
      field->AddChunk(inner.Get());
      at = inner.Get();
    }
  }
  return top;
}

// Plans the edit that sets the name in the text, from the tree as it was read. False when the
// text cannot carry the name (reported) or is not where the tree says (edit.start npos).
bool PlanEdit(qvx_CCliContext &ctx, const std::string &file, qvx_CCliText text, const NamePath &path,
              const NameSpot &spot, const std::string &name, TextEdit &edit) {
  edit.start = qvx_CliNoOffset;
  std::string fields;
  if (spot.step == path.size()) {
    // "name = \"...\"": the string as the writer writes it, after the name and " = ".
    if (!qvx_CliFieldsText(ctx, file, PathChunk(path, path.size() - 1, name).Get(), fields)) return false;
    const std::string quoted = fields.substr(path.back().size() + 3);
    if (HoldsOneStr(spot.field)) {
      const std::size_t start = qvx_CliOffsetOf(text, spot.field->GetStrPos(0));
      if (start == qvx_CliNoOffset || text.data[start] != '"') return true;
      edit = TextEdit{start, qvx_CliValueEnd(text, start), quoted};
      return true;
    }
    // Every value goes: from the '=' to the end of the last value.
    const std::size_t eq = qvx_CliFieldEqEnd(text, qvx_CliOffsetOf(text, spot.field->GetPos()));
    const std::size_t last = LastValueStart(text, spot.field);
    const std::size_t end = last == qvx_CliNoOffset ? eq : qvx_CliValueEnd(text, last);
    if (eq != qvx_CliNoOffset && end != qvx_CliNoOffset) edit = TextEdit{eq, end, " " + quoted};
    return true;
  }
  const std::string lineBreak = qvx_CliLineBreak(text);
  if (spot.field) {
    // A step's field without a chunk gets one, after its values.
    if (!qvx_CliFieldsText(ctx, file, PathChunk(path, spot.step + 1, name).Get(), fields)) return false;
    const std::size_t eq = qvx_CliFieldEqEnd(text, qvx_CliOffsetOf(text, spot.field->GetPos()));
    const std::size_t last = LastValueStart(text, spot.field);
    const std::size_t at = last == qvx_CliNoOffset ? eq : qvx_CliValueEnd(text, last);
    if (at != qvx_CliNoOffset) edit = TextEdit{at, at, " { " + fields + " }"};
    return true;
  }
  if (!qvx_CliFieldsText(ctx, file, PathChunk(path, spot.step, name).Get(), fields)) return false;
  if (spot.step == 0) {
    // The document's own field: a line of its own at the end.
    const bool ended = text.size == 0 || text.data[text.size - 1] == '\n';
    edit = TextEdit{text.size, text.size, (ended ? "" : lineBreak) + fields + lineBreak};
    return true;
  }
  // Inside a chunk, before its '}': on a line of its own, indented one step further than the
  // '}', when the '}' has a line of its own; else on the same line.
  const std::size_t close = qvx_CliChunkClose(text, qvx_CliOffsetOf(text, spot.chunk->GetPos()));
  if (close == qvx_CliNoOffset) return true;
  std::size_t lineStart = close;
  while (lineStart > 0 && (text.data[lineStart - 1] == ' ' || text.data[lineStart - 1] == '\t')) --lineStart;
  if (lineStart == 0 || text.data[lineStart - 1] == '\n') {
    const std::string indent(text.data + lineStart, close - lineStart);
    edit = TextEdit{lineStart, lineStart, indent + "    " + fields + lineBreak};
  } else {
    const char before = text.data[close - 1];
    edit = TextEdit{close, close, std::string(before == ' ' || before == '\t' ? "" : " ") + fields + " "};
  }
  return true;
}

// Whether the field at path (as Locate finds it now) is the one the kind reads the name from:
// given a mark, the kind reads the mark.
bool IsKindsNameField(qvx_CGuiInterfIlk *kind, qvx_CUtilSnkChunk *root, const NamePath &path, const std::string &name) {
  const NameSpot spot = Locate(root, path);
  if (spot.step != path.size() || !spot.field || !HoldsOneStr(spot.field) ||
      spot.field->GetStrAt(0) != name.c_str())
    return false;
  const char *const mark = "\x01qvx-ilk: is this the name?";
  qvx_CUtilSnkAccess::SetStr(spot.field, mark);
  qvx_CUtilStr read;
  {
    const qvx_CUtilSilentMsgEval quiet(nullptr);
    read = kind->GetChunkName(root);
  }
  qvx_CUtilSnkAccess::SetStr(spot.field, qvx_CliStrOf(name));
  return read == mark;
}

// openPath: the file as the program opens and saves it (absolute: the project root does not
// redirect it); reports and output name it as the user wrote it.
int SetName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args, qvx_CGuiInterfIlk *kind, qvx_CCliDoc &doc,
            const std::string &openPath) {
  const std::string &file = args.file;
  NamePath path;
  const bool pathKnown = FindNamePath(kind, path);
  const NameSpot spot = pathKnown ? Locate(doc.chunk.Get(), path) : NameSpot{nullptr, 0, nullptr};
  const bool fieldThere = pathKnown && spot.step == path.size();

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
    replaced = fieldThere ? DescribeVals(spot.field) : std::string("what was there");
  } else if (oldName == args.newName && (fieldThere || !args.newName.empty())) {
    std::printf("%s: the name is \"%s\" already; nothing written\n", file.c_str(), args.newName.c_str());
    return qvx_CliExitOk;
  }

  TextEdit edit{qvx_CliNoOffset, qvx_CliNoOffset, std::string()};
  int size = 0;
  const char *bytes = doc.GetBytes(&size);
  const qvx_CCliText text{bytes, static_cast<std::size_t>(size)};
  const bool isText = doc.format == qvx_UtilSnkFormatText;
  if (isText && pathKnown && !PlanEdit(ctx, file, text, path, spot, args.newName, edit)) return qvx_CliExitFailed;

  const bool wasRecognised = !kind->DetectByChunk(doc.chunk.Get()).IsNull();
  const int errorsBefore = qvx_CliErrorCnt(ctx);
  kind->SetChunkName(doc.chunk.Get(), qvx_CliStrOf(args.newName));
  if (qvx_CliErrorCnt(ctx) != errorsBefore) return qvx_CliExitFailed;
  if (isText && (edit.start == qvx_CliNoOffset || edit.end == qvx_CliNoOffset ||
                 !IsKindsNameField(kind, doc.chunk.Get(), path, args.newName))) {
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
  bool saved;
  if (isText) {
    saved = qvx_CliSave(ctx, openPath, rules, [&](qvx_CUtilStream &out) {
      out.Write(bytes, static_cast<int>(edit.start));
      out.Write(edit.text.data(), static_cast<int>(edit.text.size()));
      out.Write(bytes + edit.end, static_cast<int>(text.size - edit.end));
    });
  } else {
    // The tree holds everything; its bytes are not needed for the rewrite.
    doc.DropBytes();
    saved = qvx_CliWriteDoc(ctx, openPath, rules, doc.chunk.Get(), doc.format, file);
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
  const std::string openPath = qvx_CliAbsPath(args.file);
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
    if (!qvx_CliExists(args.file)) {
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
  if (args.setName) return SetName(ctx, args, kind.Get(), doc, openPath);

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
