// Kinds by machine name. A kind's machine name is its description lowercased, every run of
// characters that are not ASCII letters or digits turned into one '-', and a leading or trailing
// '-' dropped: "Sound bank" is "sound-bank", "Decal material" is "decal-material". The
// configuration keeps only descriptions; the name is derived, so it is stable as long as the
// description is. A description without an ASCII letter or digit has the empty name, which
// nothing matches.
//
// qvx_CliFindKind takes what a user typed for a kind: a machine name or a description, compared
// without regard to ASCII case. A description given exactly as the configuration spells it picks
// that kind even when other kinds differ from it only in case. When no kind fits, or more than
// one does, it reports that (the kinds there are, or the candidates, each as "description"
// (name)) and answers null.
//
//   qvx_CGuiInterfIlk *kind = qvx_CliFindKind(ctx, leaves, "sound-bank");
#pragma once

#include <string>
#include <vector>

#include "cli_context.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"

std::string qvx_CliKindName(const std::string &desc);

qvx_CGuiInterfIlk *qvx_CliFindKind(qvx_CCliContext &ctx, const qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &kinds,
                                   const std::string &wanted);

// The kinds as a user reads them in a report: "Sound bank" (sound-bank), joined with ", "; "none"
// for no kinds.
std::string qvx_CliKindList(const std::vector<qvx_CGuiInterfIlk *> &kinds);
