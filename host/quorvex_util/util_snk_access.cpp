#include "quorvex_util/util_snk_access.h"

#include <climits>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_syntax.h"
#include "quorvex_util/util_str_util.h"

namespace {

// One step of a field path: a name and, maybe, "[index]".
struct Step {
  const char *name;
  int len;
  bool hasIndex;
  int index;
};

// Parses the step at *p (up to the next '/' or end), moving *p past it and its '/'. On a
// malformed step answers what is wrong with it.
const char *ParseStep(const char **p, const char *end, Step *step) {
  const char *at = *p;
  step->name = at;
  while (at < end && qvx_UtilSnkIsNameChar(static_cast<unsigned char>(*at))) ++at;
  step->len = static_cast<int>(at - step->name);
  step->hasIndex = false;
  step->index = 0;
  if (step->len == 0 && (at == end || *at == '/')) return "a step is empty";
  if (!qvx_UtilSnkIsName(step->name, step->len)) return "a step is not a field name";
  if (at < end && *at == '[') {
    step->hasIndex = true;
    const char *digits = ++at;
    long long index = 0;
    while (at < end && *at >= '0' && *at <= '9') {
      index = index * 10 + (*at - '0');
      if (index > INT_MAX) return "an index overflows";
      ++at;
    }
    if (at == digits || at == end || *at != ']') return "an index is not [digits]";
    if (at - digits > 1 && *digits == '0') return "an index has a leading zero";
    step->index = static_cast<int>(index);
    ++at;
  }
  if (at < end && *at != '/') return "a step is not a field name";
  *p = at < end ? at + 1 : at;
  if (at < end && *p == end) return "a step is empty";
  return nullptr;
}

void Report(qvx_CUtilMsgHandler *handler, const char *ident, const char *text, const qvx_CUtilStr &info,
            const qvx_CUtilStr &path, const qvx_CUtilStr &what, const qvx_CUtilStr &more = qvx_CUtilStr()) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(info);
  msg.AddInfo(path);
  msg.AddInfo(what);
  if (!more.IsEmpty()) msg.AddInfo(more);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}

void ReportBadPath(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &path,
                   const char *what) {
  Report(handler, "util/snk/util_snk_access.bad_path", "The field path \"[1]\" is malformed: [2].", info, path,
         qvx_CUtilStr(what));
}

void ReportMissing(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &path,
                   const Step &step) {
  Report(handler, "util/snk/util_snk_access.missing_field", "The field path \"[1]\" finds no field \"[2]\".", info,
         path, qvx_CUtilStr(step.name, step.len));
}

void ReportMissingChunk(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &path,
                        const Step &step, int cnt) {
  const qvx_CUtilStr name(step.name, step.len);
  if (step.hasIndex && cnt > 0)
    Report(handler, "util/snk/util_snk_access.missing_field",
           "The field path \"[1]\" goes past the last chunk of the field \"[2]\", which holds [3].", info, path, name,
           qvx_CUtilStrUtil::StrOfIntps(cnt, 0, 0));
  else
    Report(handler, "util/snk/util_snk_access.missing_field",
           "The field path \"[1]\" finds no chunk in the field \"[2]\".", info, path, name);
}

// Whether the walk down path (stepCnt steps, already checked) can make whatever chunk is missing
// below chunk: only index 0 of a field without chunks can be made, since a step never makes more
// than one. Changes nothing; reports the step that cannot be made.
bool CanMake(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilSnkChunk *chunk,
             const qvx_CUtilStr &path, int stepCnt) {
  const char *const end = path.GetStr() + path.GetLen();
  const char *p = path.GetStr();
  Step step = {nullptr, 0, false, 0};
  qvx_CUtilSnkChunk *current = chunk;  // null once the walk has left the tree that exists
  for (int i = 0; i < stepCnt - 1; ++i) {
    ParseStep(&p, end, &step);
    qvx_CUtilSnkField *field = current ? current->FindField(qvx_CUtilCoStr(step.name, step.len)) : nullptr;
    const int cnt = field ? field->GetChunkCnt() : 0;
    if (step.index < cnt) {
      current = field->GetChunkAt(step.index);
      continue;
    }
    if (step.index == 0) {
      current = nullptr;
      continue;
    }
    Report(handler, "util/snk/util_snk_access.cannot_make",
           "The field path \"[1]\" cannot be made, and nothing was changed: the field \"[2]\" has [3] chunks, and a "
           "step makes a chunk only as index 0 of a field that has none.",
           info, path, qvx_CUtilStr(step.name, step.len), qvx_CUtilStrUtil::StrOfIntps(cnt, 0, 0));
    return false;
  }
  return true;
}

}  // namespace

qvx_CUtilPtr<qvx_CUtilSnkField> qvx_CUtilSnkAccessTree::AccessFieldVal(qvx_CUtilMsgHandler *handler,
                                                                       const qvx_CUtilStr &info,
                                                                       qvx_CUtilSnkChunk *chunk,
                                                                       const qvx_CUtilStr &path, bool reportMissing,
                                                                       bool create) {
  if (path.IsEmpty()) return nullptr;
  const char *const end = path.GetStr() + path.GetLen();

  // The whole path is checked first, so that a malformed one is reported whatever the tree.
  int stepCnt = 0;
  Step step = {nullptr, 0, false, 0};
  for (const char *p = path.GetStr(); p < end; ++stepCnt) {
    if (const char *problem = ParseStep(&p, end, &step)) {
      ReportBadPath(handler, info, path, problem);
      return nullptr;
    }
  }
  if (step.hasIndex) {
    ReportBadPath(handler, info, path, "the last step has an index, but it names a field, not a chunk");
    return nullptr;
  }
  if (!chunk) {
    if (reportMissing)
      Report(handler, "util/snk/util_snk_access.missing_field", "The field path \"[1]\" has no chunk to start from.",
             info, path, qvx_CUtilStr());
    return nullptr;
  }

  if (create && !CanMake(handler, info, chunk, path, stepCnt)) return nullptr;

  qvx_CUtilSnkChunk *current = chunk;
  const char *p = path.GetStr();
  for (int i = 0; i < stepCnt; ++i) {
    ParseStep(&p, end, &step);
    const qvx_CUtilCoStr name(step.name, step.len);
    qvx_CUtilSnkField *field = current->FindField(name);
    if (!field && create) field = current->ObtainField(name);
    if (!field) {
      if (reportMissing) ReportMissing(handler, info, path, step);
      return nullptr;
    }
    if (i == stepCnt - 1) return field;

    const int cnt = field->GetChunkCnt();
    if (step.index < cnt) {
      current = field->GetChunkAt(step.index);
      continue;
    }
    if (create) {  // CanMake has seen that this is index 0 of a field without chunks
      qvx_CUtilPtr<qvx_CUtilSnkChunk> made(new qvx_CUtilSnkChunk);
      made->SetLoc(current->GetSource(), qvx_CUtilSnkPos{0, 0});
      field->AddChunk(made.Get());
      current = made.Get();
      continue;
    }
    // An index past the last chunk is a missing field, like a step into a field without chunks.
    if (reportMissing) ReportMissingChunk(handler, info, path, step, cnt);
    return nullptr;
  }
  return nullptr;
}

qvx_CUtilStr qvx_CUtilSnkAccess::GetStr(qvx_CUtilMsgHandler *handler, qvx_CUtilSnkField *field,
                                        const qvx_CUtilStr &def) {
  if (!field) return def;
  if (IsSingleStr(field)) return field->GetStrArray().GetData()[0];
  qvx_CUtilMsg msg("util/snk/util_snk_access.not_single_str", "The field \"[1]\" does not hold one string.");
  msg.AddInfo(field->GetInfo());
  msg.AddInfo(field->GetName());
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
  return def;
}

void qvx_CUtilSnkAccess::SetStr(qvx_CUtilSnkField *field, const qvx_CUtilStr &value) {
  if (!field) return;
  // The value is kept before the lists empty, in case it is one of the field's own strings.
  const qvx_CUtilStr kept = value;
  field->RemoveAllVals();
  field->AddStr(kept);
}

bool qvx_CUtilSnkAccess::IsOnlyInt(qvx_CUtilSnkField *field) {
  return !field || field->GetIntCnt() == field->GetValCnt();
}

bool qvx_CUtilSnkAccess::IsOnlyFloat(qvx_CUtilSnkField *field) {
  return !field || field->GetFloatCnt() == field->GetValCnt();
}

bool qvx_CUtilSnkAccess::IsOnlyStr(qvx_CUtilSnkField *field) {
  return !field || field->GetStrCnt() == field->GetValCnt();
}

bool qvx_CUtilSnkAccess::IsOnlyChunk(qvx_CUtilSnkField *field) {
  return !field || field->GetChunkCnt() == field->GetValCnt();
}

bool qvx_CUtilSnkAccess::IsSingleStr(qvx_CUtilSnkField *field) {
  return field && field->GetStrCnt() == 1 && field->GetValCnt() == 1;
}
