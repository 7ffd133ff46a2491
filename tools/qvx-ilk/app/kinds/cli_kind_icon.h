// A kind's icon as the asset browser shows it: the resource "icons/NAME.svg" of the kind's icon
// NAME, found through the environment's resource finder. A kind whose icon is not among the
// resources (one without an icon too: "icons/.svg" is none) is shown with a generic icon, and
// the browser's log and check warn of it alike, located at the kind's icon value (at the kind's
// chunk when it has no icon).
//
//   if (!qvx_CliHasIconRes(finder, icon)) ... qvx_CliUnknownIconMsg(icon, iconInfo) ...
#pragma once

#include <string>

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_msg.h"

std::string qvx_CliIconResName(const std::string &icon);
// Whether finder (null: none) holds the icon's resource.
bool qvx_CliHasIconRes(qvx_CGuiInterfResFinder *finder, const std::string &icon);
// "The kind's icon "NAME" is not among the resources (icons/NAME.svg); ...", located at iconInfo.
qvx_CUtilMsg qvx_CliUnknownIconMsg(const char *ident, const qvx_CUtilStr &icon, const qvx_CUtilStr &iconInfo);
