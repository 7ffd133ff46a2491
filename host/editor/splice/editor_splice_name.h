// A kind's name set in a text document in place, so that its comments and layout stay: the
// name's string replaced (every value of the name field, when it holds more than one string),
// or the missing field inserted where the kind keeps it: at the end of the document, or before
// the '}' of its chunk (on a line of its own, one step further in, when the '}' has a line of
// its own; else on the same line), or as a chunk after the values of a step's field that has
// none, in the document's own line breaks. The name is written as the host's writer writes a
// string, escaped so that it reads back byte for byte.
//
// Where the kind keeps its name is asked of the kind itself (the fields it makes when it names
// an empty chunk) and confirmed in the document once the kind has set the name (given a mark
// there, the kind reads the mark), so that an edit is made only where the kind reads the name.
//
//   qvx_CEditorNameSplice splice(kind, doc);                  // doc: the tree read from text
//   if (!splice.Plan(handler, info, text, name)) fail;        // text cannot carry the name (reported)
//   kind->SetChunkName(doc, name);
//   if (splice.IsPlaced(doc)) ... splice.GetEdit() ...         // else: not in place (a path with an
//                                                             // index past the first chunk, say)
#pragma once

#include <string>
#include <vector>

#include "editor/splice/editor_splice_text.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"

class qvx_CEditorNameSplice {
 public:
  // Finds where kind keeps its name and where doc, as read, stands on that way.
  qvx_CEditorNameSplice(qvx_CGuiInterfIlk *kind, qvx_CUtilSnkChunk *doc);

  // The name field of doc as read; null when doc has none, or the kind keeps its name where no
  // chain of fields leads.
  const qvx_CUtilSnkField *GetField() const;

  // Before the kind sets the name: plans the edit that places name in text, the text doc was
  // read from. False when the text cannot carry the name (a zero byte): reported to handler,
  // located by info.
  bool Plan(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CEditorSnkText &text,
            const std::string &name);
  // After the kind has set the name in doc: whether the planned edit puts it where the kind
  // reads it.
  bool IsPlaced(qvx_CUtilSnkChunk *doc) const;
  const qvx_CEditorTextEdit &GetEdit() const { return m_edit; }

 private:
  qvx_CGuiInterfIlk *m_kind;
  // The field names from the document's root to the name field; empty when not known.
  std::vector<std::string> m_path;
  // Where doc stands on the path: m_chunk holds step m_step (m_path.size() when the name field
  // is there); m_field is the name field then, or the step's field when it holds no chunk to go
  // into (null when the step's field is missing).
  qvx_CUtilSnkChunk *m_chunk;
  std::size_t m_step;
  qvx_CUtilSnkField *m_field;
  std::string m_name;
  qvx_CEditorTextEdit m_edit;
};
