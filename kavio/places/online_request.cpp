// The online services' request object: reachability, the data connection, one GET whose
// reply replaces its file only once the whole reply passed.
#include "places/online_request.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "frame/message_box.h"
#include "places/online_servers.h"
#include "places/online_texts.h"
#include "places/reply_store.h"
#include "platform/device_paths.h"
#include "platform/http.h"
#include "platform/replace_file.h"
#include "platform/system_time.h"

namespace {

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

enum class ReadOutcome { kStored, kServerError, kLineTooLong, kReadFailed, kWriteFailed };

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

void ShowReadFailure(ReadOutcome outcome, const CString& serverMessage) {
  switch (outcome) {
    case ReadOutcome::kServerError: Show(serverMessage); break;
    case ReadOutcome::kLineTooLong: Show(kNoMemoryText); break;
    case ReadOutcome::kReadFailed: Show(kSendRequestErrorText); break;
    case ReadOutcome::kWriteFailed: Show(kCreateFileErrorText); break;
    case ReadOutcome::kStored: break;
  }
}

enum class StoredReply { kHeld, kTooShort, kUnreadable };

// Whether a stored reply can be a service's answer: one of the least reply's size or less is
// removed, with "No data received ...", so that no reader takes it for one.
StoredReply CheckStoredReply(const std::filesystem::path& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return StoredReply::kUnreadable;
  if (size > kLeastReplyBytes) return StoredReply::kHeld;
  std::filesystem::remove(path, error);
  Show(kNoDataText, kNoDataLayout);
  return StoredReply::kTooShort;
}

}  // namespace

int ConnectInternet(int port, const CString& host, platform::DataConnectionHandle& connection, int noEstablish) {
  if (platform::TcpConnectTest(host.ToUtf8(), port, platform::GetHttpTimeouts().connectMs)) return 1;
  if (noEstablish) return 0;
  CWaitCursor wait;
  for (int index = 0; index < kDestinations; ++index) {
    if (TryDestination(index, connection)) return 1;
  }
  Show(kNoConnectionText);
  return 0;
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

int COnlineRequest::Request(int mode, int inArea, const CString& path, const CString& fileName, int modeByte) {
  const platform::HttpBase base = ServiceBase(ServerSite(), inArea ? ServerRole::kSecondary : ServerRole::kPrimary);
  if (lastRequest_) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    const uint16_t elapsed = ElapsedSeconds(*lastRequest_, now);
    if (elapsed < kSpacingSeconds) platform::CurrentClock().Sleep((kSpacingTargetSeconds - elapsed) * kMsPerSecond);
  }
  if (!ConnectInternet(base.port, CString::FromUtf8(base.host), connection_, 0)) return 0;
  CWaitCursor wait;
  if (!IsUsableBase(base)) {
    EndRequest(1, 0);
    Show(kConnectionErrorText);
    return 0;
  }
  platform::HttpGet get;
  if (!get.Open(base, RequestTarget(path), kServiceAgent) || get.Status() != kHttpOk) {
    EndRequest(1, 1);
    Show(kSendRequestErrorText);
    return 0;
  }
  const std::optional<std::string> hostPath = platform::DeviceToHost(fileName);
  platform::StreamingReplacement file(hostPath.value_or(std::string()));
  if (!hostPath || !file.Begin()) {
    EndRequest(1, 1);
    Show(kCreateFileErrorText);
    return 0;
  }
  CString serverMessage;
  const ReadOutcome outcome = StoreReplyInto(get, mode, modeByte, file, serverMessage);
  EndRequest(1, 0);
  if (outcome != ReadOutcome::kStored) {
    file.Abandon();
    ShowReadFailure(outcome, serverMessage);
    return 0;
  }
  const StoredReply reply = CheckStoredReply(file.TemporaryPath());
  if (reply != StoredReply::kHeld) {
    file.Abandon();
    // A reply just written that cannot be read back brought nothing either.
    if (reply == StoredReply::kUnreadable) Show(kNoDataText, kNoDataLayout);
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
  const StoredReply reply = hostPath ? CheckStoredReply(*hostPath) : StoredReply::kUnreadable;
  if (reply == StoredReply::kUnreadable) Show(kOpenFileErrorText);
  return reply == StoredReply::kHeld ? 1 : 0;
}
