/*
 * Finds a built-in file by comparing the path exactly with each entry in turn.
 */
#include "serve_web.h"

const qvx_CServeWebFile *qvx_ServeWebFile(const std::string &path) {
  const std::string want = path == "/" ? std::string("/index.html") : path;
  for (std::size_t i = 0; i < qvx_ServeWebFileCnt; ++i)
    if (want == qvx_ServeWebFiles[i].path) return &qvx_ServeWebFiles[i];
  return nullptr;
}
