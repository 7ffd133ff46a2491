/*
 * Renames a document in its in-memory tree and leaves writing to the caller. Set reads the present
 * name, plans the text edit, lets the kind change the chunk, then compares the outcome with what
 * held before. From SetChunkName on, a refusal can leave the tree changed, so the document should
 * then not be saved as if untouched.
 */
#include "doc/cli_rename.h"

#include <vector>

#include "cli_context.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_access.h"

namespace {

// "2 ints and a chunk", "no value".
std::string DescribeVals(const qvx_CUtilSnkField *field) {
  const struct {
    int cnt;
    const char *one;
    const char *many;
  } kinds[] = {{field->GetIntCnt(), "an int", "ints"},
               {field->GetFloatCnt(), "a float", "floats"},
               {field->GetStrCnt(), "a string", "strings"},
               {field->GetChunkCnt(), "a chunk", "chunks"}};
  std::vector<std::string> parts;
  for (const auto &kind : kinds)
    if (kind.cnt == 1)
      parts.push_back(kind.one);
    else if (kind.cnt > 1)
      parts.push_back(std::to_string(kind.cnt) + " " + kind.many);
  if (parts.empty()) return "no value";
  std::string text;
  // Counts of 2, 0, 1 and 1 give "2 ints, a string and a chunk": zero counts add no part, and only
  // the last separator is " and ".
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

}  // namespace

qvx_CCliRename::qvx_CCliRename(qvx_CGuiInterfIlk *kind, qvx_CCliDoc &doc)
    : m_kind(kind), m_doc(doc), m_splice(kind, doc.chunk.Get()) {}

qvx_ECliRename qvx_CCliRename::Set(qvx_CEditorMsgHandler &handler, const std::string &shown,
                                   const std::string &newName, bool replaceValue, bool force) {
  const qvx_CUtilSnkField *nameField = m_splice.GetField();
  bool readsAsStr = true;
  std::string oldName;
  {
    // A name that does not read as a string becomes a flag here, not a report. The scope ends
    // before Plan and SetChunkName, whose errors must reach handler.
    const qvx_CUtilSilentMsgEval quiet(nullptr);
    oldName = qvx_CliStdOf(m_kind->GetChunkName(m_doc.chunk.Get()));
    readsAsStr = !quiet.WasError();
  }
  if (!readsAsStr) {
    if (!replaceValue) return qvx_ECliRename::NotAString;
    m_replaced = nameField ? DescribeVals(nameField) : std::string("what was there");
  } else if (oldName == newName && (nameField || !newName.empty())) {
    // With the field missing and both names empty, the run goes on, so that the field still gets
    // inserted.
    return qvx_ECliRename::Same;
  }

  int size = 0;
  const char *bytes = m_doc.GetBytes(&size);
  if (IsText() &&
      !m_splice.Plan(&handler, qvx_CliStrOf(shown), qvx_CEditorSnkText(bytes, static_cast<std::size_t>(size)), newName))
    return qvx_ECliRename::NotPlanned;

  // Taken before the change: a document that the kind did not recognise anyway is not refused for
  // staying so.
  const bool wasRecognised = !m_kind->DetectByChunk(m_doc.chunk.Get()).IsNull();
  // SetChunkName's failure is read from the growth of this count, so errors reported earlier do
  // not matter.
  const int errorsBefore = handler.GetCnt(qvx_UtilMsgSevError);
  m_kind->SetChunkName(m_doc.chunk.Get(), qvx_CliStrOf(newName));
  if (handler.GetCnt(qvx_UtilMsgSevError) != errorsBefore) return qvx_ECliRename::NotSet;
  if (IsText() && !m_splice.IsPlaced(m_doc.chunk.Get())) return qvx_ECliRename::NotPlaced;
  if (wasRecognised && m_kind->DetectByChunk(m_doc.chunk.Get()).IsNull() && !force)
    return qvx_ECliRename::NoLongerRecognised;
  return qvx_ECliRename::Ready;
}
