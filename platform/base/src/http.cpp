/*
 * Fetches one URL per object through libcurl, from dotted IPv4 hosts only. Open builds the URL,
 * configures curl and runs the transfer until the reply headers are complete; each Read runs it
 * further until enough of the body is buffered. All of this happens on the calling thread in
 * Drive, where curl's callbacks fill the shared state, the waiting hook gets its turn, and
 * cancelling and stalls are noticed. The first error is kept and ends the use of the object.
 */
#include "platform/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The transfer runs ahead of the reader by at most this much (or by the read asked for,
// when that is larger) and then pauses, so that a slow reader holds the server back
// instead of filling memory.
constexpr size_t kReadAhead = 256 * 1024;
constexpr int kMaxPort = 65535;
constexpr int kHttpDefaultPort = 80;
constexpr int kHttpsDefaultPort = 443;
constexpr int kFirstFinalStatus = 200;  // 1xx replies are followed by the real one
constexpr long kVerifyHostName = 2;

// Guards the time-outs shared by all requests. A request copies them when it opens, so a later
// change does not affect it.
std::mutex g_timeoutsMutex;
HttpTimeouts g_timeouts;

void InitCurlOnce() {
  // curl's global set-up must come before any handle is made and must not run twice at once, even
  // when several threads create their first object together.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsDottedIpv4(const std::string& host) {
  in_addr address{};
  // Names and short forms such as "10.1" are refused, so no name lookup is needed for an accepted
  // host.
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool IsKnownScheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// "a.b.c.d[:port]" with the port defaulting to `defaultPort`; false for anything else.
bool ParseAuthority(std::string_view authority, int defaultPort, std::string& host, int& port) {
  if (authority.find('@') != std::string_view::npos) return false;
  const size_t colon = authority.find(':');
  host = std::string(authority.substr(0, colon));
  port = defaultPort;
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    // Five digits keep the sum small: the most it can reach is 99999, which the range check at the
    // end refuses.
    if (digits.empty() || digits.size() > 5) return false;
    port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + (c - '0');
    }
  }
  return IsDottedIpv4(host) && port > 0 && port <= kMaxPort;
}

// The URL curl gets: the base and the target's path and query, or the target itself when it
// is a full URL; nothing when either names a host that is not dotted IPv4.
std::optional<std::string> MakeUrl(const HttpBase& base, std::string_view target) {
  std::string scheme = base.scheme, host = base.host, path(target);
  int port = base.port;
  const size_t separator = target.find("://");
  if (separator != std::string_view::npos) {
    scheme = std::string(target.substr(0, separator));
    const std::string_view rest = target.substr(separator + 3);
    // The address ends at a path, a query or a fragment, whichever comes first, or at the end of
    // the text.
    const size_t pathStart = std::min(rest.find_first_of("/?#"), rest.size());
    const int defaultPort = scheme == "https" ? kHttpsDefaultPort : kHttpDefaultPort;
    if (!ParseAuthority(rest.substr(0, pathStart), defaultPort, host, port)) return std::nullopt;
    path = std::string(rest.substr(pathStart));
  } else if (!IsDottedIpv4(host) || port <= 0 || port > kMaxPort) {
    return std::nullopt;
  }
  // The comparison is exact, so a scheme in capitals is refused.
  if (!IsKnownScheme(scheme)) return std::nullopt;
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  return scheme + "://" + host + ":" + std::to_string(port) + path;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

void SetHttpTimeouts(const HttpTimeouts& timeouts) {
  std::lock_guard lock(g_timeoutsMutex);
  g_timeouts = timeouts;
}

HttpTimeouts GetHttpTimeouts() {
  std::lock_guard lock(g_timeoutsMutex);
  return g_timeouts;
}

// The state of one request. curl holds its address for the callbacks, so it must not move while
// the handles live; the owning pointer sees to that.
struct HttpGet::Impl {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* requestHeaders = nullptr;
  std::function<void()> hook;
  HttpTimeouts timeouts;

  int status = 0;
  std::vector<std::pair<std::string, std::string>> replyHeaders;
  // Starts the watch for stalls, and separates failures to connect from failures to send.
  bool connected = false;
  bool headersDone = false;
  bool finished = false;
  CURLcode result = CURLE_OK;

  // Received bytes not yet read: buffer[head..].
  std::vector<char> buffer;
  size_t head = 0;
  size_t readAhead = kReadAhead;
  bool paused = false;

  Clock::time_point lastProgress;
  Clock::time_point lastHook;
  bool cancelled = false;
  HttpError error = HttpError::kNone;

  ~Impl() { Close(); }

  size_t Available() const { return buffer.size() - head; }

  // The easy handle leaves the multi handle before either is freed. The header list goes after
  // them, as curl uses it without copying it. The cleared pointers let this run again without
  // harm.
  void Close() {
    if (easy && multi) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (requestHeaders) curl_slist_free_all(requestHeaders);
    easy = nullptr;
    multi = nullptr;
    requestHeaders = nullptr;
  }

  bool Fail(HttpError why) {
    // The first error wins, so follow-up failures do not hide the cause. The false result lets
    // callers report and return in one step.
    if (error == HttpError::kNone) error = why;
    return false;
  }

  static size_t OnBody(char* data, size_t, size_t size, void* self) {
    Impl& s = *static_cast<Impl*>(self);
    // After a pause curl delivers the same piece again, so nothing is lost. As the test comes
    // before the append, the buffer can pass the limit by one piece.
    if (s.Available() >= s.readAhead) {
      s.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // Bytes already read are dropped only once they fill half the buffer, so small reads do not
    // move the rest each time.
    if (s.head > 0 && s.head >= s.buffer.size() / 2) {
      s.buffer.erase(s.buffer.begin(), s.buffer.begin() + static_cast<long>(s.head));
      s.head = 0;
    }
    s.buffer.insert(s.buffer.end(), data, data + size);
    s.lastProgress = Clock::now();
    // Any other count would make curl end the transfer with an error.
    return size;
  }

  static size_t OnHeader(char* data, size_t, size_t size, void* self) {
    Impl& s = *static_cast<Impl*>(self);
    s.lastProgress = Clock::now();
    const std::string_view line(data, size);
    // Each status line starts a new block, so headers of an interim reply are forgotten when the
    // real reply comes.
    if (line.starts_with("HTTP/")) {
      s.replyHeaders.clear();
      const size_t space = line.find(' ');
      // Takes the three characters after the first space: "HTTP/1.0 404 Not Found" gives 404.
      s.status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (Trimmed(line).empty()) {
      // The empty line ends a block, but after a status such as 100 the wait goes on.
      s.headersDone = s.status >= kFirstFinalStatus;
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      // Split at the first colon only, so a value may contain more of them.
      s.replyHeaders.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
    return size;
  }

  // Called once the connection (with its TLS handshake) stands, before the request goes.
  static int OnConnected(void* self, char*, char*, int, int) {
    Impl& s = *static_cast<Impl*>(self);
    s.connected = true;
    s.lastProgress = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  bool Configure(const std::string& url, std::string_view agent, const std::vector<std::string>& extraHeaders) {
    // Both handles are stored at once, so the destructor frees whichever was made if this fails.
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (!easy || !multi) return false;
    requestHeaders = curl_slist_append(requestHeaders, "Accept: */*");
    for (const std::string& line : extraHeaders) requestHeaders = curl_slist_append(requestHeaders, line.c_str());
    const std::string agentText(agent);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from folding "/../" and "/./" in the path, so the server sees it as given.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // curl copies string options, so the local text and the URL may go away afterwards. The header
    // list below is not copied and stays until Close.
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agentText.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, requestHeaders);
    // An empty proxy also overrides http_proxy and its kin from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    // A redirect reaches the caller as its 3xx status. Following it here would bypass the host
    // check made on the URL.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The certificate must name the host in the URL, which here is an IP address.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, kVerifyHostName);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Impl::OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    return curl_multi_add_handle(multi, easy) == CURLM_OK;
  }

  void CollectResult() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      finished = true;
      result = message->data.result;
    }
  }

  void RunHookWhenDue() {
    const auto now = Clock::now();
    // Activity on the socket can wake the loop far more often than once a tick, and this holds the
    // hook to that pace.
    if (now - lastHook < std::chrono::milliseconds(kWaitTickMs)) return;
    lastHook = now;
    if (hook) hook();
  }

  // Only an established connection can stall; connecting has its own time-out in curl.
  // Time spent outside our calls is not the server's: the wait starts no earlier than the call.
  bool Stalled(Clock::time_point callStart) const {
    if (!connected) return false;
    return Clock::now() - std::max(lastProgress, callStart) > std::chrono::milliseconds(timeouts.stallMs);
  }

  int MsToNextTick() const {
    const auto due = lastHook + std::chrono::milliseconds(kWaitTickMs);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    // At least 1 ms, so that the loop sleeps instead of spinning when the hook is due, and at most
    // one tick.
    return static_cast<int>(std::clamp<long>(left, 1, kWaitTickMs));
  }

  // Runs the transfer until `ready` holds or the transfer ends; false (the error set) when
  // cancelled or stalled.
  template <typename Ready>
  bool Drive(Ready ready) {
    const auto callStart = Clock::now();
    while (!ready() && !finished) {
      if (paused && Available() < readAhead) {
        // Cleared before resuming, as curl may deliver held data from inside the call and OnBody
        // may then pause again.
        paused = false;
        curl_easy_pause(easy, CURLPAUSE_CONT);
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      CollectResult();
      // Tested again before the hook and the sleep, so a request just satisfied returns without
      // waiting.
      if (ready() || finished) break;
      RunHookWhenDue();
      // The hook may have cancelled, so this is tested straight after it.
      if (cancelled) return Fail(HttpError::kCancelled);
      if (Stalled(callStart)) return Fail(HttpError::kTimeout);
      int events = 0;
      // Sleeps until the transfer has something to do or the next tick is due.
      curl_multi_poll(multi, nullptr, 0, MsToNextTick(), &events);
    }
    return !cancelled || Fail(HttpError::kCancelled);
  }

  HttpError ErrorBeforeHeaders() const {
    // Once the connection stood, a missing reply is blamed on the exchange and not on connecting.
    if (connected) return HttpError::kSend;
    return result == CURLE_URL_MALFORMAT ? HttpError::kBadBase : HttpError::kConnect;
  }

  HttpError ErrorAfterHeaders() const {
    // A transfer that ends badly inside the body counts as cut off, unless curl itself reports a
    // time-out.
    return result == CURLE_OPERATION_TIMEDOUT ? HttpError::kTimeout : HttpError::kCut;
  }
};

HttpGet::HttpGet() : impl_(std::make_unique<Impl>()) { InitCurlOnce(); }

HttpGet::~HttpGet() = default;

void HttpGet::SetWaitingHook(std::function<void()> hook) { impl_->hook = std::move(hook); }

bool HttpGet::Open(const HttpBase& base, std::string_view target, std::string_view agent,
                   const std::vector<std::string>& extraHeaders) {
  Impl& s = *impl_;
  // A cancelled or failed object cannot be opened again, and an earlier error stays the one
  // reported.
  if (s.cancelled || s.error != HttpError::kNone) return s.Fail(HttpError::kCancelled);
  if (s.easy) return s.Fail(HttpError::kSend);  // one request per object
  const std::optional<std::string> url = MakeUrl(base, target);
  if (!url) return s.Fail(HttpError::kBadBase);
  s.timeouts = GetHttpTimeouts();
  // Both clocks start here, so the first hook call comes a full tick later.
  s.lastHook = s.lastProgress = Clock::now();
  if (!s.Configure(*url, agent, extraHeaders)) return s.Fail(HttpError::kSend);
  if (!s.Drive([&s] { return s.headersDone; })) return false;
  // Drive also succeeds when the transfer ends early, so a reply without complete headers is
  // caught here.
  if (!s.headersDone) return s.Fail(s.ErrorBeforeHeaders());
  return true;
}

int HttpGet::Status() const { return impl_->headersDone ? impl_->status : 0; }

std::optional<int64_t> HttpGet::ContentLength() const {
  if (!impl_->easy || !impl_->headersDone) return std::nullopt;
  curl_off_t length = -1;
  // curl gives -1 when the reply named no length.
  if (curl_easy_getinfo(impl_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<int64_t>(length);
}

std::string HttpGet::Header(std::string_view name) const {
  for (const auto& [key, value] : impl_->replyHeaders) {
    // Sizes are compared first, which keeps the comparison inside both texts. The first of several
    // equal headers wins, and an absent one gives an empty text.
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return {};
}

long HttpGet::Read(char* buffer, size_t size) {
  Impl& s = *impl_;
  if (s.error != HttpError::kNone) return -1;
  if (!s.headersDone) return s.Fail(HttpError::kSend), -1;
  // Without this a read above 256 KB could never be met, as the transfer would pause before enough
  // had arrived.
  s.readAhead = std::max(kReadAhead, size);
  if (!s.Drive([&s, size] { return s.Available() >= size; })) return -1;
  // A broken transfer fails even if some bytes are buffered. After a proper end they are returned
  // as a short count: a request for 1000 with 300 left gives 300, and the next one gives 0.
  if (s.Available() < size && s.result != CURLE_OK) return s.Fail(s.ErrorAfterHeaders()), -1;
  const size_t count = std::min(size, s.Available());
  if (count > 0) std::memcpy(buffer, s.buffer.data() + s.head, count);
  s.head += count;
  return static_cast<long>(count);
}

void HttpGet::Cancel() {
  // Called from the waiting hook, this ends the running Open or Read as soon as the hook returns.
  // Called between reads, it makes the next Read return -1 at once.
  impl_->cancelled = true;
  impl_->Fail(HttpError::kCancelled);
}

HttpError HttpGet::Error() const { return impl_->error; }

}  // namespace platform
