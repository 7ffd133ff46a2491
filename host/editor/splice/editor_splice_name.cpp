#include "editor/splice/editor_splice_name.h"

#include "editor/editor_snk_tree.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_access.h"

namespace {

typedef std::vector<std::string> NamePath;

qvx_CUtilStr StrOf(const std::string &str) { return qvx_CUtilStr(str.data(), static_cast<int>(str.size())); }

// The path that the kind makes when it names an empty chunk; empty when what it makes is not
// a chain of fields that ends in one string.
NamePath FindNamePath(qvx_CGuiInterfIlk *kind) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> probe(new qvx_CUtilSnkChunk);
  {
    const qvx_CUtilSilentMsgEval quiet(nullptr);
    kind->SetChunkName(probe.Get(), "name");
  }
  NamePath path;
  const qvx_CUtilSnkChunk *at = probe.Get();
  while (at->GetFieldCnt() == 1 && path.size() <= static_cast<std::size_t>(qvx_UtilSnkMaxDepth)) {
    const qvx_CUtilSnkField *field = at->GetFieldAt(0);
    path.push_back(qvx_EditorStdOf(field->GetName()));
    if (field->GetValCnt() != 1) break;
    if (field->GetStrCnt() == 1) return path;
    if (field->GetChunkCnt() != 1) break;
    at = field->GetChunkAt(0);
  }
  return NamePath();
}

bool HoldsOneStr(const qvx_CUtilSnkField *field) { return field->GetValCnt() == 1 && field->GetStrCnt() == 1; }

// The start of the last value of field in the text; npos when it has none.
std::size_t LastValueStart(const qvx_CEditorSnkText &text, const qvx_CUtilSnkField *field) {
  qvx_CUtilSnkPos last{0, 0};
  const auto later = [&last](qvx_CUtilSnkPos pos) {
    if (pos.line > last.line || (pos.line == last.line && pos.col > last.col)) last = pos;
  };
  for (int i = 0; i < field->GetIntCnt(); ++i) later(field->GetIntPos(i));
  for (int i = 0; i < field->GetFloatCnt(); ++i) later(field->GetFloatPos(i));
  for (int i = 0; i < field->GetStrCnt(); ++i) later(field->GetStrPos(i));
  for (int i = 0; i < field->GetChunkCnt(); ++i) later(field->GetChunkAt(i)->GetPos());
  return last.line == 0 ? qvx_EditorNoOffset : text.OffsetOf(last);
}

// Just past the field's last value, or its '=' when it has none.
std::size_t ValuesEnd(const qvx_CEditorSnkText &text, const qvx_CUtilSnkField *field) {
  const std::size_t last = LastValueStart(text, field);
  return last == qvx_EditorNoOffset ? text.FieldEqEnd(text.OffsetOf(field->GetPos())) : text.ValueEnd(last);
}

// The fields of path from step on, ending in the name, as a chunk.
qvx_CUtilPtr<qvx_CUtilSnkChunk> PathChunk(const NamePath &path, std::size_t step, const std::string &name) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> top(new qvx_CUtilSnkChunk);
  qvx_CUtilSnkChunk *at = top.Get();
  for (std::size_t i = step; i < path.size(); ++i) {
    qvx_CUtilSnkField *field = at->ObtainField(path[i].c_str());
    if (i + 1 == path.size()) {
      field->AddStr(StrOf(name));
    } else {
      const qvx_CUtilPtr<qvx_CUtilSnkChunk> inner(new qvx_CUtilSnkChunk);
      field->AddChunk(inner.Get());
      at = inner.Get();
    }
  }
  return top;
}

}  // namespace

qvx_CEditorNameSplice::qvx_CEditorNameSplice(qvx_CGuiInterfIlk *kind, qvx_CUtilSnkChunk *doc)
    : m_kind(kind), m_path(FindNamePath(kind)), m_chunk(doc), m_step(0), m_field(nullptr),
      m_edit{qvx_EditorNoOffset, qvx_EditorNoOffset, std::string()} {
  for (std::size_t step = 0; step < m_path.size(); ++step) {
    m_step = step;
    m_field = m_chunk->FindField(m_path[step].c_str());
    if (!m_field) return;
    if (step + 1 == m_path.size()) {
      m_step = m_path.size();
      return;
    }
    if (m_field->GetChunkCnt() == 0) return;
    m_chunk = m_field->GetChunkAt(0);
  }
}

const qvx_CUtilSnkField *qvx_CEditorNameSplice::GetField() const {
  return !m_path.empty() && m_step == m_path.size() ? m_field : nullptr;
}

bool qvx_CEditorNameSplice::Plan(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                 const qvx_CEditorSnkText &text, const std::string &name) {
  m_name = name;
  m_edit = qvx_CEditorTextEdit{qvx_EditorNoOffset, qvx_EditorNoOffset, std::string()};
  if (m_path.empty()) return true;
  std::string fields;
  if (m_step == m_path.size()) {
    // "name = \"...\"": the string as the writer writes it, after the name and " = ".
    if (!qvx_EditorFieldsText(handler, info, PathChunk(m_path, m_path.size() - 1, name).Get(), fields)) return false;
    const std::string quoted = fields.substr(m_path.back().size() + 3);
    if (HoldsOneStr(m_field)) {
      const std::size_t start = text.OffsetOf(m_field->GetStrPos(0));
      if (start != qvx_EditorNoOffset && text.GetData()[start] == '"')
        m_edit = qvx_CEditorTextEdit{start, text.ValueEnd(start), quoted};
      return true;
    }
    // Every value goes: from the '=' to the end of the last value.
    const std::size_t eq = text.FieldEqEnd(text.OffsetOf(m_field->GetPos()));
    const std::size_t end = ValuesEnd(text, m_field);
    if (eq != qvx_EditorNoOffset && end != qvx_EditorNoOffset) m_edit = qvx_CEditorTextEdit{eq, end, " " + quoted};
    return true;
  }
  const std::string lineBreak = text.LineBreak();
  if (m_field) {
    // A step's field without a chunk gets one, after its values.
    if (!qvx_EditorFieldsText(handler, info, PathChunk(m_path, m_step + 1, name).Get(), fields)) return false;
    const std::size_t at = ValuesEnd(text, m_field);
    if (at != qvx_EditorNoOffset) m_edit = qvx_CEditorTextEdit{at, at, " { " + fields + " }"};
    return true;
  }
  if (!qvx_EditorFieldsText(handler, info, PathChunk(m_path, m_step, name).Get(), fields)) return false;
  const char *data = text.GetData();
  const std::size_t size = text.GetSize();
  if (m_step == 0) {
    // The document's own field: a line of its own at the end.
    const bool ended = size == 0 || data[size - 1] == '\n';
    m_edit = qvx_CEditorTextEdit{size, size, (ended ? "" : lineBreak) + fields + lineBreak};
    return true;
  }
  // Inside a chunk, before its '}'.
  const std::size_t close = text.ChunkClose(text.OffsetOf(m_chunk->GetPos()));
  if (close == qvx_EditorNoOffset) return true;
  std::size_t lineStart = close;
  while (lineStart > 0 && (data[lineStart - 1] == ' ' || data[lineStart - 1] == '\t')) --lineStart;
  if (lineStart == 0 || data[lineStart - 1] == '\n') {
    const std::string indent(data + lineStart, close - lineStart);
    m_edit = qvx_CEditorTextEdit{lineStart, lineStart, indent + "    " + fields + lineBreak};
  } else {
    const char before = data[close - 1];
    m_edit = qvx_CEditorTextEdit{close, close, std::string(before == ' ' || before == '\t' ? "" : " ") + fields + " "};
  }
  return true;
}

bool qvx_CEditorNameSplice::IsPlaced(qvx_CUtilSnkChunk *doc) const {
  if (m_edit.start == qvx_EditorNoOffset || m_edit.end == qvx_EditorNoOffset) return false;
  // The field at the path, as the document stands now, must hold the name.
  qvx_CUtilSnkChunk *chunk = doc;
  qvx_CUtilSnkField *field = nullptr;
  for (std::size_t step = 0; step < m_path.size(); ++step) {
    field = chunk->FindField(m_path[step].c_str());
    if (!field) return false;
    if (step + 1 == m_path.size()) break;
    if (field->GetChunkCnt() == 0) return false;
    chunk = field->GetChunkAt(0);
  }
  if (!field || !HoldsOneStr(field) || field->GetStrAt(0) != StrOf(m_name)) return false;
  // Given a mark there, the kind reads the mark: that field is where it keeps the name.
  const char *const mark = "\x01qvx: is this the name?";
  qvx_CUtilSnkAccess::SetStr(field, mark);
  qvx_CUtilStr read;
  {
    const qvx_CUtilSilentMsgEval quiet(nullptr);
    read = m_kind->GetChunkName(doc);
  }
  qvx_CUtilSnkAccess::SetStr(field, StrOf(m_name));
  return read == mark;
}
