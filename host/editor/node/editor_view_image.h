// The "image" view: the picture's format and size, read from its header (PNG, JPEG, GIF, BMP),
// added to out as "format", "width" and "height"; the page shows the picture itself. A file
// that is none of these, or whose header is cut short, sets error instead.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

void qvx_EditorImageView(std::string_view bytes, nlohmann::ordered_json &out, std::string &error);
