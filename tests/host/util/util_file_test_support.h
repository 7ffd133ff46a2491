// Shared pieces of the file stream tests: a fixture with a temporary folder and a collecting
// handler, and helpers that open, read and save files through the host's streams.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/editor_msg_handler.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_ptr.h"

namespace qvx_test {

// Runs action the first time a stream passes point.
class HookAt {
 public:
  HookAt(qvx_EUtilFileFaultPoint point, std::function<void()> action) : m_point(point), m_action(std::move(action)) {
    qvx_CUtilFileFaults faults;
    faults.hook = [](qvx_EUtilFileFaultPoint at, void *context) {
      HookAt *self = static_cast<HookAt *>(context);
      if (at != self->m_point || self->m_done) return;
      self->m_done = true;
      self->m_action();
    };
    faults.hookContext = this;
    qvx_UtilFileSetFaults(faults);
  }
  ~HookAt() { qvx_UtilFileSetFaults(qvx_CUtilFileFaults()); }
  HookAt(const HookAt &) = delete;
  HookAt &operator=(const HookAt &) = delete;
  bool Done() const { return m_done; }

 private:
  qvx_EUtilFileFaultPoint m_point;
  std::function<void()> m_action;
  bool m_done = false;
};

class FileTest : public ::testing::Test {
 public:
  FileTest() : m_handler(new qvx_CEditorMsgHandler(nullptr)) {}

  qvx_CUtilPtr<qvx_CUtilCachedFile> OpenCached(const std::string &path,
                                               int flags = qvx_UtilFileRead | qvx_UtilFileMustExist,
                                               std::int64_t maxSize = -1, const char *info = "") {
    return new qvx_CUtilCachedFile(m_handler.Get(), info, "", qvx_CUtilStr(path.data(), static_cast<int>(path.size())),
                                   flags, maxSize);
  }
  qvx_CUtilPtr<qvx_CUtilDestFile> OpenDest(const std::string &path, bool replaceExisting = true,
                                           int permissions = -1, const char *info = "") {
    return new qvx_CUtilDestFile(m_handler.Get(), info, "", qvx_CUtilStr(path.data(), static_cast<int>(path.size())),
                                 replaceExisting, permissions);
  }
  // Writes bytes through a destination file in pieces of at most piece bytes; answers Close.
  bool Save(const std::string &path, const std::string &bytes, bool replaceExisting = true, std::size_t piece = 0) {
    qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(path, replaceExisting);
    if (piece == 0) piece = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t len = bytes.size() - at < piece ? bytes.size() - at : piece;
      dest->Write(bytes.data() + at, static_cast<int>(len));
    }
    return dest->Close();
  }

  // The reports kept so far, one "IDENT @ LOCATION: TEXT" line each.
  std::string Reports() const {
    std::string all;
    for (const qvx_CEditorMsgHandler::Record &record : m_handler->GetRecords()) {
      all += record.msg.m_ident.GetStr();
      all += " @ ";
      all += record.msg.GetLocation().GetStr();
      all += ": ";
      all += record.msg.FormatText().GetStr();
      all += "\n";
    }
    return all;
  }
  // The one report kept so far; fails the test when there is not exactly one.
  qvx_CUtilMsg OnlyReport() const {
    const std::vector<qvx_CEditorMsgHandler::Record> &records = m_handler->GetRecords();
    EXPECT_EQ(records.size(), 1u) << Reports();
    return records.empty() ? qvx_CUtilMsg() : records.back().msg;
  }

  TempDir m_dir;
  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler;
};

inline std::string ContentOf(qvx_CUtilStream *stream) {
  int size = -1;
  const char *data = stream->GetMemContent(&size);
  if (!data) return "<none>";
  return std::string(data, static_cast<std::size_t>(size));
}

// Bytes that no text editor would write: every byte value, zeros included, in a long run.
inline std::string SampleBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
  return bytes;
}

}  // namespace qvx_test
