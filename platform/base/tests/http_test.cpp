// The HTTP client against a scripted server on 127.0.0.1: well-formed and faulty replies,
// reads that fill, the request that goes out, cancelling while waiting.
#include "platform/http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"

namespace {

using platform::HttpError;
using platform::HttpGet;

constexpr char kAgent[] = "Test Agent";
// Kept short because the silent and stalling replies run into these limits on every run.
constexpr int kShortConnectMs = 2000;
constexpr int kShortStallMs = 1000;

// Every test gets its own server. The timeouts are set by a free function and not on one HttpGet,
// so TearDown passes a default value to keep the short ones from outliving the test.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetHttpTimeouts({kShortConnectMs, kShortStallMs}); }
  void TearDown() override { platform::SetHttpTimeouts({}); }

  platform::HttpBase Base() const { return {"http", "127.0.0.1", server_.Port()}; }

  loopback::Server server_;
};

// Reads `size` at a time until the end; the reads' results, then the bytes.
std::pair<std::vector<long>, std::string> ReadAll(HttpGet& get, size_t size) {
  // The final 0 or -1 is stored too, so a caller can tell a clean end from a failure. Bytes are
  // appended only from reads that returned a positive count.
  std::vector<long> results;
  std::string bytes;
  std::vector<char> buffer(size);
  while (true) {
    const long n = get.Read(buffer.data(), size);
    results.push_back(n);
    if (n <= 0) break;
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  return {results, bytes};
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // The i / 251 term breaks the repeat every 256 bytes that i * 7 alone would have: byte 0 is 0,
  // but byte 256 is 1792 + 1, which leaves 1. A block returned twice or out of place therefore
  // changes the result.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Sends the pieces exactly as given and adds no head, which lets a case leave out headers, break
// the chunking or promise more than it sends.
loopback::Reply Raw(std::vector<std::string> pieces, loopback::Reply::Ending ending = loopback::Reply::Ending::kClose) {
  loopback::Reply reply;
  reply.pieces = std::move(pieces);
  reply.ending = ending;
  return reply;
}

// When `opens` is false, `status` is 0 and `reads` is empty, since no body is read after a failed
// Open.
struct ReplyCase {
  const char* name;
  loopback::Reply reply;
  bool opens;
  int status;
  std::vector<long> reads;  // of 4 bytes each, until one returns 0 or -1
  HttpError error;
};

TEST_F(HttpTest, EachReplyTellsItsOutcome) {
  using Ending = loopback::Reply::Ending;
  // Promises ten bytes. The faulty cases send five, so a first read of 4 succeeds and the second,
  // with a single byte to be had, must return -1 and not 1.
  const std::string head10 = "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n";
  const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  loopback::Reply silent;
  silent.silent = true;
  const std::vector<ReplyCase> cases = {
      {"whole", loopback::Ok("0123456789"), true, 200, {4, 4, 2, 0}, HttpError::kNone},
      {"no length, ends at close", Raw({"HTTP/1.0 200 OK\r\n\r\n012345"}), true, 200, {4, 2, 0}, HttpError::kNone},
      {"chunked",
       Raw({chunkedHead + "5\r\n01234\r\n5\r\n56789\r\n0\r\n\r\n"}),
       true,
       200,
       {4, 4, 2, 0},
       HttpError::kNone},
      {"not found", loopback::Ok("gone", 404), true, 404, {4, 0}, HttpError::kNone},
      {"server error", loopback::Ok("", 500), true, 500, {0}, HttpError::kNone},
      {"silent", silent, false, 0, {}, HttpError::kTimeout},
      {"closes without a word", Raw({}), false, 0, {}, HttpError::kSend},
      {"resets without a word", Raw({}, Ending::kReset), false, 0, {}, HttpError::kSend},
      {"garbage instead of a reply", Raw({"hello\r\n\r\n"}), false, 0, {}, HttpError::kSend},
      {"stalls after the headers", Raw({head10 + "01234"}, Ending::kStall), true, 200, {4, -1}, HttpError::kTimeout},
      {"cut short of its length", Raw({head10 + "01234"}), true, 200, {4, -1}, HttpError::kCut},
      {"reset in the body", Raw({head10 + "01234"}, Ending::kReset), true, 200, {4, -1}, HttpError::kCut},
      {"chunked, cut in a chunk", Raw({chunkedHead + "5\r\n01234\r\n5\r\n56"}), true, 200, {4, -1}, HttpError::kCut},
      {"chunked, no last chunk", Raw({chunkedHead + "5\r\n01234\r\n"}), true, 200, {4, -1}, HttpError::kCut},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the same prefix again replaces the reply of the previous case. The HttpGet is new in
    // each round as well: the server handles one connection at a time, so a stalled one has to be
    // gone before the next case can be answered.
    server_.On("/", c.reply);
    HttpGet get;
    ASSERT_EQ(get.Open(Base(), "/x", kAgent), c.opens);
    EXPECT_EQ(get.Status(), c.status);
    std::vector<long> reads;
    if (c.opens) reads = ReadAll(get, 4).first;
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(get.Error(), c.error);
  }
}

TEST_F(HttpTest, ARedirectIsAStatusLikeAnyOther) {
  server_.On("/old", loopback::Ok("moved", 301, {"Location: /new"}));
  server_.On("/new", loopback::Ok("the new place"));
  HttpGet get;
  ASSERT_TRUE(get.Open(Base(), "/old", kAgent));
  EXPECT_EQ(get.Status(), 301);
  // The server sends "Location", so this also checks that header names are found whatever their
  // case.
  EXPECT_EQ(get.Header("location"), "/new");
  EXPECT_EQ(ReadAll(get, 64).second, "moved");
  // A second request would mean that the client had followed the redirect by itself.
  ASSERT_EQ(server_.Requests().size(), 1u);
}

TEST_F(HttpTest, NothingAnsweringIsAConnectError) {
  // The port stays known but no longer listens, so the failure must come back as a connect error
  // and not as a timeout.
  server_.Refuse();
  HttpGet get;
  EXPECT_FALSE(get.Open(Base(), "/x", kAgent));
  EXPECT_EQ(get.Error(), HttpError::kConnect);
}

TEST_F(HttpTest, HttpsIsNeverSpokenInClear) {
  server_.On("/", loopback::Ok("plain"));
  // The loopback server speaks no TLS, so a handshake with it cannot finish. The connect limit
  // here is 1000 ms in place of the fixture's 2000.
  platform::SetHttpTimeouts({kShortStallMs, kShortStallMs});
  HttpGet get;
  EXPECT_FALSE(get.Open({"https", "127.0.0.1", server_.Port()}, "/x", kAgent));
  EXPECT_EQ(get.Error(), HttpError::kConnect);
}

TEST_F(HttpTest, OnlyHttpOverDottedIpv4IsAsked) {
  const int port = server_.Port();
  const std::string self = "127.0.0.1:" + std::to_string(port);
  struct Case {
    platform::HttpBase base;
    std::string target;
  };
  // Several of these hosts are other spellings of this machine, and the server is listening on the
  // port, so a client that let one through could really reach it. Ports 0 and 65536 lie just
  // outside the usable range of 1 to 65535.
  const std::vector<Case> cases = {
      {{"http", "localhost", port}, "/x"},    {{"http", "127.1", port}, "/x"},
      {{"http", "127.0.0.01", port}, "/x"},   {{"http", "", port}, "/x"},
      {{"ftp", "127.0.0.1", port}, "/x"},     {{"http", "127.0.0.1", 0}, "/x"},
      {{"http", "127.0.0.1", 65536}, "/x"},   {Base(), "http://localhost:" + std::to_string(port) + "/x"},
      {Base(), "http://user@" + self + "/x"}, {Base(), "http://" + self + ":x/x"},
      {Base(), "file:///etc/passwd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.scheme + " " + c.base.host + " " + c.target);
    HttpGet get;
    EXPECT_FALSE(get.Open(c.base, c.target, kAgent));
    EXPECT_EQ(get.Error(), HttpError::kBadBase);
  }
  // Each refusal must come before anything is sent; a request that got out would be recorded here.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpTest, TheRequestIsPlainHttp10WithoutProxyOrCookies) {
  server_.On("/", loopback::Ok("x"));
  // A proxy from the environment would take the request to a port where nothing listens.
  const std::string nowhere = "http://127.0.0.1:1";
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    ::setenv(name, nowhere.c_str(), 1);
  }
  const std::string fullUrl = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/full/a.b?c=1";
  // The first target has dot segments and an escape that must go out untouched. The second is a
  // full URL, of which only the path and query may appear in the request line.
  for (const std::string& target : {std::string("/path/./to/../x?A=1&B=%20"), fullUrl}) {
    HttpGet get;
    EXPECT_TRUE(get.Open(Base(), target, kAgent, {"Range: bytes=10-"}));
  }
  // Cleared before the first ASSERT below, which would leave the test at once and let the proxy
  // settings reach later tests.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) ::unsetenv(name);

  const std::vector<loopback::Request> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].line, "GET /path/./to/../x?A=1&B=%20 HTTP/1.0");
  EXPECT_EQ(requests[1].line, "GET /full/a.b?c=1 HTTP/1.0");
  for (const loopback::Request& request : requests) {
    EXPECT_EQ(request.Header("User-Agent"), kAgent);
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("Range"), "bytes=10-");
    // A list of the permitted names, so an added header such as Cookie or Connection fails without
    // being looked for.
    for (const auto& [name, value] : request.headers) {
      EXPECT_TRUE(name == "Host" || name == "User-Agent" || name == "Accept" || name == "Range") << name;
    }
  }
}

// Where the server's writes end must never show in what the reads return.
TEST_F(HttpTest, ReadsFillWhereverTheReplyIsCut) {
  // The fixed seed gives the same cuts on every run, so a failure can be repeated.
  std::mt19937 random(20261213);
  for (size_t bodySize : {size_t{0}, size_t{1}, size_t{1000}, size_t{700 * 1024}}) {
    const std::string body = Pattern(bodySize);
    for (size_t readSize : {size_t{1}, size_t{7}, size_t{512}, size_t{4096}, size_t{300 * 1024}}) {
      if (bodySize > 100000 && readSize < 512) continue;  // a slow walk through a big body shows nothing new
      // Both ends are included and cuts may coincide, so some pieces carry no body bytes at all.
      std::uniform_int_distribution<size_t> at(0, bodySize);
      std::vector<size_t> cuts(5);
      for (size_t& cut : cuts) cut = at(random);
      SCOPED_TRACE("body " + std::to_string(bodySize) + ", reads of " + std::to_string(readSize));
      server_.On("/", loopback::OkInPieces(body, cuts));
      HttpGet get;
      ASSERT_TRUE(get.Open(Base(), "/", kAgent));
      EXPECT_EQ(get.ContentLength(), static_cast<int64_t>(bodySize));
      const auto [reads, bytes] = ReadAll(get, readSize);
      // Compared inside EXPECT_TRUE so that a failure does not print up to 700 KiB of body.
      EXPECT_TRUE(bytes == body);
      // Every read before the final 0 must be full, or hold all that is left. A body of 1000 read
      // by 512 gives 512, then min(488, 512) = 488, then 0.
      for (size_t i = 0; i + 1 < reads.size(); ++i) {
        const size_t left = bodySize - i * readSize;
        ASSERT_EQ(reads[i], static_cast<long>(std::min(left, readSize))) << "read " << i;
      }
      EXPECT_EQ(reads.back(), 0);
    }
  }
}

TEST_F(HttpTest, TheWaitingHookRunsAndMayCancel) {
  // The cut at 4 makes two pieces, the head with "0123" and then "456789". The second waits for a
  // Release.
  loopback::Reply held = loopback::OkInPieces("0123456789", {4});
  held.holdBefore = 1;
  server_.On("/held", held);
  loopback::Reply silent;
  silent.silent = true;
  server_.On("/silent", silent);
  // A stall limit of a minute keeps the timeout out of the way, so only the hook can end these
  // waits early.
  platform::SetHttpTimeouts({kShortConnectMs, 60000});

  // A held body goes on once the hook lets it.
  {
    HttpGet get;
    int calls = 0;
    get.SetWaitingHook([&] {
      // Released on exactly one call: the pipe keeps every release, and a spare one would let the
      // next /held reply through unheld.
      if (++calls == 2) server_.Release();
    });
    ASSERT_TRUE(get.Open(Base(), "/held", kAgent));
    char buffer[10];
    EXPECT_EQ(get.Read(buffer, sizeof buffer), 10);
    EXPECT_GE(calls, 2);
  }
  // Cancelled while waiting for headers, and in the middle of the body.
  for (const char* target : {"/silent", "/held"}) {
    SCOPED_TRACE(target);
    HttpGet get;
    int calls = 0;
    get.SetWaitingHook([&] {
      // The count must still be 3 at the end, which shows that the hook is not called again after
      // it cancels.
      if (++calls == 3) get.Cancel();
    });
    char buffer[10];
    const bool opened = get.Open(Base(), target, kAgent);
    // The head of /held arrives before the hold, so Open succeeds and the cancel falls in Read.
    // With /silent no header ever comes, so Open itself fails.
    EXPECT_EQ(opened, std::string(target) == "/held");
    if (opened) {
      EXPECT_EQ(get.Read(buffer, sizeof buffer), -1);
    }
    EXPECT_EQ(get.Error(), HttpError::kCancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(get.Read(buffer, 1), -1);
  }
  // The server thread is still waiting to send the rest of the cancelled /held reply, and that
  // wait does not watch the client; this lets it go on.
  server_.Release();
}

// A client that sends its request and then neither reads nor goes away.
int SendRequestAndWait(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    // ADD_FAILURE and not an ASSERT, because the ASSERT macros return without a value and this
    // function returns the descriptor, which the caller must close.
    ADD_FAILURE() << "no connection to the loopback server";
  }
  return fd;
}

// What is tested is that the server's destructor returns. If one of these waits did not notice the
// stop, the join would hang and the test would never finish.
TEST(LoopbackServerTest, StopsWhileAConnectionWaitsOnIt) {
  using Ending = loopback::Reply::Ending;
  loopback::Reply held = loopback::Ok("body");
  // Holds the first piece, so not even the status line goes out.
  held.holdBefore = 0;
  loopback::Reply silent;
  silent.silent = true;
  const std::vector<std::pair<const char*, loopback::Reply>> cases = {
      {"held", held},
      {"silent", silent},
      {"stalled", Raw({"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n0"}, Ending::kStall)},
      {"more than the client reads", loopback::Ok(std::string(16 << 20, 'x'))},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    // Declared outside the inner block so that the client is still connected while the server is
    // destroyed.
    int fd = -1;
    {
      loopback::Server server;
      server.On("/", reply);
      // A request is recorded just before its reply starts, so once the loop below sees it the
      // thread is in the reply or about to enter it.
      fd = SendRequestAndWait(server.Port());
      while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  }
}

}  // namespace
