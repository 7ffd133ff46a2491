/*
 * Checks a node's parameter and turns a document into the data of the view that the parameter
 * names. Init leaves its result in m_view, m_faults and m_error; Render starts from these, answers
 * a kept parameter error before it touches the file, and otherwise reads the bytes and hands them
 * on by the view's name. Both gather the messages of the host's readers in a local handler and
 * answer them as data.
 */
#include "editor/node/editor_node.h"

#include <cstring>

#include "editor/editor_msg_handler.h"
#include "editor/editor_params.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_extract.h"
#include "quorvex_util/util_snk_work.h"

const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CEditorGenericNode("qvx_CEditorGenericNode");

namespace {

// The first error a collecting handler kept, in the compiler form; empty when none.
std::string FirstError(const qvx_CEditorMsgHandler &handler) {
  // Records below error severity are passed over, so a document that gives nothing worse than
  // warnings still gets its view.
  for (const qvx_CEditorMsgHandler::Record &record : handler.GetRecords())
    if (record.severity >= qvx_UtilMsgSevError) return qvx_EditorStdOf(record.msg.FormatReport(record.severity));
  return std::string();
}

qvx_CUtilMsg LocatedMsg(const qvx_CUtilStr &where, const char *ident, const std::string &text) {
  qvx_CUtilMsg msg(ident, text.c_str());
  msg.AddInfo(where);
  return msg;
}

std::string Located(const qvx_CUtilStr &where, const char *ident, const std::string &text) {
  return qvx_EditorStdOf(LocatedMsg(where, ident, text).FormatReport(qvx_UtilMsgSevError));
}

}  // namespace

qvx_CEditorGenericNode::qvx_CEditorGenericNode() : m_initCnt(0), m_env(nullptr) {}

qvx_CEditorGenericNode::~qvx_CEditorGenericNode() {}

void *qvx_CEditorGenericNode::RttiCast(const qvx_CUtilRttiDesc *desc) {
  // The descriptor's address is the type's identity. The void pointer must come from exactly this
  // class, because qvx_EditorGenericNodeOf casts it straight back to it.
  if (desc == &qvx_UtilRttiDesc_qvx_CEditorGenericNode)
    return static_cast<void *>(static_cast<qvx_CEditorGenericNode *>(this));
  return qvx_CGuiInterfNode::RttiCast(desc);
}

qvx_CEditorGenericNode *qvx_EditorGenericNodeOf(qvx_CGuiInterfNode *node) {
  return node ? static_cast<qvx_CEditorGenericNode *>(node->RttiCast(&qvx_UtilRttiDesc_qvx_CEditorGenericNode))
              : nullptr;
}

bool qvx_CEditorGenericNode::Init(const qvx_CUtilStr &info, qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) {
  ++m_initCnt;
  m_info = info;
  m_env = env;
  m_param = param;
  // A node may be initialised again: the verdict below rests on m_faults being empty, so a fault
  // left from an earlier Init would refuse a good parameter.
  m_view.clear();
  m_error.clear();
  m_faults.clear();
  if (!param) {
    m_faults.push_back(LocatedMsg(info, "editor/node/editor_node.no_param",
                                  "The node has no parameter chunk; it needs one that names its view: { view = "
                                  "\"image\" } (views: " + qvx_EditorViewList() + ")."));
  } else {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
    qvx_CUtilSnkExtract extract;
    extract.Assign(collect.Get(), param);
    qvx_CUtilStr viewInfo, view;
    extract.ExtractStr(viewInfo, view, qvx_EditorViewKey, true, qvx_CUtilStr());
    extract.CheckForUnknown();
    m_view = qvx_EditorStdOf(view);
    // Each record becomes a fault whatever its severity, unlike in FirstError, so a mere warning
    // also makes Init answer false.
    for (const qvx_CEditorMsgHandler::Record &record : collect->GetRecords()) m_faults.push_back(record.msg);
    // An unknown name stays in m_view, so that GetView and Render can still tell it.
    if (!m_view.empty() && !qvx_EditorFindView(m_view))
      m_faults.push_back(LocatedMsg(viewInfo, "editor/node/editor_node.unknown_view",
                                    "The node's view \"" + m_view + "\" is not one the editor knows (" +
                                        qvx_EditorViewList() + ")."));
  }
  if (m_faults.empty()) return true;
  m_error = qvx_EditorStdOf(m_faults[0].FormatReport(qvx_UtilMsgSevError));
  return false;
}

bool qvx_CEditorGenericNode::IsEngineView() const {
  const qvx_CEditorView *view = qvx_EditorFindView(m_view);
  return view && view->engine;
}

qvx_CEditorNodeView qvx_CEditorGenericNode::Render(const std::string &path) const {
  qvx_CEditorNodeView out;
  // Set before the first return, so that an error answer still tells the view and whether an
  // engine draws it.
  out.view = m_view;
  out.engine = IsEngineView();
  if (!m_error.empty()) {
    out.error = m_error;
    return out;
  }
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
  const qvx_CUtilStr source(path.c_str(), static_cast<int>(path.size()));
  const qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(collect.Get(), qvx_CUtilStr(), qvx_CUtilStr(), source,
                                                                   qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
  int size = 0;
  const char *data = file->GetMemContent(&size);
  if (file->IsFailed() || !data) {
    out.error = FirstError(*collect);
    return out;
  }
  // The views look at the file's own bytes, which stay held until the view is made.
  const std::string_view bytes(data, static_cast<std::size_t>(size));

  std::string error;
  if (m_view == "image") {
    qvx_CEditorImageInfo image;
    qvx_EditorImageView(bytes, image, error);
    if (error.empty()) out.image = std::move(image);
  } else if (m_view == "waveform") {
    qvx_CEditorWaveform waveform;
    qvx_EditorWaveformView(bytes, waveform, error);
    if (error.empty()) out.waveform = std::move(waveform);
  } else if (m_view == "text") {
    out.text = qvx_EditorTextView(bytes);
  } else {
    // Table, list and the engine's views all read the document as snk. A chunk that comes back
    // along with an error record is not shown: the error is answered instead of a partial view.
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc =
        qvx_CUtilSnkWork::ReadMem(collect.Get(), source, bytes.data(), static_cast<int>(bytes.size()), false, nullptr);
    error = FirstError(*collect);
    if (doc && error.empty()) {
      if (m_view == "table")
        out.table = qvx_EditorTableView(doc.Get());
      else if (m_view == "list")
        out.list = qvx_EditorListView(doc.Get());
      else {
        qvx_CEditorSnkTree tree;
        out.tree = tree.Chunk(doc.Get());
        out.treeCut = tree.IsCut();
      }
    }
  }
  // An error from the snk reader is already in the located form and passes unchanged, where a
  // second location would garble it; a bare text from the image or waveform view gets the
  // document's path and an ident here.
  if (!error.empty()) out.error = error.find(": error: ") == std::string::npos
                                      ? Located(source, "editor/node/editor_node.cannot_show", error)
                                      : error;
  return out;
}
