// The request object of the online services: one HTTP GET whose reply is stored in a file,
// and the data connection it needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/data_connection.h"
#include "ui/afxwin.h"

// 1 when port `port` of `host` can be reached, now or once a data connection was brought up
// (then held in `connection`); 0 after "No Internet connection, ..." was shown.
int ConnectInternet(int port, const CString& host, platform::DataConnectionHandle& connection, int noEstablish);

// How reaching a host ended, before anything is shown.
enum class Reach { kReached, kNoConnection, kCancelled };
// ConnectInternet's reach inside a wait, showing nothing: `giveUp` runs at every tick of the
// connect test and ends it (kCancelled) when it returns true.
Reach ReachInternet(int port, const CString& host, platform::DataConnectionHandle& connection,
                    const std::function<bool()>& giveUp);
// Hands the data connection back, kept up for `cacheSeconds`; the handle is no longer held.
void ReleaseInternet(platform::DataConnectionHandle& connection, int cacheSeconds);

// How long a data connection handed back after a completed request stays up.
constexpr int kOnlineCacheSeconds = 3600;

// Reply modes of COnlineRequest::Request.
constexpr int kReplyText = 0;
constexpr int kReplyBinary = 1;
// The mode byte that stores every byte XOR 0x7F.
constexpr int kModeByteScramble = 99;

namespace platform {
struct HttpBase;
class StreamingReplacement;
}  // namespace platform
using WaitPump = std::function<bool()>;

// A reader's say on a stored reply (the temporary's path) before it replaces the kept file.
using StoredReplyCheck = std::function<bool(const std::filesystem::path& stored)>;

class COnlineRequest : public CCmdTarget {
 public:
  // How a request ended, before anything is shown.
  enum class Outcome {
    kStored,
    kServerError,
    kLineTooLong,
    kOpenFailed,
    kReadFailed,
    kCreateFailed,
    kWriteFailed,
    kNoData,
    kNoConnection,
    kUnusableBase,
    kCancelled
  };

  COnlineRequest() = default;
  ~COnlineRequest() override;

  // GET `path` on the family's primary host (secondary when `inArea`) and store the reply
  // in the device file `fileName`: replaced whole only when the reply passed every check,
  // `accepts` among them when given. The request runs inside the wait dialog, which the
  // user may cancel. 1 on success; 0 after the failure's message was shown, or cancelled
  // (the old file then stays).
  int Request(int mode, int inArea, const CString& path, const CString& fileName, int modeByte,
              const StoredReplyCheck& accepts = {});
  void EndRequest(int closeHandles, int releaseNow);
  // 1 when the stored reply holds more than 24 bytes; else the file is deleted and the
  // "No data received ..." message shown.
  int CheckReplyFile(const CString& fileName);

 private:
  struct RequestArguments {
    int mode;
    const CString& path;
    int modeByte;
    const StoredReplyCheck& accepts;
  };
  bool AwaitSpacing(const WaitPump& pump);
  std::optional<Outcome> Connect(const platform::HttpBase& base, const WaitPump& pump);
  Outcome Exchange(const platform::HttpBase& base, const RequestArguments& args, platform::StreamingReplacement& file,
                   CString& serverMessage, const WaitPump& pump);

  std::optional<SYSTEMTIME> lastRequest_;
  platform::DataConnectionHandle connection_ = nullptr;
};
