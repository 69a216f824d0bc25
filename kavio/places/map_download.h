// Downloading a map from the map host: the area or corridor reply's first line, and the
// streaming download object that reads a reply in 64 KiB chunks while the dialog's
// messages keep being dispatched.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "places/area_reply.h"
#include "platform/data_connection.h"
#include "platform/http.h"
#include "platform/replace_file.h"
#include "ui/afxwin.h"

// What a download shows as it goes: the bar (0 to 100) and, in the text, the file's device
// path over "n of m KB".
struct DownloadDisplay {
  CProgressCtrl* bar = nullptr;
  CWnd* text = nullptr;
  CString path;
};

class CMapDownload : public CCmdTarget {
 public:
  static constexpr size_t kChunkBytes = 64 * 1024;
  static constexpr int kMessagesPerChunk = 3;
  // Real time between two dispatches of messages while the reply flows.
  static constexpr int kPumpIntervalMs = 10;
  static constexpr LPCTSTR kAgent = u"Tervo Maps";
  static constexpr uint64_t kProgressIntervalMs = 100;

  explicit CMapDownload(int serverSite);
  ~CMapDownload() override;

  // The map host's connection and a session on it, the messages dispatched while the connect
  // waits: 0 when it cannot be reached (the data connection's message was shown) or the
  // cancel flag was set meanwhile.
  int Open();
  // Sends the request for `target` (path and query on the map host): 1 when its status is
  // 200; else 0, the request closed.
  int OpenUrl(const CString& target);
  // Up to `size` bytes of the reply; `count` short of `size` only at the reply's end. 0 when
  // the read failed (or was cancelled).
  int ReadChunk(char* buffer, size_t size, size_t& count);
  void Close();
  // Up to `count` waiting messages dispatched; a set cancel flag stops the transfer.
  void PumpMessages(int count);

  // Downloads `target` into `file` (or, without one, its first line into `text`): 1 when the
  // transfer ended normally or was cancelled (check the flag), 0 after a failure's message.
  // `bytes` counts what arrived. With a file the reply must reach `expectedSize` bytes.
  int Download(const CString& target, int64_t expectedSize, platform::StreamingReplacement* file, std::string* text,
               int64_t& bytes, const int* cancelFlag, const DownloadDisplay* display);
  // The reply's announced length, once OpenUrl succeeded.
  std::optional<int64_t> ContentLength() const;
  // The reply's Content-Length, when it gives one, then stands for the expected size (the
  // index file, whose size the area reply does not tell); HTTP checks that it arrives whole.
  void SetSizeFromReply(bool fromReply) { sizeFromReply_ = fromReply; }
  // A transfer kept from an earlier try: its bytes (host path), their count and the reply's
  // validator then. The request asks for the rest; only a 206 for exactly that rest under
  // the same validator is appended to the bytes, any other reply starts from 0.
  void SetResume(std::filesystem::path partial, int64_t bytes, std::string validator);
  // The reply's ETag, else its Last-Modified (prefixed "E:" or "L:"); empty without either.
  const std::string& Validator() const { return validator_; }
  // Where the validator of a reply going into a file is stored before its first byte is
  // written, so that bytes a kill leaves behind can be continued; without a validator the
  // file there goes.
  void SetValidatorFile(std::filesystem::path path) { validatorFile_ = std::move(path); }
  // True when the transfer stopped because its file could not be written.
  bool WriteFailed() const { return writeFailed_; }

 private:
  int OpenResumed(const CString& target, platform::StreamingReplacement* file, int64_t& bytes);
  bool StoreValidator() const;
  bool ResumeAccepted() const;
  int ReadLoop(int64_t expectedSize, platform::StreamingReplacement* file, std::string* text, int64_t& bytes,
               const DownloadDisplay* display);
  bool Cancelled() const { return cancelFlag_ && *cancelFlag_; }
  bool ProgressDue(int64_t bytes, int64_t expected);
  bool PumpDue();

  platform::HttpBase base_;
  platform::DataConnectionHandle connection_ = nullptr;
  std::unique_ptr<platform::HttpGet> request_;
  const int* cancelFlag_ = nullptr;
  bool sizeFromReply_ = false;
  bool writeFailed_ = false;
  std::filesystem::path validatorFile_;
  std::filesystem::path partial_;
  int64_t partialBytes_ = 0;
  std::string partialValidator_;
  std::string validator_;
  int shownPercent_ = -1;
  std::chrono::steady_clock::time_point pumpedAt_;
  uint64_t shownAtMs_ = 0;
};
