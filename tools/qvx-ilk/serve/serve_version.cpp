/*
 * Turns a file's identity into one string of hexadecimal numbers and back, and hands out a file's
 * bytes together with that string. Writer and parser spell out the same five-number format, and
 * the parser writes its result again to compare it with the input, so the two format strings must
 * change together.
 */
#include "serve_version.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "quorvex_util/util_file.h"

std::string qvx_ServeVersionText(const qvx_CUtilFileIdent &ident) {
  if (!ident.known) return std::string();
  char text[128];
  // Size 26, time 16 s and 255 ns, device 2 and file 10 give "1a-10.ff-2-a". The longest result is
  // 76 characters, which fits text.
  std::snprintf(text, sizeof text, "%" PRIx64 "-%" PRIx64 ".%" PRIx32 "-%" PRIx64 "-%" PRIx64,
                static_cast<std::uint64_t>(ident.size), static_cast<std::uint64_t>(ident.modSec),
                static_cast<std::uint32_t>(ident.modNsec), ident.device, ident.file);
  return text;
}

bool qvx_ServeVersionParse(const std::string &text, qvx_CUtilFileIdent &ident) {
  std::uint64_t size = 0, sec = 0, device = 0, file = 0;
  std::uint32_t nsec = 0;
  // Cleared first, so a text that does not parse leaves ident not known.
  ident = qvx_CUtilFileIdent();
  // sscanf alone would also take upper-case digits, leading spaces or trailing text, hence the
  // comparison below.
  if (std::sscanf(text.c_str(), "%" SCNx64 "-%" SCNx64 ".%" SCNx32 "-%" SCNx64 "-%" SCNx64, &size, &sec, &nsec,
                  &device, &file) != 5)
    return false;
  qvx_CUtilFileIdent read;
  read.known = true;
  read.size = static_cast<std::int64_t>(size);
  read.modSec = static_cast<std::int64_t>(sec);
  read.modNsec = static_cast<std::int32_t>(nsec);
  read.device = device;
  read.file = file;
  // Only the spelling that the server hands out: nothing before, after or between.
  if (qvx_ServeVersionText(read) != text) return false;
  ident = read;
  return true;
}

std::string qvx_ServeVersionOf(const std::string &path) { return qvx_ServeVersionText(qvx_UtilFileIdentAt(qvx_CUtilStr(path.c_str()))); }

bool qvx_ServeStatFile(const std::string &path, long long &size, long long &mtimeMs) {
  const qvx_CUtilFileIdent ident = qvx_UtilFileIdentAt(qvx_CUtilStr(path.c_str()));
  if (!ident.known) return false;
  size = ident.size;
#if defined(_WIN32)
  // Windows counts from 1601.
  mtimeMs = ident.modSec * 1000 + ident.modNsec / 1000000 - 11644473600000LL;
#else
  // 5 s and 250000000 ns give 5250.
  mtimeMs = ident.modSec * 1000 + ident.modNsec / 1000000;
#endif
  return true;
}

bool qvx_ServeReadVersioned(qvx_CUtilMsgHandler *handler, const std::string &path, std::string &bytes,
                            std::string &version) {
  const qvx_CUtilPtr<qvx_CUtilCachedFile> file(new qvx_CUtilCachedFile(
      handler, qvx_CUtilStr(), qvx_CUtilStr(), qvx_CUtilStr(path.c_str()), qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
  int size = 0;
  const char *data = file->GetMemContent(&size);
  if (file->IsFailed() || !data) return false;
  bytes.assign(data, static_cast<std::size_t>(size));
  // Asked of the file object that gave the bytes, not of the path a second time.
  version = qvx_ServeVersionText(file->GetIdent());
  file->Close();
  // Without a version the read counts as failed, although bytes is already filled.
  return !version.empty();
}
