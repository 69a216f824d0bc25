// HTTP GET over libcurl's easy handle, read the way the program's download loops want it.
//
// One request per object: Open sends "GET <target> HTTP/1.0" to a base (scheme, dotted IPv4
// host, port) with the given agent name and "Accept: */*", waits for the headers and tells
// the status and the announced length. No proxy (not even from the environment), no
// cookies, no cache, no redirects: a 301 is a status like any other. "https" verifies the
// certificate and the host name, always.
//
// Read fills: it returns the bytes asked for unless the reply ended (fewer, then 0) or
// failed (-1: the connection was lost, the body stopped short of its Content-Length or of
// its chunked framing, or a time-out). Where one chunk ends is so a position in the reply,
// never an accident of the network.
//
// While a call waits for the network it runs the waiting hook every kWaitTickMs or so (a
// dialog dispatches its messages there); Cancel, from the hook, makes the current and every
// later call fail with HttpError::kCancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a service lives. Only dotted IPv4 hosts are used; nothing is looked up.
struct HttpBase {
  std::string scheme = "http";
  std::string host = "127.0.0.1";
  int port = 80;
};

enum class HttpError {
  kNone,
  kConnect,  // nothing answered at the address, or the connect time-out passed
  kSend,     // the request could not be sent, or no headers came back
  kTimeout,  // the reply stalled longer than the stall time-out
  kCut,      // the body ended short of its announced length or framing
  kCancelled,
  kBadBase,  // the base is not "http"/"https" over a dotted IPv4 host
};

struct HttpTimeouts {
  int connectMs = 15000;
  int stallMs = 30000;
};
// The time-outs of every request opened after the call (tests shorten them).
void SetHttpTimeouts(const HttpTimeouts& timeouts);
HttpTimeouts GetHttpTimeouts();

class HttpGet {
 public:
  static constexpr int kWaitTickMs = 50;

  HttpGet();
  ~HttpGet();
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  // Runs while a call waits for the network; may call Cancel.
  void SetWaitingHook(std::function<void()> hook);

  // Sends the request ("target" is the path with its query, or a full "http://..." URL whose
  // host must be dotted IPv4) plus any extra header lines ("Range: bytes=10-"). True once the
  // headers arrived, whatever the status.
  bool Open(const HttpBase& base, std::string_view target, std::string_view agent,
            const std::vector<std::string>& extraHeaders = {});

  int Status() const;
  // The Content-Length of the reply, when it announced one.
  std::optional<int64_t> ContentLength() const;
  // A header of the reply ("ETag", "Content-Range"), compared without case; empty if absent.
  std::string Header(std::string_view name) const;

  // Fills `buffer` with `size` bytes; see above. -1 with Error() telling why.
  long Read(char* buffer, size_t size);

  void Cancel();
  HttpError Error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
