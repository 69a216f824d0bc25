/*
 * Answers HTTP requests on a loopback port with replies that a test scripts beforehand. One thread
 * takes one connection at a time: it receives and records the request's head, picks the reply with
 * the longest matching prefix, sends its pieces and ends the connection as the reply asks. Tests
 * share a reply table and a request list with that thread under one mutex, and signal it through
 * two pipes, one to stop it and one to let held pieces go. Its waits also watch the stop pipe, so
 * an idle client cannot block destruction. A separate class occupies a port where connects get no
 * answer.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace loopback {
namespace {

// Checked before each receive, so a head can pass this by up to one chunk before it is given up.
constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr size_t kReceiveChunk = 4096;
constexpr int kBacklog = 16;
constexpr char kHeaderEnd[] = "\r\n\r\n";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string HeadOf(int status, size_t length, const std::vector<std::string>& headers) {
  std::string head = "HTTP/1.0 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
  head += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n";
  // Extra header lines come without their line ending, which is added here.
  for (const std::string& line : headers) head += line + "\r\n";
  return head + "\r\n";
}

Request Parse(const std::string& text) {
  Request request;
  size_t lineEnd = text.find("\r\n");
  request.line = text.substr(0, lineEnd);
  // Stops at the blank line, so bytes received after the head are ignored. A line without a colon
  // is skipped.
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = text.find("\r\n", start);
    const std::string line = text.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
  }
  return request;
}

}  // namespace

std::string Request::Target() const {
  const size_t first = line.find(' ');
  if (first == std::string::npos) return {};
  const size_t second = line.find(' ', first + 1);
  // In "GET /x HTTP/1.0" the spaces are at 3 and 6, which leaves 6 - 3 - 1 = 2 characters, "/x".
  return line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// The first match wins. A missing header and an empty one both give an empty string.
std::string Request::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

Reply Ok(const std::string& body, int status, const std::vector<std::string>& headers) {
  Reply reply;
  reply.pieces.push_back(HeadOf(status, body.size(), headers) + body);
  return reply;
}

Reply OkInPieces(const std::string& body, const std::vector<size_t>& cuts) {
  std::vector<size_t> points;
  // Cuts past the end move to the end and duplicates stay, so n cuts always make n + 1 pieces,
  // some perhaps empty. A hold index can rely on that count.
  for (size_t cut : cuts) points.push_back(std::min(cut, body.size()));
  std::sort(points.begin(), points.end());
  Reply reply;
  std::string piece = HeadOf(200, body.size(), {});
  size_t from = 0;
  for (size_t point : points) {
    piece += body.substr(from, point - from);
    reply.pieces.push_back(std::move(piece));
    piece.clear();
    from = point;
  }
  reply.pieces.push_back(piece + body.substr(from));
  return reply;
}

struct Server::Impl {
  int listener = -1;
  int port = 0;
  // Written once to stop the server: every wait of the thread also watches it.
  int stopPipe[2] = {-1, -1};
  // One byte per Release.
  int releasePipe[2] = {-1, -1};
  std::thread thread;

  // Guards `table` and `requests`, which test threads and the server thread both use.
  mutable std::mutex mutex;
  // A fixed reply is kept once and sent from where it lies: replies of many megabytes are
  // never copied per request.
  struct Entry {
    std::string prefix;
    std::shared_ptr<const Reply> fixed;
    std::function<Reply(const Request&)> make;
  };
  std::vector<Entry> table;

  // A prefix given again takes its new reply.
  void Add(Entry entry) {
    std::lock_guard lock(mutex);
    std::erase_if(table, [&entry](const Entry& old) { return old.prefix == entry.prefix; });
    table.push_back(std::move(entry));
  }
  std::vector<Request> requests;

  // Waits until `fd` is ready for `events`; false when the server stops first.
  bool WaitFor(int fd, short events) const {
    // The stop byte is never read, so once written it ends every later wait too.
    pollfd fds[2] = {{fd, events, 0}, {stopPipe[0], POLLIN, 0}};
    while (true) {
      const int n = ::poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || fds[1].revents != 0) return false;
      // Errors and hang-ups count as ready; the call that follows then reports them.
      if (fds[0].revents != 0) return true;
    }
  }

  bool SendAll(int fd, const std::string& bytes) const {
    size_t sent = 0;
    while (sent < bytes.size()) {
      if (!WaitFor(fd, POLLOUT)) return false;
      // A client that has gone must give an error here, not a SIGPIPE that would end the test
      // process. A short send only advances `sent`.
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // The request's head, or nothing when the client went or the server stops.
  std::optional<std::string> ReceiveHead(int fd) const {
    std::string text;
    char chunk[kReceiveChunk];
    // Searches all the text so far, because the blank line may be split between two receives.
    while (text.find(kHeaderEnd) == std::string::npos) {
      if (text.size() > kMaxRequestBytes || !WaitFor(fd, POLLIN)) return std::nullopt;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return std::nullopt;
      text.append(chunk, static_cast<size_t>(n));
    }
    return text;
  }

  std::shared_ptr<const Reply> ReplyTo(const Request& request) const {
    const std::string target = request.Target();
    Entry best;
    {
      std::lock_guard lock(mutex);
      for (const Entry& entry : table) {
        if (target.starts_with(entry.prefix) && (best.prefix.empty() || entry.prefix.size() >= best.prefix.size())) {
          // Copies a pointer and not the reply, so the reply stays alive outside the lock even if
          // On replaces the entry meanwhile.
          best = entry;
        }
      }
    }
    if (best.fixed) return best.fixed;
    // `make` runs with the mutex free, so it may itself call On or Requests without a deadlock.
    return std::make_shared<const Reply>(best.make ? best.make(request) : Ok("Not found", 404));
  }

  // Keeps a connection open, sending nothing, until the client closes it or the server stops.
  void Linger(int fd) const {
    char chunk[kReceiveChunk];
    while (WaitFor(fd, POLLIN)) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }

  bool AwaitRelease() const {
    if (!WaitFor(releasePipe[0], POLLIN)) return false;
    char byte;
    // Takes one byte, so each Release frees one hold. A Release made before the wait stays in the
    // pipe and counts.
    return ::read(releasePipe[0], &byte, 1) == 1;
  }

  void Answer(int fd, const Reply& reply) const {
    if (reply.silent) return Linger(fd);
    for (size_t i = 0; i < reply.pieces.size(); ++i) {
      if (static_cast<int>(i) == reply.holdBefore && !AwaitRelease()) return;
      if (!SendAll(fd, reply.pieces[i])) return;
    }
    switch (reply.ending) {
      // Ends only the sending side: the client reads what was sent, then the end of the stream.
      case Reply::Ending::kClose: ::shutdown(fd, SHUT_WR); break;
      case Reply::Ending::kStall: Linger(fd); break;
      case Reply::Ending::kReset: {
        // Lingering for zero seconds makes the close in Run drop the connection with a reset.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
      }
    }
  }

  void Serve(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const std::optional<std::string> head = ReceiveHead(fd);
    if (!head) return;
    const Request request = Parse(*head);
    {
      std::lock_guard lock(mutex);
      // Recorded before answering, so a test can see a request whose reply is held or silent.
      requests.push_back(request);
    }
    Answer(fd, *ReplyTo(request));
  }

  void Run() {
    while (WaitFor(listener, POLLIN)) {
      // Non-blocking, because a client may leave between the poll and the accept, and a blocking
      // call would then miss the stop.
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
        return;  // refused: the listener was shut down
      }
      Serve(fd);
      ::close(fd);
    }
  }
};

Server::Server() : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  if (::pipe2(s.stopPipe, O_CLOEXEC) != 0 || ::pipe2(s.releasePipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("loopback server: no pipe");
  }
  s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one, which getsockname then reports.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s.listener, kBacklog) != 0 ||
      ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
  }
  s.port = ntohs(address.sin_port);
  // Started last, when every field the thread uses is set. It refers to the Impl on the heap,
  // whose address does not change.
  s.thread = std::thread([&s] { s.Run(); });
}

Server::~Server() {
  Impl& s = *impl_;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(s.stopPipe[1], &byte, 1);
  // Joined before the descriptors close; otherwise the thread could poll a number already closed
  // or given to another file.
  s.thread.join();
  for (int fd : {s.listener, s.stopPipe[0], s.stopPipe[1], s.releasePipe[0], s.releasePipe[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

int Server::Port() const { return impl_->port; }

void Server::On(const std::string& prefix, Reply reply) {
  impl_->Add({prefix, std::make_shared<const Reply>(std::move(reply)), {}});
}

// The function is called on the server's thread, once for each request it answers.
void Server::On(const std::string& prefix, std::function<Reply(const Request&)> reply) {
  impl_->Add({prefix, nullptr, std::move(reply)});
}

void Server::Refuse() {
  // A listening socket that is shut down leaves the port at once, so connects are refused
  // while the thread still owns the descriptor.
  ::shutdown(impl_->listener, SHUT_RDWR);
}

void Server::Release() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(impl_->releasePipe[1], &byte, 1);
}

std::vector<Request> Server::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace loopback

namespace loopback {

UnansweredPort::UnansweredPort() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 0);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // This connection is never accepted and takes the only place in a queue of length 0, so on Linux
  // later connects wait without an answer and are not refused.
  filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

UnansweredPort::~UnansweredPort() {
  ::close(filler_);
  ::close(listener_);
}

}  // namespace loopback
