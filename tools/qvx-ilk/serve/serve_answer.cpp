#include "serve_answer.h"

#include <exception>

#include "quorvex_util/util_msg.h"

qvx_CServeResponse qvx_ServeError(int status, const std::string &text, const nlohmann::ordered_json &extra) {
  nlohmann::ordered_json json = {{"error", text}};
  for (auto it = extra.begin(); it != extra.end(); ++it) json[it.key()] = it.value();
  qvx_CServeResponse response = qvx_ServeJson(json, status);
  response.error = text;
  return response;
}

qvx_CServeResponse qvx_ServeJson(const nlohmann::ordered_json &json, int status) {
  qvx_CServeResponse response;
  response.status = status;
  response.body = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return response;
}

bool qvx_ServeParseBody(const std::string &body, nlohmann::json &out, std::string &error) {
  bool tooDeep = false;
  const nlohmann::json::parser_callback_t limit = [&tooDeep](int depth, nlohmann::json::parse_event_t,
                                                              nlohmann::json &) {
    if (depth > 64) tooDeep = true;
    return !tooDeep;
  };
  try {
    out = nlohmann::json::parse(body, limit);
  } catch (const nlohmann::json::exception &e) {
    error = std::string("The request body is not JSON: ") + e.what();
    return false;
  }
  if (tooDeep) {
    error = "The request body is nested more than 64 deep.";
    return false;
  }
  if (!out.is_object()) {
    error = "The request body is not a JSON object.";
    return false;
  }
  return true;
}

void qvx_ServeLogRefused(qvx_CServeLog &log, const qvx_CServeRequest &request, const std::string &path,
                         const qvx_CServeResponse &response) {
  if (response.status < 400) return;
  const std::string &text = response.error.empty() ? response.body : response.error;
  log.Line(request.peer, "warning",
           "refused " + request.method + " " + path + " (" + std::to_string(response.status) + "): " + text,
           "tools/qvx-ilk/serve/serve_api.refused");
}

qvx_CServeResponse qvx_ServeFailed() {
  try {
    throw;
  } catch (const qvx_CUtilMsg &msg) {
    const qvx_CUtilStr text = msg.FormatReport(qvx_UtilMsgSevError);
    return qvx_ServeError(500, std::string(text.GetStr(), static_cast<std::size_t>(text.GetLen())));
  } catch (const std::exception &error) {
    return qvx_ServeError(500, std::string("The request failed: ") + error.what());
  }
}
