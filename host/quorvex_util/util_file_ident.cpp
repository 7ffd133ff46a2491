/*
 * Looks a path up beneath the root or resolved against it, and drops the error code.
 */
#include "quorvex_util/util_file_ident.h"

#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_file_sys.h"

qvx_CUtilFileIdent qvx_UtilFileIdentAt(const qvx_CUtilStr &path) {
  qvx_CUtilFileIdent ident;
  int err = 0;
  const bool known = qvx_CUtilFileBeneath::Applies(path)
                         ? qvx_CUtilFileBeneath::IdentAt(path, &ident, &err)
                         : qvx_CUtilFileSys::IdentAt(qvx_CUtilFileRoot::Resolve(path), &ident, &err);
  // A failed lookup answers a fresh identity, whatever it left in ident.
  if (!known) return qvx_CUtilFileIdent();
  return ident;
}
