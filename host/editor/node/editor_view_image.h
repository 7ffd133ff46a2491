// The "image" view: the picture's format and size, read from its header (PNG, JPEG, GIF, BMP),
// added to out as "format", "width" and "height"; the page shows the picture itself. A file
// that is none of these, or whose header is cut short, sets error instead.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

void qvx_EditorImageView(const std::string &bytes, nlohmann::ordered_json &out, std::string &error);
