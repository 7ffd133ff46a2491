// list: every leaf kind under the root, in the root's order: its machine name (cli_kind_name.h),
// description, icon, default new name, and whether it creates new files and new chunks. A
// table (a description with a control character in it quoted, cli_quote.h), or with --json an
// array of objects with "name", "ilk", "icon", "new_name", "new_file" and "new_chunk".

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_commands.h"
#include "kinds/cli_kind_name.h"
#include "output/cli_quote.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"

namespace {

struct Row {
  std::string name, desc, icon, newName;
  bool newFile, newChunk;
};

const char *YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

int qvx_CliList(qvx_CCliContext &ctx) {
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  ctx.session->CollectLeaves(leaves);
  std::vector<Row> rows;
  for (int i = 0; i < leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *ilk = leaves.FetchAt(i);
    qvx_CUtilStr icon, iconInfo;
    ilk->GetIcon(icon, iconInfo);
    const std::string desc = qvx_CliStdOf(ilk->GetDesc());
    rows.push_back(Row{qvx_CliKindName(desc), desc, qvx_CliStdOf(icon), qvx_CliStdOf(ilk->GetDefaultNewName()),
                       ilk->CanCreateNewFile(), ilk->CanCreateNewChunk()});
  }

  if (ctx.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Row &row : rows)
      list.push_back({{"name", row.name},
                      {"ilk", row.desc},
                      {"icon", row.icon},
                      {"new_name", row.newName},
                      {"new_file", row.newFile},
                      {"new_chunk", row.newChunk}});
    const std::string text = list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return qvx_CliExitOk;
  }

  // A description that holds a tab or a line break is quoted, as a path is, to keep the table's lines.
  for (Row &row : rows) row.desc = qvx_CliQuoteDesc(row.desc);
  Row head{"NAME", "KIND", "ICON", "NEW NAME", false, false};
  std::size_t nameWidth = head.name.size(), descWidth = head.desc.size(), iconWidth = head.icon.size(),
              newNameWidth = head.newName.size();
  for (const Row &row : rows) {
    nameWidth = std::max(nameWidth, row.name.size());
    descWidth = std::max(descWidth, row.desc.size());
    iconWidth = std::max(iconWidth, row.icon.size());
    newNameWidth = std::max(newNameWidth, row.newName.size());
  }
  const auto print = [&](const Row &row, const char *newFile, const char *newChunk) {
    std::printf("%-*s  %-*s  %-*s  %-*s  %-8s  %s\n", static_cast<int>(nameWidth), row.name.c_str(),
                static_cast<int>(descWidth), row.desc.c_str(), static_cast<int>(iconWidth), row.icon.c_str(),
                static_cast<int>(newNameWidth), row.newName.c_str(), newFile, newChunk);
  };
  print(head, "NEW FILE", "NEW CHUNK");
  for (const Row &row : rows) print(row, YesNo(row.newFile), YesNo(row.newChunk));
  return qvx_CliExitOk;
}

CLI::App *qvx_CliAddList(CLI::App &app) {
  CLI::App *list = app.add_subcommand(
      "list", "List every kind: machine name, description, icon, default new name, whether it creates new files "
              "and chunks");
  return list;
}
