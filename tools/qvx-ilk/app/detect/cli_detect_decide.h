// How one session decides the kind of one file for detect, apart from where the answer goes, so
// that files are decided alike on the calling thread or on the workers of the parallel detection
// (parallel/cli_detect_pool.h), and counted and printed in the walk's order by detect itself.
//
// A decision names kinds by their index among the session's leaf kinds in the root's order,
// which every session of one configuration shares; a kind that answers but is no leaf goes by its
// description and icon. A file that a kind's pattern took but that could not be read stays
// unclaimed, as the module decides, and gets one warning, located where the reading failed, with
// the reason the module was silent about: held in the decision, for detect to show before the
// file's line. Reports that the ilks make outside a silent evaluation go to the session's
// handler as they are made.
//
// Each file is decided under one read cache (util_file_read_cache.h), so that the root's answer
// and, with --all, every leaf's read each file once. detect and the asset browser's index decide
// their files alike, here.
//
//   qvx_CCliDetectDecider decider(session, all);
//   decider.Decide(entry, decision);   // decision.kind: a leaf's index, or one of the constants
#pragma once

#include <string>
#include <vector>

#include "editor/editor_session.h"
#include "detect/cli_held_report.h"
#include "walk/cli_walk.h"

constexpr int qvx_CliDetectNoKind = -1;
constexpr int qvx_CliDetectOtherKind = -2;  // not a leaf: otherDesc and otherIcon name it

// What detect shows of a decision, whatever the output's format.
struct qvx_CCliDetectRecord {
  std::string shown;
  const std::string *kind = nullptr;  // the winner's description; null when none claims the file
  const std::string *icon = nullptr;
  std::vector<const std::string *> claims;  // with --all, in the root's order
  std::string readError;
};

struct qvx_CCliDetectDecision {
  int kind = qvx_CliDetectNoKind;
  std::string otherDesc;
  std::string otherIcon;
  std::vector<int> claims;  // with --all: the leaves that claim the file, in the root's order
  bool unread = false;      // unclaimed because it could not be read, or a link leads nowhere
  qvx_CCliHeldReport warning;  // the read warning, when readError (the same as shown) is not empty
  std::string readError;
  // Why the file went unclaimed, when it could not be read or its detection stopped: the
  // reason's own report in the compiler form, as an error, located where it happened.
  std::string unreadReason;
  std::string line;  // the file's output, when it was made where the file was decided
};

class qvx_CCliDetectDecider {
 public:
  qvx_CCliDetectDecider(qvx_CEditorSession &session, bool all);

  int GetLeafCnt() const { return static_cast<int>(m_descs.size()); }
  const std::vector<std::string> &GetLeafDescs() const { return m_descs; }
  const std::vector<std::string> &GetLeafIcons() const { return m_icons; }

  void Decide(const qvx_CCliWalkEntry &entry, qvx_CCliDetectDecision &decision);
  // What the output shows of a decision; the record points into this decider and decision.
  void FillRecord(const qvx_CCliWalkEntry &entry, const qvx_CCliDetectDecision &decision,
                  qvx_CCliDetectRecord &record) const;

 private:
  // The answer of ilk for path, as a kind index; a message thrown on the way is reported, and
  // the file counts as unclaimed: one bad file must not end the scan.
  int Detect(qvx_CGuiInterfIlk *ilk, const qvx_CUtilStr &path, const std::string &shown,
             qvx_CCliDetectDecision &decision);
  void Warn(const qvx_CCliWalkEntry &entry, const qvx_CUtilMsg &reason, bool unclaimed,
            qvx_CCliDetectDecision &decision);

  qvx_CEditorSession &m_session;
  bool m_all;
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> m_leaves;
  std::vector<std::string> m_descs;
  std::vector<std::string> m_icons;
};
