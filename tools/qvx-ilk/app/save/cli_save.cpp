/*
 * Runs one save through the host's destination stream and turns the identifiers of the reports it
 * leaves into a single outcome. The handler's record list is the only channel for the reason, so
 * its length is noted before the stream is opened.
 */
#include "save/cli_save.h"

#include "quorvex_util/util_file.h"

namespace {

qvx_ECliSaved OutcomeOf(const qvx_CUtilStr &ident) {
  static const struct {
    const char *ident;
    qvx_ECliSaved outcome;
  } kOutcomes[] = {
      {"util/stream/util_file.changed", qvx_ECliSaved::Changed},
      {"util/stream/util_file.locked", qvx_ECliSaved::Locked},
      {"util/stream/util_file.exists", qvx_ECliSaved::Exists},
      {"util/stream/util_file.too_large", qvx_ECliSaved::TooLarge},
      {"util/stream/util_file.leads_out", qvx_ECliSaved::LeadsOut},
      {"util/stream/util_file.read_only", qvx_ECliSaved::Kept},
      {"util/stream/util_file.hard_links", qvx_ECliSaved::Kept},
      {"util/stream/util_file.metadata_lost", qvx_ECliSaved::Kept},
      {"util/stream/util_file.not_regular", qvx_ECliSaved::Kept},
  };
  for (const auto &each : kOutcomes)
    if (ident == each.ident) return each.outcome;
  // An identifier outside the table is no verdict; the search in qvx_CliSave goes on past it.
  return qvx_ECliSaved::Failed;
}

}  // namespace

qvx_ECliSaved qvx_CliSave(qvx_CCliContext &ctx, const std::string &path, const qvx_CUtilSaveRules &rules,
                          const std::function<void(qvx_CUtilStream &)> &write) {
  // Records of earlier saves stay in the handler; without this mark, an old refusal could be taken
  // for this one's.
  const std::size_t mark = ctx.handler->GetRecords().size();
  const qvx_CUtilPtr<qvx_CUtilStream> dest(
      new qvx_CUtilDestFile(ctx.handler, qvx_CUtilStr(), qvx_CUtilStr(), qvx_CliStrOf(path), rules));
  // Opening can already fail, and write is then not called.
  if (!dest->IsFailed()) {
    write(*dest);
    if (dest->Close()) return qvx_ECliSaved::Saved;
  }
  const auto &records = ctx.handler->GetRecords();
  for (std::size_t i = mark; i < records.size(); ++i) {
    const qvx_ECliSaved outcome = OutcomeOf(records[i].msg.m_ident);
    if (outcome != qvx_ECliSaved::Failed) return outcome;
  }
  return qvx_ECliSaved::Failed;
}
