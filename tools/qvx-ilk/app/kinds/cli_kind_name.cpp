/*
 * Derives machine names from kind descriptions and resolves what a user typed against them. The
 * lookup goes through the kinds once, sorting them into exact and looser matches, and derives each
 * name afresh, so nothing is cached that a changed description could outdate.
 */
#include "kinds/cli_kind_name.h"

#include "quorvex_util/util_msg.h"

namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes outside ASCII must match exactly, so an accented capital differs from its small letter.
bool EqualCaseBlind(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace

std::string qvx_CliKindName(const std::string &desc) {
  std::string name;
  bool gap = false;  // a run of other characters since the last letter or digit
  for (const char c : desc) {
    if (!IsAsciiAlnum(c)) {
      gap = true;
      continue;
    }
    // The '-' is written only once a further letter or digit follows: " Sound  bank!" gives
    // "sound-bank", with nothing for the leading space or the final mark.
    if (gap && !name.empty()) name += '-';
    gap = false;
    name += AsciiLower(c);
  }
  return name;
}

qvx_CGuiInterfIlk *qvx_CliFindKind(qvx_CCliContext &ctx, const qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &kinds,
                                   const std::string &wanted) {
  std::vector<qvx_CGuiInterfIlk *> exact, fitting, all;
  for (int i = 0; i < kinds.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *kind = kinds.FetchAt(i);
    const std::string desc = qvx_CliStdOf(kind->GetDesc());
    const std::string name = qvx_CliKindName(desc);
    all.push_back(kind);
    if (desc == wanted) exact.push_back(kind);
    // One test covers both spellings, so a kind that fits by description and by name is listed
    // once and does not look ambiguous.
    if (EqualCaseBlind(desc, wanted) || (!name.empty() && EqualCaseBlind(name, wanted))) fitting.push_back(kind);
  }
  // Two kinds with the very same description are both exact and both fitting, so neither shortcut
  // applies and the ambiguity is reported.
  if (exact.size() == 1) return exact[0];
  if (fitting.size() == 1) return fitting[0];
  if (fitting.empty())
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_kind_name.unknown_kind",
                  "No kind is called \"[1]\"; these are the kinds, each with its name: [2].", std::string(), wanted,
                  qvx_CliKindList(all));
  else
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_kind_name.ambiguous_kind",
                  "\"[1]\" names more than one kind: [2]. Give a description exactly as the configuration spells "
                  "it; kinds that share a name are a warning of check.",
                  std::string(), wanted, qvx_CliKindList(fitting));
  return nullptr;
}

std::string qvx_CliKindList(const std::vector<qvx_CGuiInterfIlk *> &kinds) {
  std::string list;
  for (qvx_CGuiInterfIlk *kind : kinds) {
    const std::string desc = qvx_CliStdOf(kind->GetDesc());
    list += (list.empty() ? "\"" : ", \"") + desc + "\" (" + qvx_CliKindName(desc) + ")";
  }
  return list.empty() ? std::string("none") : list;
}
