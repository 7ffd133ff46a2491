// A document's name set through the kind that claims it, as `name` and the asset browser's
// rename set it: the same steps, each face saying the outcome its own way.
//
// What reading the name says decides first: a name that does not read as one string is not
// replaced unasked (replaceValue replaces it, and GetReplaced says what it held). A text
// document has the edit that places the name in its text planned before the kind sets it (in
// place: the name's string replaced, or the missing field inserted, editor_splice_name.h), and
// confirmed after. A new name under which the kind would no longer recognise the document (a
// condition tests the name) is refused unless force.
//
//   qvx_CCliRename rename(kind, doc);
//   switch (rename.Set(handler, shown, name, replaceValue, force)) { ... }
//   Ready: doc's tree holds the name; a text document's edit is GetSplice().GetEdit()
#pragma once

#include <string>

#include "doc/cli_doc.h"
#include "editor/editor_msg_handler.h"
#include "editor/splice/editor_splice_name.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_snk_work.h"

enum class qvx_ECliRename {
  Ready,               // the name is set in the tree
  Same,                // the document has that name already: nothing to write
  NotAString,          // the name field holds something else, and replaceValue was not given
  NotPlanned,          // a text document's text cannot carry the name (reported)
  NotSet,              // the kind reported an error while setting it
  NotPlaced,           // set, but where this text cannot be edited in place
  NoLongerRecognised,  // the kind would no longer recognise the document, and force was not given
};

class qvx_CCliRename {
 public:
  // doc: read without errors (qvx_CliReadDoc); kind: the kind that claims it, which has names.
  qvx_CCliRename(qvx_CGuiInterfIlk *kind, qvx_CCliDoc &doc);

  // Sets newName in the document's tree; shown locates the reports. handler is the one that
  // the kind reports to (the session's), so that its errors are told apart.
  qvx_ECliRename Set(qvx_CEditorMsgHandler &handler, const std::string &shown, const std::string &newName,
                     bool replaceValue, bool force);

  // What the name field held when replaceValue replaced it ("2 ints and a chunk"); empty when
  // it held one string.
  const std::string &GetReplaced() const { return m_replaced; }
  const qvx_CEditorNameSplice &GetSplice() const { return m_splice; }
  bool IsText() const { return m_doc.format == qvx_UtilSnkFormatText; }

 private:
  qvx_CGuiInterfIlk *m_kind;
  qvx_CCliDoc &m_doc;
  qvx_CEditorNameSplice m_splice;
  std::string m_replaced;
};
