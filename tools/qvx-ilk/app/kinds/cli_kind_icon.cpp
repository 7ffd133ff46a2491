/*
 * Maps a kind's icon name to its resource path, and uses that one mapping for both the lookup and
 * the warning, so the two cannot disagree.
 */
#include "kinds/cli_kind_icon.h"

#include "cli_context.h"

std::string qvx_CliIconResName(const std::string &icon) { return "icons/" + icon + ".svg"; }

bool qvx_CliHasIconRes(qvx_CGuiInterfResFinder *finder, const std::string &icon) {
  return finder && finder->HasRes(qvx_CliStrOf(qvx_CliIconResName(icon)));
}

qvx_CUtilMsg qvx_CliUnknownIconMsg(const char *ident, const qvx_CUtilStr &icon, const qvx_CUtilStr &iconInfo) {
  qvx_CUtilMsg msg(ident, "The kind's icon \"[1]\" is not among the resources ([2]); a generic icon stands in.");
  // The location goes in first; the icon's name then fills [1] and its resource path [2].
  msg.AddInfo(iconInfo);
  msg.AddInfo(icon);
  msg.AddInfo(qvx_CliStrOf(qvx_CliIconResName(qvx_CliStdOf(icon))));
  return msg;
}
