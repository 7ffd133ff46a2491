// The server's JSON answers, made in one place.
//
// qvx_ServeJson: a JSON answer (bytes that are not UTF-8 in a string become U+FFFD).
// qvx_ServeError: a refusal: {"error": TEXT} and extra's members after it, with the status; the
// text is kept beside the body for the log, which then need not read it back.
// qvx_ServeParseBody: a request body as a JSON object, nested at most 64 deep; false with the
// reason in error.
// qvx_ServeFailed, in a catch block: the 500 of the failure being handled (a host's message in
// the compiler form, or a standard exception's text); any other is thrown on.
// qvx_ServeLogRefused: the log's warning for an answer of the API to path that refuses (a
// status from 400), with its text; nothing for any other answer.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "serve_http.h"
#include "serve_log.h"

qvx_CServeResponse qvx_ServeJson(const nlohmann::ordered_json &json, int status = 200);
qvx_CServeResponse qvx_ServeError(int status, const std::string &text,
                                  const nlohmann::ordered_json &extra = nlohmann::ordered_json::object());
bool qvx_ServeParseBody(const std::string &body, nlohmann::json &out, std::string &error);
qvx_CServeResponse qvx_ServeFailed();
void qvx_ServeLogRefused(qvx_CServeLog &log, const qvx_CServeRequest &request, const std::string &path,
                         const qvx_CServeResponse &response);
