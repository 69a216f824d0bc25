// The position-sharing requests: a session on the secondary host, each Send one GET whose
// reply is read whole.
#include "places/locator_request.h"

#include <string>
#include <vector>

#include "frame/message_box.h"
#include "places/online_request.h"
#include "places/online_servers.h"
#include "places/online_texts.h"

namespace {

constexpr int kHttpOk = 200;
constexpr size_t kReadChunk = 512;
// Login replies carry a token and a few friends; anything longer is not a locator reply.
constexpr size_t kReplyBound = 64 * 1024;
constexpr int kNoDataLayout = 1;

void Show(LPCTSTR text, int layout = 0) { ShowMessageBox(text, 1, layout, 0); }

enum class BodyOutcome { kRead, kFailed, kTooLong };

// Appends the reply to `body` until a read gives 0 bytes. The bound is tested after each append,
// so exactly 64 KB passes and the body can exceed it by no more than one chunk before reading
// stops.
BodyOutcome ReadBody(platform::HttpGet& get, std::string& body) {
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    const long got = get.Read(chunk.data(), chunk.size());
    if (got < 0) return BodyOutcome::kFailed;
    if (got == 0) return BodyOutcome::kRead;
    body.append(chunk.data(), static_cast<size_t>(got));
    if (body.size() > kReplyBound) return BodyOutcome::kTooLong;
  }
}

void ShowBodyFailure(BodyOutcome outcome) {
  switch (outcome) {
    case BodyOutcome::kFailed: Show(kSendRequestErrorText); break;
    case BodyOutcome::kTooLong: Show(kNoMemoryText); break;
    // Send comes here with kRead only when the body was empty.
    case BodyOutcome::kRead: Show(kNoDataText, kNoDataLayout); break;
  }
}

}  // namespace

int CLocatorRequest::Login(const CString& path, CString& reply) {
  const platform::HttpBase base = ServiceBase(ServerSite(), ServerRole::kSecondary);
  if (!ConnectInternet(base.port, CString::FromUtf8(base.host), connection_, 0)) return 0;
  if (!IsUsableBase(base)) {
    EndRequest(1, 0);
    Show(kConnectionErrorText);
    return 0;
  }
  // Send refuses to work until connected_ is set and sends to base_, so both are set before the
  // login request goes out.
  base_ = base;
  connected_ = true;
  if (!Send(path, 1)) return 0;
  // A login without a token would share under an empty session.
  if (reply_.IsEmpty()) {
    EndRequest(1, 1);
    Show(kNoDataText, kNoDataLayout);
    return 0;
  }
  reply = reply_;
  return 1;
}

int CLocatorRequest::Send(const CString& path, int readReply) {
  // Each failure below ends the session, so later sends stop here until a new Login succeeds.
  if (!connected_) {
    EndRequest(1, 0);
    Show(kOpenRequestErrorText);
    return 0;
  }
  platform::HttpGet get;
  if (!get.Open(base_, RequestTarget(path), kLocatorAgent) || get.Status() != kHttpOk) {
    EndRequest(1, 1);
    Show(kSendRequestErrorText);
    return 0;
  }
  // Success then rests on the status alone, and reply_ keeps the text of the last reply read.
  if (!readReply) return 1;
  std::string body;
  const BodyOutcome outcome = ReadBody(get, body);
  if (outcome != BodyOutcome::kRead || body.empty()) {
    EndRequest(1, 1);
    ShowBodyFailure(outcome);
    return 0;
  }
  LocatorReply read = ReadLocatorReply(body);
  if (read.serverError) {
    EndRequest(1, 0);
    Show(read.text);
    return 0;
  }
  reply_ = std::move(read.text);
  return 1;
}

// The session flag and the connection are separate: the flag drops only with closeHandles, while
// the connection is released either way, at once or after kOnlineCacheSeconds.
void CLocatorRequest::EndRequest(int closeHandles, int releaseNow) {
  if (closeHandles) connected_ = false;
  ReleaseInternet(connection_, releaseNow ? 0 : kOnlineCacheSeconds);
}
