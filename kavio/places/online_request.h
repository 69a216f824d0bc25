// The request object of the online services: one HTTP GET whose reply is stored in a file,
// and the data connection it needs.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/data_connection.h"
#include "ui/afxwin.h"

// 1 when port `port` of `host` can be reached, now or once a data connection was brought up
// (then held in `connection`); 0 after "No Internet connection, ..." was shown.
int ConnectInternet(int port, const CString& host, platform::DataConnectionHandle& connection, int noEstablish);
// Hands the data connection back, kept up for `cacheSeconds`; the handle is no longer held.
void ReleaseInternet(platform::DataConnectionHandle& connection, int cacheSeconds);

// How long a data connection handed back after a completed request stays up.
constexpr int kOnlineCacheSeconds = 3600;

// Reply modes of COnlineRequest::Request.
constexpr int kReplyText = 0;
constexpr int kReplyBinary = 1;
// The mode byte that stores every byte XOR 0x7F.
constexpr int kModeByteScramble = 99;

class COnlineRequest : public CCmdTarget {
 public:
  COnlineRequest() = default;
  ~COnlineRequest() override;

  // GET `path` on the family's primary host (secondary when `inArea`) and store the reply
  // in the device file `fileName`: replaced whole only when the reply passed every check.
  // 1 on success; 0 after the failure's message was shown (the old file then stays).
  int Request(int mode, int inArea, const CString& path, const CString& fileName, int modeByte);
  void EndRequest(int closeHandles, int releaseNow);
  // 1 when the stored reply holds more than 24 bytes; else the file is deleted and the
  // "No data received ..." message shown.
  int CheckReplyFile(const CString& fileName);

 private:
  std::optional<SYSTEMTIME> lastRequest_;
  platform::DataConnectionHandle connection_ = nullptr;
};
