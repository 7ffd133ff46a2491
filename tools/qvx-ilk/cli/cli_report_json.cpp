/*
 * Both public functions go through DistinctReports, so the printed array and the count agree on
 * which records are repeats. For each record LocationOf splits the location text, and KeyOf looks
 * the line and column up in the configuration's tree. The array is built whole in memory and
 * written with one call, and nothing is kept between calls.
 */
#include "cli_report_json.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/cli_cfg_keys.h"
#include "cli_context.h"

namespace {

using Json = nlohmann::ordered_json;

// line and col are set together or both stay 0; file then holds the whole location text.
struct Location {
  std::string file;
  int line = 0;  // 0: none
  int col = 0;
};

// A number of 1 to 9 digits, or 0.
int NumberOf(const std::string &text) {
  // Nine digits at most keep the value below 1,000,000,000, so the int cannot overflow.
  if (text.empty() || text.size() > 9) return 0;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "FILE:LINE:COLUMN" or "FILE", taken apart from the right: a Windows path has a colon too.
Location LocationOf(const std::string &info) {
  Location loc;
  loc.file = info;
  const std::size_t colColon = info.rfind(':');
  // A colon at 0 is caught here because colColon - 1 would otherwise wrap round and make the next
  // search cover the whole text.
  if (colColon == std::string::npos || colColon == 0) return loc;
  const std::size_t lineColon = info.rfind(':', colColon - 1);
  if (lineColon == std::string::npos) return loc;
  const int line = NumberOf(info.substr(lineColon + 1, colColon - lineColon - 1));
  const int col = NumberOf(info.substr(colColon + 1));
  if (line == 0 || col == 0) return loc;
  loc.file = info.substr(0, lineColon);
  loc.line = line;
  loc.col = col;
  return loc;
}

// Compares the paths as text, once both are absolute and their "." and ".." steps are folded;
// links are not followed, so a file reached through one counts as another file.
bool SameFile(const std::string &a, const std::string &b) {
  std::error_code error;
  const std::filesystem::path absA = std::filesystem::absolute(std::filesystem::u8path(a), error);
  const std::filesystem::path absB = std::filesystem::absolute(std::filesystem::u8path(b), error);
  return !error && absA.lexically_normal() == absB.lexically_normal();
}

Json KeyOf(const qvx_CUtilMsg &msg, const Location &loc, const std::string &cfgPath, const qvx_CCliCfgKeys &keys) {
  // A line and column of another file would otherwise hit an unrelated place in the
  // configuration's tree.
  if (loc.line == 0 || !SameFile(loc.file, cfgPath)) return nullptr;
  std::string path;
  // The extractor locates a missing key by the chunk that lacks it, and names the key in info 1.
  if (msg.m_ident == "util/snk/util_snk_extract.missing_key") {
    if (!keys.ChunkAt(loc.line, loc.col, path)) return nullptr;
    // An empty path adds no slash: "root/param" gives "root/param/node_param", an empty one just
    // "node_param".
    return (path.empty() ? std::string() : path + "/") + qvx_CliStdOf(msg.GetInfo(1));
  }
  if (!keys.FieldAt(loc.line, loc.col, path)) return nullptr;
  return path;
}

// The first of equal reports stays, in its place. The pointers lead into the handler's own
// records, so use them before the handler changes.
std::vector<const qvx_CEditorMsgHandler::Record *> DistinctReports(const qvx_CCliMsgHandler &handler) {
  std::vector<const qvx_CEditorMsgHandler::Record *> distinct;
  std::set<std::string> seen;
  for (const qvx_CEditorMsgHandler::Record &record : handler.GetRecords())
    if (seen.insert(qvx_CliStdOf(record.msg.FormatReport(record.severity))).second) distinct.push_back(&record);
  return distinct;
}

}  // namespace

void qvx_CliPrintReportsJson(const qvx_CUtilSnkChunk *cfg, const std::string &cfgPath,
                             const qvx_CCliMsgHandler &handler) {
  const qvx_CCliCfgKeys keys(cfg);
  Json reports = Json::array();
  for (const qvx_CEditorMsgHandler::Record *each : DistinctReports(handler)) {
    const qvx_CEditorMsgHandler::Record &record = *each;
    const std::string info = qvx_CliStdOf(record.msg.GetLocation());
    const Location loc = LocationOf(info);
    Json report;
    report["file"] = info.empty() ? Json(nullptr) : Json(loc.file);
    report["line"] = loc.line > 0 ? Json(loc.line) : Json(nullptr);
    report["column"] = loc.col > 0 ? Json(loc.col) : Json(nullptr);
    report["severity"] = qvx_UtilMsgSevName(record.severity);
    report["ident"] = qvx_CliStdOf(record.msg.m_ident);
    report["key"] = KeyOf(record.msg, loc, cfgPath, keys);
    report["message"] = qvx_CliStdOf(record.msg.FormatText());
    reports.push_back(std::move(report));
  }
  // With replace, bytes that are not UTF-8 come out as U+FFFD; the default handler would throw and
  // no report would be printed.
  const std::string text = reports.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int qvx_CliDistinctReportCnt(const qvx_CCliMsgHandler &handler, int minSeverity) {
  int cnt = 0;
  for (const qvx_CEditorMsgHandler::Record *record : DistinctReports(handler))
    if (record->severity >= minSeverity) ++cnt;
  return cnt;
}
