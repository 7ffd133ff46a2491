/*
 * Sorts the example tree's files into assets and documents by actually trying to read each one as
 * snk.
 */
#include "rel_project.h"

#include <algorithm>
#include <filesystem>

#include "quorvex_util/util_file.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_work.h"

namespace qvx_test {

RelProject::RelProject() {
  namespace fs = std::filesystem;
  for (const auto &entry : fs::recursive_directory_iterator(fs::u8path(QVX_EXAMPLE_DIR "/assets")))
    if (entry.is_regular_file()) m_assets.push_back(entry.path().generic_u8string());
  // Directory iteration has no specified order.
  std::sort(m_assets.begin(), m_assets.end());
  for (const std::string &path : m_assets) {
    // A fresh one per file, so that an error in one does not count against the next.
    qvx_CUtilSilentMsgEval eval(nullptr);
    qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(nullptr, "", "", path.c_str(), qvx_UtilFileRead, -1));
    const bool reads = qvx_CUtilSnkWork::ReadStreamSimple(nullptr, "", file.Get(), false) && !eval.WasError();
    if (reads) m_docs.push_back(path);
  }
  // Added after the sort and the reading, so it stays last and is no document.
  m_assets.push_back(QVX_EXAMPLE_DIR "/assets/meshes/missing.mesh");
}

std::string RelProject::CfgPath() { return QVX_EXAMPLE_DIR "/qvx-ilk.snk"; }

}  // namespace qvx_test
