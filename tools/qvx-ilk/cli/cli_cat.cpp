// cat FILE [--to text|binary] [-o OUT]: a snk document printed as text, or converted. A
// document whose reading reported an error gives no output at all. The tree is written as it
// is made, straight to the output or to OUT's save, so that the document's bytes, its tree and
// the output are never all in memory at once. An existing OUT is refused unless forced; OUT is
// saved through the host's safe save (the process's overrides apply, and an OUT that is FILE
// itself must still be the file that was read); an OUT under the project root is saved beneath
// it, so that a link on its way that leads out of the root is refused.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli_commands.h"
#include "cli_save_options.h"
#include "doc/cli_doc.h"
#include "output/cli_out.h"
#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_work.h"

namespace {

// The standard output as a stream; a failed write is reported, located by the document.
class StdoutStream : public qvx_CUtilStream {
 public:
  StdoutStream(qvx_CUtilMsgHandler *handler, const std::string &source)
      : qvx_CUtilStream(handler, "<standard output>"), m_source(source) {}

  bool Write(const void *buf, int size) override {
    if (IsFailed()) return false;
    if (size <= 0 || std::fwrite(buf, 1, static_cast<std::size_t>(size), stdout) == static_cast<std::size_t>(size))
      return true;
    return Fail(errno);
  }
  bool Close() override {
    if (!IsFailed() && std::fflush(stdout) != 0) Fail(errno);
    return !IsFailed();
  }

 private:
  bool Fail(int err) {
    SetFailed();
    qvx_CliReportTo(GetMsgHandler(), qvx_UtilMsgSevError, "tools/qvx-ilk/cli_cat.cannot_write_output",
                    "Cannot write this document to the output: [1].", m_source, std::strerror(err));
    // Told here, at the document; the end of the run need not tell it again.
    qvx_CliOutputFailureTold();
    return false;
  }

  std::string m_source;
};

bool IsSameFile(const std::string &a, const std::string &b) {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), error);
}

int RunCat(qvx_CCliContext &ctx, const qvx_CCliCatArgs &args) {
  if (!args.out.empty() && qvx_CliExists(args.out) && !args.force) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_cat.exists",
                  "The file exists already and is left as it is; give --force to replace it.", args.out);
    return qvx_CliExitFailed;
  }
  std::string rel;
  if (!qvx_CliRelForModule(ctx, args.file, rel)) return qvx_CliExitFailed;
  qvx_CCliDoc doc;
  // The program reads the file the module would be handed, by its absolute path, which the
  // project root does not move; its reports name the files as the user did.
  const std::string file = ctx.project->AbsOf(rel);
  bool read;
  {
    const qvx_CCliPathAlias alias(ctx.handler, file, args.file);
    read = qvx_CliReadDoc(ctx.handler, file, doc, false);
  }
  if (!read) {
    if (doc.ident.known)
      qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_cat.not_read",
                    "The document does not read without errors, so nothing is written.", args.file);
    return qvx_CliExitFailed;
  }
  // Everything is in the tree now.
  doc.DropBytes();
  const int format = args.to == "binary" ? qvx_UtilSnkFormatBinary : qvx_UtilSnkFormatText;
  if (args.out.empty()) {
    const qvx_CUtilPtr<qvx_CUtilStream> out(new StdoutStream(ctx.handler, args.file));
    const bool written =
        qvx_CUtilSnkWork::WriteStream(ctx.handler, qvx_CliStrOf(args.file), out.Get(), false, format, doc.chunk.Get());
    return out->Close() && written ? qvx_CliExitOk : qvx_CliExitFailed;
  }
  qvx_CUtilSaveRules rules;
  rules.replaceExisting = args.force;
  if (IsSameFile(args.file, args.out)) rules.expected = doc.ident;
  // An OUT under the project root is written by its path from the root, beneath it, so that a
  // folder on its way that leads out through a link is refused; one typed outside the root goes
  // where it leads.
  std::string outRel;
  const bool inRoot = ctx.project->RelOf(args.out, outRel) && !outRel.empty();
  const std::string out = inRoot ? outRel : qvx_CliAbsTyped(args.out);
  std::optional<qvx_CUtilFileBeneathScope> beneath;
  if (inRoot) beneath.emplace();
  const qvx_CCliPathAlias alias(ctx.handler, out, args.out);
  return qvx_CliWriteDoc(ctx, out, rules, doc.chunk.Get(), format, args.file) ? qvx_CliExitOk : qvx_CliExitFailed;
}

}  // namespace

int qvx_CliCat(qvx_CCliContext &ctx, const qvx_CCliCatArgs &args) {
  return qvx_CliGuardMemory(ctx, args.file, [&] { return RunCat(ctx, args); });
}

CLI::App *qvx_CliAddCat(CLI::App &app, qvx_CCliCatArgs &args) {
  CLI::App *cat = app.add_subcommand("cat", "Print a snk document as text, or convert it");
  cat->add_option("file", args.file, "The document")->required();
  cat->add_option("--to", args.to, "The format to write")->check(CLI::IsMember({"text", "binary"}))
      ->capture_default_str();
  cat->add_option("-o,--output", args.out, "Write to this file instead of the output");
  cat->add_flag("--force", args.force, "Replace an existing output file");
  qvx_CliAddSaveOverrides(cat, args.save, false);
  cat->callback([&args] {
    qvx_CliUseSaveOverrides(args.save);
  });
  return cat;
}
