// A scripted HTTP server on an ephemeral port of 127.0.0.1 for tests: it answers each
// request from a table of replies written byte for byte, so that it can also send what a
// well-behaved server never would (a wrong length, a cut body, nothing at all), and records
// every request line and header.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace loopback {

struct Request {
  std::string line;  // "GET /path?q HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string Target() const;                         // "/path?q"
  std::string Header(const std::string& name) const;  // compared without case; "" if absent
};

struct Reply {
  enum class Ending {
    kClose,  // close the connection after the last piece
    kStall,  // keep it open and send nothing more until the server stops
    kReset,  // reset it (RST) after the last piece
  };
  // Bytes written as they stand, one write (and flush) each; the status line and headers are
  // the first piece's business.
  std::vector<std::string> pieces;
  // The index of the piece before which the server waits for Release(); -1: no hold.
  int holdBefore = -1;
  Ending ending = Ending::kClose;
  bool silent = false;  // accept the connection, read the request, never answer
};

// A well-formed reply: status line, Content-Length and the body in one piece.
Reply Ok(const std::string& body, int status = 200, const std::vector<std::string>& headers = {});
// The same with the body in pieces cut at the given offsets (each a write of its own).
Reply OkInPieces(const std::string& body, const std::vector<size_t>& cuts);

class Server {
 public:
  Server();  // listens at once
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int Port() const;
  // Replies to requests whose target starts with `prefix` (the longest prefix wins); a
  // request nothing matches gets a 404.
  void On(const std::string& prefix, Reply reply);
  void On(const std::string& prefix, std::function<Reply(const Request&)> reply);
  // Refuse: stop listening, so that connects fail at once.
  void Refuse();
  // Lets a held reply go on.
  void Release();
  std::vector<Request> Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 whose listener takes no more connections: its queue of one is filled
// and never accepted, so the next connect's handshake is never answered.
class UnansweredPort {
 public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int filler_ = -1;
  int port_ = 0;
};

}  // namespace loopback
