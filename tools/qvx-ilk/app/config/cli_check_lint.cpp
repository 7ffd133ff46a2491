#include "config/cli_check_lint.h"

#include <string>
#include <vector>

#include "editor/editor_generic_suppl.h"
#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_snk_extract.h"
#include "quorvex_util/util_wildcard.h"

namespace {

// A string of the configuration and the info of where it stands.
struct Located {
  qvx_CUtilStr info;
  qvx_CUtilStr value;
};

struct Cond {
  Located fieldPath;
  Located pattern;
  bool countsHoldWhenMissing;  // every count is 0 or unchecked, so a missing field passes them
};

struct Kind {
  std::string desc;
  Located pathPat;
  Located nameFieldPath;
  std::vector<Cond> conds;
};

struct IdentEntry {
  int module;             // the index of its module entry
  std::string moduleName;  // as the configuration names the module: its name, or its path
  Located ident;
};

// Reads the kinds under entry (ident and param: the root, or a multi kind's child) with the
// keys and defaults that the module's ilks read.
void CollectKinds(qvx_CUtilSnkChunk *entry, std::vector<Kind> &kinds) {
  qvx_CUtilSnkExtract extract;
  extract.Assign(nullptr, entry);
  const qvx_CUtilStr ident = extract.ExtractStr("ident", true, qvx_CUtilStr());
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> param = extract.ExtractChunk("param", true);
  if (!param) return;
  extract.Assign(nullptr, param.Get());
  if (ident.Compare("ilk_multi") == 0) {
    qvx_CUtilPtrArray<qvx_CUtilSnkChunk> children;
    extract.ExtractChunkArray(children, "child_array", true);
    for (int i = 0; i < children.GetCnt(); ++i) CollectKinds(children.FetchAt(i), kinds);
    return;
  }
  const bool snk = ident.Compare("ilk_snk") == 0;
  if (!snk && ident.Compare("ilk_path") != 0) return;
  Kind kind;
  kind.desc = qvx_CliStdOf(extract.ExtractStr("desc", false, qvx_CUtilStr()));
  extract.ExtractStr(kind.pathPat.info, kind.pathPat.value, "path_pat", false, qvx_CUtilStr());
  if (snk) {
    extract.ExtractStr(kind.nameFieldPath.info, kind.nameFieldPath.value, "name_field_path", false, qvx_CUtilStr());
    qvx_CUtilPtrArray<qvx_CUtilSnkChunk> condChunks;
    extract.ExtractChunkArray(condChunks, "cond_array", true);
    for (int i = 0; i < condChunks.GetCnt(); ++i) {
      extract.Assign(nullptr, condChunks.FetchAt(i));
      Cond cond;
      extract.ExtractStr(cond.fieldPath.info, cond.fieldPath.value, "field_path", true, qvx_CUtilStr());
      cond.countsHoldWhenMissing = true;
      for (const char *key : {"int_cnt", "float_cnt", "str_cnt", "chunk_cnt"})
        if (extract.ExtractInt(key, false, -1) > 0) cond.countsHoldWhenMissing = false;
      extract.ExtractStr(cond.pattern.info, cond.pattern.value, "str_cond_pat", false, qvx_CUtilStr());
      kind.conds.push_back(cond);
    }
  }
  kinds.push_back(kind);
}

// The ident entries of the module entries that the session loaded.
void CollectIdents(qvx_CUtilSnkChunk *cfg, int loadedCnt, std::vector<IdentEntry> &idents) {
  qvx_CUtilSnkExtract extract;
  extract.Assign(nullptr, cfg);
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> modules;
  extract.ExtractChunkArray(modules, "module_array", true);
  qvx_CUtilSnkExtract entryExtract;
  for (int m = 0; m < modules.GetCnt() && m < loadedCnt; ++m) {
    extract.Assign(nullptr, modules.FetchAt(m));
    const qvx_CUtilStr name = extract.ExtractStr("name", false, qvx_CUtilStr());
    const qvx_CUtilStr path = extract.ExtractStr("path", false, qvx_CUtilStr());
    qvx_CUtilPtrArray<qvx_CUtilSnkChunk> entries;
    extract.ExtractChunkArray(entries, "ident_array", true);
    for (int i = 0; i < entries.GetCnt(); ++i) {
      entryExtract.Assign(nullptr, entries.FetchAt(i));
      IdentEntry entry{m, qvx_CliStdOf(name.IsEmpty() ? path : name), Located()};
      entryExtract.ExtractStr(entry.ident.info, entry.ident.value, "ident", true, qvx_CUtilStr());
      if (!entry.ident.value.IsEmpty()) idents.push_back(entry);
    }
  }
}

// The text of the first error that check reports to a handler of its own; empty when none.
template <class Check>
std::string ErrorOf(Check check) {
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> probe(new qvx_CEditorMsgHandler(nullptr));
  check(probe.Get());
  for (const qvx_CEditorMsgHandler::Record &record : probe->GetRecords())
    if (record.severity >= qvx_UtilMsgSevError) return qvx_CliStdOf(record.msg.FormatText());
  return std::string();
}

// Whether pattern matches the empty string, which a condition tests for a missing field;
// *error is the host's report when the pattern is malformed, and empty otherwise.
bool MatchesEmpty(const Located &pattern, std::string *error) {
  bool matches = false;
  *error = ErrorOf([&](qvx_CUtilMsgHandler *probe) {
    matches = qvx_CUtilWildcard::IsMatching(probe, pattern.info, pattern.value, qvx_CUtilStr());
  });
  return matches;
}

// The host's report when path is a malformed field path; empty otherwise (an empty path too).
std::string FieldPathError(const Located &path) {
  return ErrorOf([&](qvx_CUtilMsgHandler *probe) {
    qvx_CUtilSnkAccessTree::AccessFieldVal(probe, path.info, nullptr, path.value, false, false);
  });
}

void LintKind(qvx_CCliContext &ctx, const Kind &kind) {
  const std::string name = kind.desc.empty() ? std::string("this kind") : "the kind \"" + kind.desc + "\"";
  std::string error;
  MatchesEmpty(kind.pathPat, &error);
  if (!error.empty())
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_check_lint.bad_path_pattern",
                  "[1] It matches no path, so [2] claims no file.", qvx_CliStdOf(kind.pathPat.info), error, name);
  const std::string nameError = FieldPathError(kind.nameFieldPath);
  if (!nameError.empty())
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_check_lint.bad_name_field_path",
                  "[1] No document of [2] has a name that can be read or set: reading one, renaming one and naming "
                  "a new one fail with this error.",
                  qvx_CliStdOf(kind.nameFieldPath.info), nameError, name);

  for (const Cond &cond : kind.conds) {
    std::string patternError;
    const bool patternHolds = MatchesEmpty(cond.pattern, &patternError) || cond.pattern.value.IsEmpty();
    if (!patternError.empty())
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_check_lint.bad_cond_pattern",
                    "[1] Detection reads documents silently, so nothing tells of it there: this condition fails for "
                    "every document, and [2] claims none.",
                    qvx_CliStdOf(cond.pattern.info), patternError, name);

    const std::string pathError = FieldPathError(cond.fieldPath);
    if (pathError.empty()) continue;
    if (cond.countsHoldWhenMissing && patternHolds)
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_check_lint.bad_field_path",
                    "[1] Detection reads documents silently, so nothing tells of it there: this condition finds the "
                    "field missing from every document, and so holds for every one.",
                    qvx_CliStdOf(cond.fieldPath.info), pathError);
    else
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_check_lint.bad_field_path",
                    "[1] Detection reads documents silently, so nothing tells of it there: this condition finds the "
                    "field missing from every document, and so fails for every one: [2] claims none.",
                    qvx_CliStdOf(cond.fieldPath.info), pathError, name);
  }
}

void LintIdent(qvx_CCliContext &ctx, const IdentEntry &entry) {
  qvx_CCompSuppl *suppl = ctx.session->GetModuleSuppl(entry.module);
  qvx_CUtilPtr<qvx_CCompObj> made;
  ErrorOf([&](qvx_CUtilMsgHandler *probe) {
    made = suppl->CreateObj(probe, entry.ident.info, entry.ident.value, qvx_EditorCompVersion);
  });
  if (!made)
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.ident_not_supplied",
                  "The module \"[1]\" does not supply \"[2]\": a kind with that ident cannot be made.",
                  qvx_CliStdOf(entry.ident.info), entry.moduleName, qvx_CliStdOf(entry.ident.value));
}

}  // namespace

void qvx_CliLintCfg(qvx_CCliContext &ctx) {
  qvx_CUtilSnkChunk *cfg = ctx.session->GetCfg();
  if (!cfg) return;
  std::vector<IdentEntry> idents;
  {
    // The load has reported what is wrong with the configuration's shape already.
    qvx_CUtilSilentMsgEval quiet(nullptr);
    CollectIdents(cfg, ctx.session->GetLoadedModuleCnt(), idents);
  }
  for (const IdentEntry &entry : idents) LintIdent(ctx, entry);
  qvx_CliLintCfgValues(ctx);
}

void qvx_CliLintCfgValues(qvx_CCliContext &ctx) {
  qvx_CUtilSnkChunk *cfg = ctx.session->GetCfg();
  if (!cfg) return;
  std::vector<Kind> kinds;
  {
    qvx_CUtilSilentMsgEval quiet(nullptr);
    qvx_CUtilSnkExtract extract;
    extract.Assign(nullptr, cfg);
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> root = extract.ExtractChunk("root", true);
    if (root) CollectKinds(root.Get(), kinds);
  }
  for (const Kind &kind : kinds) LintKind(ctx, kind);
}
