// The page of the asset browser (web/: HTML, CSS, JavaScript, SVG icons), built into the
// program, so that it needs no network and no files beside it. qvx_ServeWebFile answers the file
// served at path ("/" is "/index.html"), or null.
#pragma once

#include <cstddef>
#include <string>

struct qvx_CServeWebFile {
  const char *path;
  const char *contentType;
  const char *data;
  std::size_t size;
};

const qvx_CServeWebFile *qvx_ServeWebFile(const std::string &path);

// Defined in the file that the build makes from web/ (web/embed.cmake).
extern const qvx_CServeWebFile qvx_ServeWebFiles[];
extern const std::size_t qvx_ServeWebFileCnt;
