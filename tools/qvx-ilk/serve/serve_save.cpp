/*
 * Both entry points compare the file's present version with what the caller expects, then share
 * Write, which differs between them only in whether an existing file may be replaced.
 */
#include "serve/serve_save.h"

#include "quorvex_util/util_file.h"
#include "serve/serve_version.h"

namespace {

qvx_EServeSave Write(qvx_CUtilMsgHandler *handler, const std::string &path, const std::string &bytes, bool replace) {
  // Checked before the destination is created, so an oversized text leaves it untouched.
  if (static_cast<long long>(bytes.size()) > qvx_UtilFileMaxSize) return qvx_EServeSave::TooLarge;
  const qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(
      handler, qvx_CUtilStr(), qvx_CUtilStr(), qvx_CUtilStr(path.c_str()), replace, -1));
  if (!bytes.empty()) dest->Write(bytes.data(), static_cast<int>(bytes.size()));
  return dest->Close() ? qvx_EServeSave::Saved : qvx_EServeSave::Failed;
}

}  // namespace

qvx_EServeSave qvx_ServeSave(qvx_CUtilMsgHandler *handler, const std::string &path, const std::string &bytes,
                             const std::string &expectedVersion) {
  // The check and the rename are close together; the host's save will hold a lock between them.
  if (expectedVersion.empty() || qvx_ServeVersionOf(path) != expectedVersion) return qvx_EServeSave::Changed;
  return Write(handler, path, bytes, true);
}

qvx_EServeSave qvx_ServeCreate(qvx_CUtilMsgHandler *handler, const std::string &path, const std::string &bytes) {
  if (!qvx_ServeVersionOf(path).empty()) return qvx_EServeSave::Changed;
  return Write(handler, path, bytes, false);
}
