// The online services' request object: reachability, the data connection, one GET whose
// reply replaces its file only once the whole reply passed.
#include "places/online_request.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "frame/message_box.h"
#include "places/online_servers.h"
#include "places/online_texts.h"
#include "places/online_wait_dlg.h"
#include "places/reply_store.h"
#include "platform/device_paths.h"
#include "platform/http.h"
#include "platform/replace_file.h"
#include "platform/system_time.h"

namespace {

using ReadOutcome = COnlineRequest::Outcome;

constexpr int kDestinations = 6;
constexpr int kPollsPerDestination = 60;
constexpr uint32_t kPollIntervalMs = 1000;
constexpr int kHttpOk = 200;
// Requests closer than this to the end of the previous one wait...
constexpr uint16_t kSpacingSeconds = 2;
// ...until this long after it.
constexpr uint16_t kSpacingTargetSeconds = 3;
constexpr uint32_t kMsPerSecond = 1000;
// A stored reply of this size or less cannot be a service's answer.
constexpr uintmax_t kLeastReplyBytes = 24;
constexpr int kNoDataLayout = 1;

void Show(LPCTSTR text, int layout = 0) { ShowMessageBox(text, 1, layout, 0); }

// Seconds from `last` to `now` by hour, minute and second alone, as a 16-bit count: a wrap
// past midnight gives a large value.
uint16_t ElapsedSeconds(const SYSTEMTIME& last, const SYSTEMTIME& now) {
  const int seconds =
      ((now.wHour - last.wHour) * 60 + (now.wMinute - last.wMinute)) * 60 + (now.wSecond - last.wSecond);
  return static_cast<uint16_t>(seconds);
}

// Waits for one destination's connection; true once it is up.
bool AwaitConnection(platform::DataConnectionHandle handle) {
  for (int poll = 0; poll < kPollsPerDestination; ++poll) {
    const uint32_t status = platform::DataConnectionStatus(handle);
    if (status & platform::kDataStatusConnected) return true;
    if (status & platform::kDataStatusFailedBits) return false;
    platform::CurrentClock().Sleep(kPollIntervalMs);
  }
  return false;
}

bool TryDestination(int index, platform::DataConnectionHandle& connection) {
  std::string network;
  if (!platform::DataConnectionDestination(index, network)) return false;
  if (platform::DataConnectionEstablish(network, connection) && AwaitConnection(connection)) return true;
  ReleaseInternet(connection, 0);
  return false;
}

ReadOutcome StoreReplyInto(platform::HttpGet& get, int mode, int modeByte, platform::StreamingReplacement& file,
                           CString& serverMessage) {
  kavio::ReplyStore store(mode, modeByte);
  std::string stored = store.Prologue();
  std::vector<char> chunk(store.ChunkSize());
  for (long got = 1; !chunk.empty() && got > 0;) {
    got = get.Read(chunk.data(), chunk.size());
    if (got < 0) return ReadOutcome::kReadFailed;
    if (got > 0 && !store.Feed(std::string_view(chunk.data(), static_cast<size_t>(got)), stored)) {
      serverMessage = store.ServerMessage();
      return store.Failed() == kavio::ReplyStore::Failure::kServerError ? ReadOutcome::kServerError
                                                                        : ReadOutcome::kLineTooLong;
    }
    if (got == 0) store.Finish(stored);
    if (!file.Write(stored)) return ReadOutcome::kWriteFailed;
    stored.clear();
  }
  return ReadOutcome::kStored;
}

// A cancelled request says nothing: the user asked for it.
void ShowReadFailure(ReadOutcome outcome, const CString& serverMessage) {
  switch (outcome) {
    case ReadOutcome::kServerError: Show(serverMessage); break;
    case ReadOutcome::kLineTooLong: Show(kNoMemoryText); break;
    case ReadOutcome::kOpenFailed:
    case ReadOutcome::kReadFailed: Show(kSendRequestErrorText); break;
    case ReadOutcome::kCreateFailed:
    case ReadOutcome::kWriteFailed: Show(kCreateFileErrorText); break;
    case ReadOutcome::kNoData: Show(kNoDataText, kNoDataLayout); break;
    case ReadOutcome::kNoConnection: Show(kNoConnectionText); break;
    case ReadOutcome::kUnusableBase: Show(kConnectionErrorText); break;
    case ReadOutcome::kStored:
    case ReadOutcome::kCancelled: break;
  }
}

// 1 when the file at `path` holds more than the least reply; 0 when it is too short, -1
// when it cannot be read.
int HoldsReply(const std::filesystem::path& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return -1;
  return size > kLeastReplyBytes ? 1 : 0;
}

}  // namespace

int ConnectInternet(int port, const CString& host, platform::DataConnectionHandle& connection, int noEstablish) {
  if (noEstablish) return platform::TcpConnectTest(host.ToUtf8(), port, platform::GetHttpTimeouts().connectMs) ? 1 : 0;
  if (ReachInternet(port, host, connection, {}) == Reach::kReached) return 1;
  Show(kNoConnectionText);
  return 0;
}

Reach ReachInternet(int port, const CString& host, platform::DataConnectionHandle& connection,
                    const std::function<bool()>& giveUp) {
  bool gaveUp = false;
  const std::function<bool()> asked = giveUp ? [&] { return gaveUp = giveUp(); } : std::function<bool()>();
  if (platform::TcpConnectTest(host.ToUtf8(), port, platform::GetHttpTimeouts().connectMs, asked))
    return Reach::kReached;
  if (gaveUp) return Reach::kCancelled;
  CWaitCursor wait;
  for (int index = 0; index < kDestinations; ++index) {
    if (TryDestination(index, connection)) return Reach::kReached;
  }
  return Reach::kNoConnection;
}

void ReleaseInternet(platform::DataConnectionHandle& connection, int cacheSeconds) {
  if (connection) platform::DataConnectionRelease(connection, cacheSeconds);
  connection = nullptr;
}

COnlineRequest::~COnlineRequest() { EndRequest(1, 1); }

void COnlineRequest::EndRequest(int, int releaseNow) {
  // The request's HTTP exchange is closed with the request itself; only the time and the
  // data connection outlive it.
  SYSTEMTIME now;
  GetSystemTime(&now);
  lastRequest_ = now;
  ReleaseInternet(connection_, releaseNow ? 0 : kOnlineCacheSeconds);
}

// Sleeps out the spacing after the previous request while the wait stays live; false when
// the user cancelled meanwhile.
bool COnlineRequest::AwaitSpacing(const WaitPump& pump) {
  if (!lastRequest_) return true;
  SYSTEMTIME now;
  GetSystemTime(&now);
  const uint16_t elapsed = ElapsedSeconds(*lastRequest_, now);
  if (elapsed >= kSpacingSeconds) return true;
  for (uint32_t left = (kSpacingTargetSeconds - elapsed) * kMsPerSecond; left > 0;) {
    const uint32_t step = std::min<uint32_t>(left, platform::HttpGet::kWaitTickMs);
    platform::CurrentClock().Sleep(step);
    left -= step;
    if (pump()) return false;
  }
  return true;
}

// The exchange itself, inside the wait: the GET, the reply stored into the temporary and
// every check it must pass; the caller shows what went wrong once the wait is gone.
ReadOutcome COnlineRequest::Exchange(const platform::HttpBase& base, const RequestArguments& args,
                                     platform::StreamingReplacement& file, CString& serverMessage,
                                     const WaitPump& pump) {
  CWaitCursor cursor;
  if (!AwaitSpacing(pump)) return ReadOutcome::kCancelled;
  bool cancelled = false;
  platform::HttpGet get;
  get.SetWaitingHook([&] {
    cancelled = cancelled || pump();
    if (cancelled) get.Cancel();
  });
  if (!get.Open(base, RequestTarget(args.path), kServiceAgent) || get.Status() != kHttpOk)
    return cancelled ? ReadOutcome::kCancelled : ReadOutcome::kOpenFailed;
  if (!file.Begin()) return ReadOutcome::kCreateFailed;
  const ReadOutcome outcome = StoreReplyInto(get, args.mode, args.modeByte, file, serverMessage);
  if (cancelled) return ReadOutcome::kCancelled;
  if (outcome != ReadOutcome::kStored) return outcome;
  if (HoldsReply(file.TemporaryPath()) != 1) return ReadOutcome::kNoData;
  if (args.accepts && !args.accepts(file.TemporaryPath())) return ReadOutcome::kNoData;
  return ReadOutcome::kStored;
}

// The connect inside the wait, which the user may cancel while it waits for an answer: how
// it failed, nothing once the host answered and can be asked.
std::optional<ReadOutcome> COnlineRequest::Connect(const platform::HttpBase& base, const WaitPump& pump) {
  switch (ReachInternet(base.port, CString::FromUtf8(base.host), connection_, pump)) {
    case Reach::kNoConnection: return ReadOutcome::kNoConnection;
    case Reach::kCancelled: return ReadOutcome::kCancelled;
    case Reach::kReached: break;
  }
  if (!IsUsableBase(base)) return ReadOutcome::kUnusableBase;
  return std::nullopt;
}

int COnlineRequest::Request(int mode, int inArea, const CString& path, const CString& fileName, int modeByte,
                            const StoredReplyCheck& accepts) {
  const platform::HttpBase base = ServiceBase(ServerSite(), inArea ? ServerRole::kSecondary : ServerRole::kPrimary);
  const std::optional<std::string> hostPath = platform::DeviceToHost(fileName);
  platform::StreamingReplacement file(hostPath.value_or(std::string()));
  ReadOutcome outcome = ReadOutcome::kCancelled;
  bool reached = false;
  CString serverMessage;
  const RequestArguments args{mode, path, modeByte, accepts};
  const bool finished = COnlineWaitDlg::Run(AfxGetMainWnd(), [&](const WaitPump& pump) {
    const std::optional<ReadOutcome> failed = Connect(base, pump);
    reached = !failed || *failed == ReadOutcome::kUnusableBase;
    if (failed) {
      outcome = *failed;
      return;
    }
    outcome = hostPath ? Exchange(base, args, file, serverMessage, pump) : ReadOutcome::kCreateFailed;
  });
  // What is stored agrees with how the wait ended: a wait ended cancelled stores nothing.
  if (!finished) outcome = ReadOutcome::kCancelled;
  // A request that never reached its host leaves the spacing and the connection as they were.
  if (!reached) {
    file.Abandon();
    ShowReadFailure(outcome, serverMessage);
    return 0;
  }
  // A failed send or file hands the connection back at once; anything else keeps it.
  const bool releaseNow = outcome == ReadOutcome::kOpenFailed || outcome == ReadOutcome::kCreateFailed;
  EndRequest(1, releaseNow ? 1 : 0);
  if (outcome != ReadOutcome::kStored) {
    file.Abandon();
    ShowReadFailure(outcome, serverMessage);
    return 0;
  }
  if (!file.Commit()) {
    Show(kCreateFileErrorText);
    return 0;
  }
  return 1;
}

int COnlineRequest::CheckReplyFile(const CString& fileName) {
  const std::optional<std::string> hostPath = platform::DeviceToHost(fileName);
  const int holds = hostPath ? HoldsReply(*hostPath) : -1;
  if (holds < 0) {
    Show(kOpenFileErrorText);
    return 0;
  }
  if (holds > 0) return 1;
  std::error_code ignored;
  std::filesystem::remove(*hostPath, ignored);
  Show(kNoDataText, kNoDataLayout);
  return 0;
}
