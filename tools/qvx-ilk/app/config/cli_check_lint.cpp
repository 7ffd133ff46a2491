#include "config/cli_check_lint.h"

#include <string>
#include <vector>

#include "editor/editor_generic_suppl.h"
#include "editor/editor_msg_handler.h"
#include "editor/editor_params.h"
#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"
#include "kinds/cli_kind_icon.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_gui_interf/gui_interf_node.h"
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
  bool snk = false;
  Located descValue;
  Located icon;  // info of an absent icon: the kind's chunk, as the kind itself reads it
  Located nodeIdent;
  bool hasNodeParam = false;
  Located propIdent;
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
  kind.snk = snk;
  extract.ExtractStr(kind.descValue.info, kind.descValue.value, "desc", false, qvx_CUtilStr());
  kind.desc = qvx_CliStdOf(kind.descValue.value);
  extract.ExtractStr(kind.icon.info, kind.icon.value, "icon", false, qvx_CUtilStr());
  extract.ExtractStr(kind.nodeIdent.info, kind.nodeIdent.value, "node_ident", false, qvx_CUtilStr());
  kind.hasNodeParam = !extract.ExtractChunk("node_param", false).IsNull();
  extract.ExtractStr(kind.propIdent.info, kind.propIdent.value, "prop_ident", false, qvx_CUtilStr());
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

std::string KindPhrase(const Kind &kind) {
  return kind.desc.empty() ? std::string("this kind") : "the kind \"" + kind.desc + "\"";
}

// The first control character of text, as a reader names it; empty when it holds none.
std::string ControlCharOf(const std::string &text) {
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) continue;
    if (c == '\t') return "a tab";
    if (c == '\n') return "a line break";
    if (c == '\r') return "a carriage return";
    static const char kHex[] = "0123456789abcdef";
    return std::string("the control character \\x") + kHex[byte >> 4] + kHex[byte & 15];
  }
  return std::string();
}

void LintDesc(qvx_CCliContext &ctx, const Kind &kind) {
  const std::string control = ControlCharOf(kind.desc);
  if (control.empty()) return;
  qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.desc_control_char",
                "The description \"[1]\" holds [2], which a line of text cannot show as it is: the commands print "
                "it quoted, with escapes, and a command line can hardly type it.",
                qvx_CliStdOf(kind.descValue.info), kind.desc, control);
}

// A kind need not have an icon (the browser shows a generic one); one that it names must be there.
void LintIcon(qvx_CCliContext &ctx, const Kind &kind) {
  if (kind.icon.value.IsEmpty() ||
      qvx_CliHasIconRes(ctx.session->GetEnv()->GetResFinder(), qvx_CliStdOf(kind.icon.value)))
    return;
  qvx_CUtilMsgHandler::ReportTo(ctx.handler, qvx_UtilMsgSevWarning,
                                qvx_CliUnknownIconMsg("tools/qvx-ilk/cli_check_lint.unknown_icon", kind.icon.value,
                                                      kind.icon.info));
}

// Whether the environment's supplier makes a component of type desc for ident; warns, located
// at ident's value, when it makes none. The component is made as the kind makes it, with the
// reports heard here instead of the session's: a fault of check's is a warning.
bool Makes(qvx_CCliContext &ctx, const Located &ident, const qvx_CUtilRttiDesc *desc, const char *lintIdent,
           const char *what, const Kind &kind) {
  qvx_CUtilPtr<qvx_CCompObj> made;
  std::string reason = ErrorOf([&](qvx_CUtilMsgHandler *probe) {
    made = ctx.session->GetEnv()->GetCompSuppl()->CreateObj(probe, ident.info, ident.value, qvx_EditorCompVersion);
  });
  if (made && made->RttiCast(desc)) return true;
  if (made)
    reason = "The component \"" + qvx_CliStdOf(ident.value) + "\" is a " + made->RttiTypeName() + ", not a " +
             desc->GetName() + ".";
  else if (reason.empty())
    reason = "No component \"" + qvx_CliStdOf(ident.value) + "\" was made.";
  const std::string text = "[1] So [2] has no " + std::string(what) + ", and the asset browser shows none for its "
                           "documents.";
  qvx_CliReport(ctx, qvx_UtilMsgSevWarning, lintIdent, text.c_str(), qvx_CliStdOf(ident.info), reason, KindPhrase(kind));
  return false;
}

// The faults that the host's component found in its parameter, each at its value; keys names the
// keys that the component takes (editor_params.h).
void ReportParamFaults(qvx_CCliContext &ctx, const std::vector<qvx_CUtilMsg> &faults, const qvx_CEditorParamKeys &keys,
                       const char *param, const char *inPlaceOf, const Kind &kind) {
  for (const qvx_CUtilMsg &fault : faults) {
    const std::string text = qvx_CliStdOf(fault.FormatText());
    const std::string where = qvx_CliStdOf(fault.GetLocation());
    const std::string shows = "The asset browser shows this error in place of " + std::string(inPlaceOf) + " of " +
                              KindPhrase(kind) + ".";
    if (fault.m_ident == "util/snk/util_snk_extract.unknown_key") {
      const std::string takes = "[1] A [2] takes only: " + qvx_EditorParamKeyList(keys) + ". " + shows;
      qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.unknown_param_key", takes.c_str(), where,
                    text, param);
    } else if (fault.m_ident == "editor/node/editor_node.unknown_view")
      qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.unknown_view", "[1] [2]", where, text,
                    shows);
    else
      qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.bad_param", "[1] [2]", where, text,
                    shows);
  }
}

void LintNode(qvx_CCliContext &ctx, qvx_CGuiInterfIlk *ilk, const Kind &kind) {
  // A snk kind may have no node; a path kind without node_ident or node_param has had the
  // load's error about it.
  if (kind.nodeIdent.value.IsEmpty() || (!kind.snk && !kind.hasNodeParam)) return;
  if (!Makes(ctx, kind.nodeIdent, &qvx_UtilRttiDesc_qvx_CGuiInterfNode, "tools/qvx-ilk/cli_check_lint.node_not_made",
             "node", kind))
    return;
  const qvx_CUtilPtr<qvx_CGuiInterfNode> node = ilk->CreateNode();
  const qvx_CEditorGenericNode *generic = qvx_EditorGenericNodeOf(node.Get());
  if (!generic) {
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.node_not_shown",
                  "The node \"[1]\" is not the host's (\"[2]\"): the asset browser cannot show it.",
                  qvx_CliStdOf(kind.nodeIdent.info), qvx_CliStdOf(kind.nodeIdent.value), qvx_EditorGenericNodeIdent);
    return;
  }
  if (!kind.hasNodeParam) {
    const std::string text = "Kind \"[1]\" has a node but no node_param, which names the node's view: { view = "
                             "\"image\" } (views: " + qvx_EditorViewList() + "). The asset browser shows an error in "
                             "place of its view.";
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.no_node_param", text.c_str(),
                  qvx_CliStdOf(kind.nodeIdent.info), kind.desc);
    return;
  }
  ReportParamFaults(ctx, generic->GetParamFaults(), qvx_EditorNodeParamKeys, "node_param", "the view", kind);
}

void LintProp(qvx_CCliContext &ctx, qvx_CGuiInterfIlk *ilk, const Kind &kind) {
  if (!kind.snk || kind.propIdent.value.IsEmpty()) return;
  if (!Makes(ctx, kind.propIdent, &qvx_UtilRttiDesc_qvx_CGuiInterfProp, "tools/qvx-ilk/cli_check_lint.prop_not_made",
             "property editor", kind))
    return;
  const qvx_CUtilPtr<qvx_CGuiInterfProp> prop = ilk->CreateProp();
  const qvx_CEditorGenericProp *generic = qvx_EditorGenericPropOf(prop.Get());
  if (!generic) {
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check_lint.prop_not_shown",
                  "The property editor \"[1]\" is not the host's (\"[2]\"): the asset browser cannot show it.",
                  qvx_CliStdOf(kind.propIdent.info), qvx_CliStdOf(kind.propIdent.value), qvx_EditorGenericPropIdent);
    return;
  }
  ReportParamFaults(ctx, generic->GetParamFaults(), qvx_EditorPropParamKeys, "prop_param", "the property editor",
                    kind);
}

// The leaf that the session made of kind: the first one not taken yet with its description and
// its icon at the same place (a binary configuration has no places: then the first in order).
qvx_CGuiInterfIlk *LeafOf(const Kind &kind, const qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves,
                          std::vector<bool> &taken) {
  for (int i = 0; i < leaves.GetCnt(); ++i) {
    if (taken[static_cast<std::size_t>(i)]) continue;
    qvx_CGuiInterfIlk *leaf = leaves.FetchAt(i);
    qvx_CUtilStr icon, iconInfo;
    leaf->GetIcon(icon, iconInfo);
    if (qvx_CliStdOf(leaf->GetDesc()) != kind.desc || icon.Compare(kind.icon.value) != 0 ||
        iconInfo.Compare(kind.icon.info) != 0)
      continue;
    taken[static_cast<std::size_t>(i)] = true;
    return leaf;
  }
  return nullptr;
}

// The configuration's path and snk kinds, read silently, as CollectKinds reads them.
std::vector<Kind> CfgKinds(qvx_CCliContext &ctx) {
  std::vector<Kind> kinds;
  qvx_CUtilSnkChunk *cfg = ctx.session->GetCfg();
  if (!cfg) return kinds;
  qvx_CUtilSilentMsgEval quiet(nullptr);
  qvx_CUtilSnkExtract extract;
  extract.Assign(nullptr, cfg);
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> root = extract.ExtractChunk("root", true);
  if (root) CollectKinds(root.Get(), kinds);
  return kinds;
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
  for (const Kind &kind : CfgKinds(ctx)) LintKind(ctx, kind);
}

void qvx_CliLintEditorReads(qvx_CCliContext &ctx) {
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  ctx.session->CollectLeaves(leaves);
  std::vector<bool> taken(static_cast<std::size_t>(leaves.GetCnt()), false);
  for (const Kind &kind : CfgKinds(ctx)) {
    // A kind that was not made has had the load's error.
    qvx_CGuiInterfIlk *ilk = LeafOf(kind, leaves, taken);
    if (!ilk) continue;
    LintDesc(ctx, kind);
    LintIcon(ctx, kind);
    LintNode(ctx, ilk, kind);
    LintProp(ctx, ilk, kind);
  }
}
