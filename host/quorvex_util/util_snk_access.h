// Field access by path.
//
// A field path is field names joined by '/': each step before the last goes into a chunk value
// of that field, the first one unless a 0-based index is given ("lods[2]/file"). A path that is
// malformed as text (an empty step, a step that is no field name, an index that is not digits,
// has a leading zero or overflows, an index on the last step) is an error
// ("util/snk/util_snk_access.bad_path"), located by info and naming the path, whatever the
// tree. An empty path answers null quietly.
//
// AccessFieldVal(handler, info, chunk, path, reportMissing, create): the field at path, or null.
// A missing field, a step into a field without chunks and an index past the last chunk value
// ("lods[1]/file" where lods holds one chunk) all mean that there is no field: null, and quiet
// unless reportMissing asks for a report ("util/snk/util_snk_access.missing_field"). A null
// chunk answers null (reported only with reportMissing).
// create makes what is missing instead: missing fields, and one chunk value on a step into a
// field that has none, as its index 0 (a step never makes more than one chunk). A path that
// cannot be made (another index on a field without chunks, or an index past the last of a field
// that has some) is reported ("util/snk/util_snk_access.cannot_make") and changes nothing: the
// whole walk is checked before anything is added (an allocation that fails on the way throws
// std::bad_alloc and may leave a field without values behind).
//
// qvx_CUtilSnkAccess: questions about one field, each accepting null (which counts as a field
// without values in the questions, and is ignored by SetStr). A field without values
// counts as holding only ints, only floats, only strings and only chunks. IsSingleStr: exactly
// one value in all, and it is a string. GetStr answers the one string of a field for which
// IsSingleStr holds; for a null field it answers def quietly, for any other it reports
// ("util/snk/util_snk_access.not_single_str", located by the field) and answers def. SetStr
// empties the four lists and stores the one string.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class QVX_UTIL_API qvx_CUtilSnkAccessTree {
 public:
  static qvx_CUtilPtr<qvx_CUtilSnkField> AccessFieldVal(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                        qvx_CUtilSnkChunk *chunk, const qvx_CUtilStr &path,
                                                        bool reportMissing, bool create);
};

class QVX_UTIL_API qvx_CUtilSnkAccess {
 public:
  static qvx_CUtilStr GetStr(qvx_CUtilMsgHandler *handler, qvx_CUtilSnkField *field, const qvx_CUtilStr &def);
  static void SetStr(qvx_CUtilSnkField *field, const qvx_CUtilStr &value);
  static bool IsOnlyInt(qvx_CUtilSnkField *field);
  static bool IsOnlyFloat(qvx_CUtilSnkField *field);
  static bool IsOnlyStr(qvx_CUtilSnkField *field);
  static bool IsOnlyChunk(qvx_CUtilSnkField *field);
  static bool IsSingleStr(qvx_CUtilSnkField *field);
};
