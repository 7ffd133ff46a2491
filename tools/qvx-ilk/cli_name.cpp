// name FILE [NEW_NAME]: prints the name of a document, as the kind that claims it reads it, or
// sets it through that kind and writes the document back in its own format, atomically.
//
// A document whose reading reported an error is refused: writing back what was read would lose
// the rest. A text document whose name was one string gets only that string's bytes replaced,
// so that its comments and layout stay; any other change is written in the canonical form. A
// new name under which the kind would no longer recognise the document (a condition tests the
// name) is refused unless forced.

#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "cli_doc.h"
#include "cli_splice.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_work.h"

int qvx_CliName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args) {
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> kind = ctx.session->GetRoot()->DetectByPath(qvx_CliStrOf(qvx_CliAbsPath(args.file)));
  if (!kind) {
    if (!qvx_CliExists(args.file))
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.no_such_file", "There is no such file.",
                    args.file);
    else
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.unclaimed",
                    "No kind claims this file, so it has no name.", args.file);
    return qvx_CliExitFailed;
  }
  const std::string desc = qvx_CliStdOf(kind->GetDesc());
  if (!kind->HasChunkName()) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.no_name",
                  "Documents of kind \"[1]\" have no name.", args.file, desc);
    return qvx_CliExitFailed;
  }
  qvx_CCliDoc doc;
  if (!qvx_CliReadDoc(ctx, args.file, doc)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.not_read",
                  "The document does not read without errors, so its name is left alone.", args.file);
    return qvx_CliExitFailed;
  }

  const int errorsBefore = qvx_CliErrorCnt(ctx);
  if (!args.setName) {
    const std::string name = qvx_CliStdOf(kind->GetChunkName(doc.chunk.Get()));
    if (qvx_CliErrorCnt(ctx) != errorsBefore) return qvx_CliExitFailed;
    std::printf("%s\n", name.c_str());
    return qvx_CliExitOk;
  }

  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.chunk.Get());
  const bool wasRecognised = !kind->DetectByChunk(before.Get()).IsNull();
  kind->SetChunkName(doc.chunk.Get(), qvx_CliStrOf(args.newName));
  if (qvx_CliErrorCnt(ctx) != errorsBefore) return qvx_CliExitFailed;
  if (doc.chunk->IsEqual(before.Get())) {
    std::printf("%s: the name is \"%s\" already; nothing written\n", args.file.c_str(), args.newName.c_str());
    return qvx_CliExitOk;
  }
  if (wasRecognised && kind->DetectByChunk(doc.chunk.Get()).IsNull() && !args.force) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_name.no_longer_recognised",
                  "Named \"[1]\", the document would no longer be recognised as a \"[2]\" (a condition of that kind "
                  "tests its name); nothing was written. Give --force to set the name anyway.",
                  args.file, args.newName, desc);
    return qvx_CliExitFailed;
  }

  std::string bytes;
  if (!(doc.format == qvx_UtilSnkFormatText && qvx_CliSpliceStr(doc.bytes, before.Get(), doc.chunk.Get(), bytes)) &&
      !qvx_CliFormatDoc(ctx, doc.chunk.Get(), doc.format, bytes))
    return qvx_CliExitFailed;
  if (!qvx_CliWriteFile(ctx, args.file, bytes, true)) return qvx_CliExitFailed;
  std::printf("%s: name set to \"%s\"\n", args.file.c_str(), args.newName.c_str());
  return qvx_CliExitOk;
}
