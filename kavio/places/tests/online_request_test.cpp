// The online request objects against a scripted server on 127.0.0.1: what they send, what a
// reply leaves in its file, the messages, the data connection and the spacing of requests.
#include "places/online_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_server_site.h"
#include "frame/tests/fake_message_box.h"
#include "loopback_server.h"
#include "online_replies.h"
#include "places/locator_request.h"
#include "places/online_servers.h"
#include "places/online_texts.h"
#include "places/query_text.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "temp_root.h"
#include "ui/afxwin.h"

namespace {

using namespace std::string_literals;

constexpr LPCTSTR kReplyFile = u"\\My Documents\\mReply.lst";
// These 48 bytes are above the 25 byte minimum for a stored reply, so CheckReplyFile accepts the
// file as it stands.
const std::string kOldFile = "the last good reply, kept until a new one passes";
const std::string kMarker = "$BRISEL\r\n";
constexpr int kShortMs = 300;

using replies::Scrambled;

// A text reply of one line whose stored form has `storedBytes` bytes (the line and its 0x55).
std::string OneLineReply(size_t storedBytes) { return kMarker + std::string(storedBytes - 1, 'L') + "\r\n"; }
// The CR LF pair of the reply becomes the single byte 0x55 and the marker is not stored. With
// storedBytes 25 that is 24 scrambled letters plus 0x55. Both helpers need storedBytes of at least
// 1, since the size_t subtraction would wrap at 0.
std::string OneLineStored(size_t storedBytes) { return Scrambled(std::string(storedBytes - 1, 'L')) + "\x55"; }

// A port where nothing listens.
int RefusedPort() {
  // The port is read before Refuse, and only the number outlives the local server.
  loopback::Server server;
  const int port = server.Port();
  server.Refuse();
  return port;
}

// Taking the calls also empties the log, so each use sees only what was recorded since the
// previous one. Call it once per step and keep the result if it is needed twice.
std::vector<std::string> DataConnectionCalls() {
  std::vector<std::string> calls;
  for (const platform::DataConnectionCall& call : platform::TakeDataConnectionCalls()) calls.push_back(call.what);
  return calls;
}

// Holds the process-wide settings that the requests read (clock, timeouts, connection script,
// shown messages, server site) in a known state around each test, with a good reply already on
// disk and the primary host of family 0 pointing at server_.
class OnlineRequestTest : public ::testing::Test {
 protected:
  OnlineRequestTest() {
    clock_.SetUiThread(std::this_thread::get_id());
    platform::SetClock(&clock_);
    platform::SetHttpTimeouts({kShortMs, kShortMs});
    platform::SetDataConnectionScript({});
    // Drops calls left in the log by an earlier test, which would break the exact call lists
    // compared below.
    platform::TakeDataConnectionCalls();
    ShownMessages().clear();
    root_.Put("My Documents/mReply.lst", kOldFile);
    PointAt(u"OnlinePrimary0", server_.Port());
  }
  ~OnlineRequestTest() override {
    app_.ResetFramework();
    platform::SetHttpTimeouts({});
    platform::SetDataConnectionScript({});
    // The platform holds a pointer to clock_, so it must let go here, before the members are
    // destroyed.
    platform::SetClock(nullptr);
    // FamilyOneHasItsOwnHosts sets this to 1, and later tests expect family 0 again.
    FakeServerSite() = 0;
  }

  void PointAt(LPCTSTR name, int port, const std::string& scheme = "") {
    const std::string base = scheme + "127.0.0.1:" + std::to_string(port);
    app_.WriteProfileString(u"Settings", name, CString::FromUtf8(base));
  }
  std::string StoredFile() const { return ReadFile(root_.path() / "My Documents/mReply.lst"); }
  // inArea picks the host, 0 for the primary and 1 for the secondary. The result is 1 when the
  // reply passed and replaced the file, 0 otherwise.
  int TextRequest(int inArea = 0) { return request_.Request(kReplyText, inArea, u"/list.asp?x=1", kReplyFile, 0); }

  // Declared first, so the directory exists before the other members and is removed after them.
  TempDataRoot root_;
  CWinApp app_{u"Kavio"};
  // Time stands still unless a test advances it or the code under test waits on it, so long waits
  // cost no real time.
  platform::ManualClock clock_;
  loopback::Server server_;
  COnlineRequest request_;
};

TEST_F(OnlineRequestTest, RepliesThatPassReplaceTheFile) {
  struct Case {
    const char* what;
    int mode;
    int modeByte;
    std::string body;
    std::string stored;
  };
  // The first case sits on the lower limit: 24 letters and 0x55 make 25 bytes. Binary bodies need
  // no marker. Mode byte 3 is written in front of the body, giving 31 bytes for 30, while
  // kModeByteScramble adds no byte and changes the content, 'A' (0x41) being stored as 0x3E.
  const Case cases[] = {
      {"25 bytes stored", kReplyText, 0, OneLineReply(25), OneLineStored(25)},
      {"binary with its mode byte", kReplyBinary, 3, std::string(30, '\0'), "\x03"s + std::string(30, '\0')},
      {"binary scrambled", kReplyBinary, kModeByteScramble, std::string(30, 'A'), std::string(30, '\x3E')},
  };
  for (const Case& c : cases) {
    server_.On("/", loopback::Ok(c.body));
    ShownMessages().clear();
    EXPECT_EQ(request_.Request(c.mode, 0, u"/list.asp", kReplyFile, c.modeByte), 1) << c.what;
    EXPECT_EQ(StoredFile(), c.stored) << c.what;
    EXPECT_TRUE(ShownMessages().empty()) << c.what;
    // Steps past the spacing between requests, so the next case starts without a wait of its own.
    clock_.Advance(3000);
  }
}

TEST_F(OnlineRequestTest, FailedRepliesShowTheirMessageAndKeepTheOldFile) {
  // The header promises 5000 bytes but only 609 follow, 9 of marker and 600 of text. What did
  // arrive would be long enough to store, so only the broken transfer can make these three cases
  // fail.
  loopback::Reply cut;
  cut.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + kMarker + std::string(600, 'c')};
  loopback::Reply reset = cut;
  reset.ending = loopback::Reply::Ending::kReset;
  loopback::Reply stalled = cut;
  stalled.ending = loopback::Reply::Ending::kStall;
  struct Case {
    const char* what;
    loopback::Reply reply;
    CString message;
  };
  // 24 stored bytes is one below the limit. In the mid-reply case the 9 marker bytes and 503
  // letters put "$ERROR" at offset 512 of the body, so the error must be found well after a valid
  // start. The 404 and redirect bodies would pass on their own, which leaves the status as the
  // reason for failure.
  const Case cases[] = {
      {"24 bytes stored", loopback::Ok(OneLineReply(24)), kNoDataText},
      {"no marker", loopback::Ok(std::string(100, 'x') + "\r\n"), kNoDataText},
      {"server error first", loopback::Ok("$ERROR|Invalid user"), u"Invalid user"},
      {"server error mid-reply", loopback::Ok(kMarker + std::string(503, 'p') + "$ERROR|Market closed"),
       u"Market closed"},
      {"100 KiB line", loopback::Ok(kMarker + std::string(100 * 1024, 'a') + "\r\n"), kNoMemoryText},
      {"body cut short", cut, kSendRequestErrorText},
      {"connection reset", reset, kSendRequestErrorText},
      {"reply stalls", stalled, kSendRequestErrorText},
      {"404", loopback::Ok(OneLineReply(40), 404), kSendRequestErrorText},
      {"redirect", loopback::Ok(OneLineReply(40), 301, {"Location: http://127.0.0.1:1/elsewhere"}),
       kSendRequestErrorText},
  };
  // Each case must cost exactly one request, so the count after the loop also catches a retry of a
  // failed reply.
  for (const Case& c : cases) {
    server_.On("/", c.reply);
    ShownMessages().clear();
    EXPECT_EQ(TextRequest(), 0) << c.what;
    EXPECT_EQ(ShownMessages(), std::vector<CString>{c.message}) << c.what;
    EXPECT_EQ(StoredFile(), kOldFile) << c.what;
    // The only entry is mReply.lst itself, so a failed request leaves no partial or temporary file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.path() / "My Documents"), {}), 1) << c.what;
    clock_.Advance(3000);
  }
  // Nothing followed the redirect.
  EXPECT_EQ(server_.Requests().size(), std::size(cases));
}

TEST_F(OnlineRequestTest, RequestLinesOfTheServicesAndTheHostByArea) {
  loopback::Server secondary;
  PointAt(u"OnlineSecondary0", secondary.Port());
  server_.On("/", loopback::Ok(OneLineReply(30)));
  secondary.On("/", loopback::Ok(OneLineReply(30)));
  ASSERT_EQ(request_.Request(kReplyBinary, 0, u"/TervoTraffic/GetCityList.aspx", kReplyFile, kModeByteScramble), 1);
  clock_.Advance(3000);
  ASSERT_EQ(request_.Request(kReplyText, 1, u"/gnis/get_categories.asp", kReplyFile, kModeByteScramble), 1);
  // Both counts must hold before the first elements are read below. They also show that neither
  // request reached the other host.
  ASSERT_EQ(server_.Requests().size(), 1u);
  ASSERT_EQ(secondary.Requests().size(), 1u);
  for (const loopback::Request& sent : {server_.Requests()[0], secondary.Requests()[0]}) {
    EXPECT_EQ(sent.Header("User-Agent"), "Tervo Service");
    EXPECT_EQ(sent.Header("Accept"), "*/*");
  }
  EXPECT_EQ(server_.Requests()[0].line, "GET /TervoTraffic/GetCityList.aspx HTTP/1.0");
  EXPECT_EQ(secondary.Requests()[0].line, "GET /gnis/get_categories.asp HTTP/1.0");
}

TEST_F(OnlineRequestTest, ServiceBasesFromTheProfile) {
  app_.WriteProfileString(u"Settings", u"OnlinePrimary0", u"https://10.1.2.3:8443");
  app_.WriteProfileString(u"Settings", u"OnlineSecondary0", u"10.1.2.4");
  app_.WriteProfileString(u"Settings", u"OnlinePrimary1", u"10.1.2.5:x");
  struct Case {
    int site;
    ServerRole role;
    platform::HttpBase base;
    bool usable;
  };
  const Case cases[] = {
      {0, ServerRole::kPrimary, {"https", "10.1.2.3", 8443}, true},
      {0, ServerRole::kSecondary, {"http", "10.1.2.4", 80}, true},
      {0, ServerRole::kMap, {"https", "10.1.2.3", 8443}, true},  // family 0 maps on its primary
      {1, ServerRole::kPrimary, {"http", "10.1.2.5", 0}, false},
      {1, ServerRole::kSecondary, {"http", "127.0.0.1", 80}, true},
      {7, ServerRole::kMap, {"http", "127.0.0.1", 80}, true},
  };
  for (const Case& c : cases) {
    const platform::HttpBase base = ServiceBase(c.site, c.role);
    EXPECT_EQ(base.scheme + " " + base.host + " " + std::to_string(base.port),
              c.base.scheme + " " + c.base.host + " " + std::to_string(c.base.port));
    EXPECT_EQ(IsUsableBase(base), c.usable) << base.host;
  }
  // Besides the port, the scheme and the host are checked: ftp is refused, and so is a host name
  // where a dotted address passes.
  EXPECT_FALSE(IsUsableBase({"ftp", "10.1.2.3", 21}));
  EXPECT_FALSE(IsUsableBase({"http", "localhost", 80}));
}

TEST_F(OnlineRequestTest, FamilyOneHasItsOwnHosts) {
  loopback::Server familyOne;
  PointAt(u"OnlinePrimary1", familyOne.Port());
  familyOne.On("/", loopback::Ok(OneLineReply(30)));
  // The site selects the family, so the same area 0 request now reads OnlinePrimary1 instead of
  // OnlinePrimary0.
  FakeServerSite() = 1;
  EXPECT_EQ(TextRequest(), 1);
  EXPECT_EQ(familyOne.Requests().size(), 1u);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST(QueryValue, UserTextCannotEndTheValueOrAddAKey) {
  struct Case {
    std::u16string value;
    std::string encoded;
  };
  // '&', '=' and '#' would end the value or start a new key, '%' could form an escape, and '+' is
  // commonly read as a space, so all are escaped. Characters go out as single bytes: U+00E4
  // becomes %E4, not the UTF-8 pair %C3%A4.
  const Case cases[] = {
      {u"anna.b-c_d~9", "anna.b-c_d~9"},
      {u"a b&c=d#e%f+g", "a%20b%26c%3Dd%23e%25f%2Bg"},
      {u"J\u00E4rvi/\u0100", "J%E4rvi%2F%00"},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryValue(CString(c.value)), c.encoded);
  EXPECT_EQ(QueryValue(std::string_view("\x7F\xFF", 2)), "%7F%FF");
}

TEST_F(OnlineRequestTest, SpacingCountsFromTheEndOfTheLastRequest) {
  std::vector<uint64_t> arrivals;
  // The arrival time is noted before the reply goes out, so the last entry is already there when
  // the request returns.
  server_.On("/", [&](const loopback::Request&) {
    arrivals.push_back(clock_.NowMs());
    return loopback::Ok(OneLineReply(30));
  });
  struct Case {
    uint64_t gapMs;
    uint64_t startsAfterMs;
  };
  // Gaps of 0 and 1000 ms are stretched to 3000 ms, the second by waiting 2000 more, while a gap
  // of 2000 ms is long enough to go at once.
  for (const Case c : {Case{0, 3000}, Case{1000, 3000}, Case{2000, 2000}}) {
    ASSERT_EQ(TextRequest(), 1);
    const uint64_t end = clock_.NowMs();
    clock_.Advance(c.gapMs);
    ASSERT_EQ(TextRequest(), 1);
    EXPECT_EQ(arrivals.back() - end, c.startsAfterMs) << "gap " << c.gapMs;
    // Keeps the first request of the next case clear of the spacing, which is measured only on the
    // second one.
    clock_.Advance(5000);
  }
}

TEST_F(OnlineRequestTest, DataConnectionOnlyWhenTheServerCannotBeReached) {
  server_.On("/", loopback::Ok(OneLineReply(30)));
  ASSERT_EQ(TextRequest(), 1);
  EXPECT_TRUE(DataConnectionCalls().empty());

  // Up, yet the server still does not answer: handed back at once.
  PointAt(u"OnlinePrimary0", RefusedPort());
  clock_.Advance(3000);
  EXPECT_EQ(TextRequest(), 0);
  // One poll finds the link up, the server is tried again and fails, and the release with 0
  // seconds keeps nothing.
  EXPECT_EQ(DataConnectionCalls(), (std::vector<std::string>{"destination 0", "establish net0", "poll", "release 0"}));
  EXPECT_EQ(ShownMessages().back(), CString(kSendRequestErrorText));

  // A base the requests cannot use ends like a closed session: kept for the hour.
  PointAt(u"OnlinePrimary0", RefusedPort(), "ftp://");
  clock_.Advance(3000);
  EXPECT_EQ(TextRequest(), 0);
  EXPECT_EQ(DataConnectionCalls(),
            (std::vector<std::string>{"destination 0", "establish net0", "poll", "release 3600"}));
  EXPECT_EQ(ShownMessages().back(), CString(kConnectionErrorText));
  // Neither failure touched the reply stored by the first request.
  EXPECT_EQ(StoredFile(), OneLineStored(30));
}

TEST_F(OnlineRequestTest, NoConnectionAfterSixDestinations) {
  PointAt(u"OnlinePrimary0", RefusedPort());
  // A refused destination gives no connection, so it is neither polled nor released before the
  // next one is tried.
  platform::SetDataConnectionScript({.refuseEstablish = true});
  EXPECT_EQ(TextRequest(), 0);
  std::vector<std::string> expected;
  for (int index = 0; index < 6; ++index) {
    expected.push_back("destination " + std::to_string(index));
    expected.push_back("establish net" + std::to_string(index));
  }
  EXPECT_EQ(DataConnectionCalls(), expected);
  EXPECT_EQ(ShownMessages(), std::vector<CString>{kNoConnectionText});
  EXPECT_EQ(StoredFile(), kOldFile);

  // A link that stays "connecting" is polled 60 times a second apart per destination.
  platform::SetDataConnectionScript({.connectingPolls = 1000});
  // Gets the request spacing out of the way, so that the elapsed time below is polling alone: 6 *
  // 60 * 1000 = 360000 ms.
  clock_.Advance(3000);
  const uint64_t start = clock_.NowMs();
  EXPECT_EQ(TextRequest(), 0);
  const std::vector<std::string> calls = DataConnectionCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "poll"), 6 * 60);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "release 0"), 6);
  EXPECT_EQ(clock_.NowMs() - start, 6 * 60 * 1000u);
}

TEST_F(OnlineRequestTest, ReleaseHandsTheConnectionBackOnce) {
  for (int cacheSeconds : {kOnlineCacheSeconds, 0}) {
    platform::DataConnectionHandle handle = nullptr;
    ASSERT_EQ(ConnectInternet(RefusedPort(), u"127.0.0.1", handle, 0), 1);
    ASSERT_NE(handle, nullptr);
    // The handle is passed by reference and cleared, so the second release below receives null and
    // must cope with it.
    ReleaseInternet(handle, cacheSeconds);
    EXPECT_EQ(handle, nullptr);
    ReleaseInternet(handle, cacheSeconds);
    EXPECT_EQ(DataConnectionCalls().back(), "release " + std::to_string(cacheSeconds));
  }
  platform::DataConnectionHandle handle = nullptr;
  // With 1 as the last argument the call gives up without trying a data connection and without a
  // message. The log was emptied at the end of each round above, so the empty list speaks for this
  // call alone.
  EXPECT_EQ(ConnectInternet(RefusedPort(), u"127.0.0.1", handle, 1), 0);
  EXPECT_TRUE(DataConnectionCalls().empty());
  EXPECT_TRUE(ShownMessages().empty());
}

// Three outcomes in turn: the 48 byte file passes silently, a 24 byte file is deleted with the
// no-data message, and the file now missing gives the open error.
TEST_F(OnlineRequestTest, CheckReplyFileDeletesAShortFile) {
  EXPECT_EQ(request_.CheckReplyFile(kReplyFile), 1);
  root_.Put("My Documents/mReply.lst", std::string(24, 'x'));
  EXPECT_EQ(request_.CheckReplyFile(kReplyFile), 0);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "My Documents/mReply.lst"));
  EXPECT_EQ(request_.CheckReplyFile(kReplyFile), 0);
  EXPECT_EQ(ShownMessages(), (std::vector<CString>{kNoDataText, kOpenFileErrorText}));
}

class LocatorRequestTest : public OnlineRequestTest {
 protected:
  // Both host keys of family 0 now lead to server_, so its request list holds everything the
  // locator sends.
  LocatorRequestTest() { PointAt(u"OnlineSecondary0", server_.Port()); }
  CLocatorRequest locator_;
};

TEST_F(LocatorRequestTest, LoginKeepsTheSessionForTheUpdates) {
  server_.On("/tracking/login.asp", loopback::Ok("$BRISEL\r\nT0K3N|7!Anna|8!Bo|" + std::string(600, 'z')));
  server_.On("/tracking/update_position.asp", loopback::Ok("$BRISEL\r\n7!60.1!24.9|"));
  CString reply;
  ASSERT_EQ(locator_.Login(u"/tracking/login.asp?U=a%20b%26c&V=0000", reply), 1);
  EXPECT_EQ(reply, CString(u"T0K3N|7!Anna|8!Bo|") + CString(std::u16string(600, u'z')));
  EXPECT_TRUE(locator_.IsConnected());
  // The path goes onto the request line exactly as given, '+' included, so callers must encode
  // values before building it.
  ASSERT_EQ(locator_.Send(u"/tracking/update_position.asp?T=T0K3N&A=7+8", 1), 1);
  EXPECT_EQ(locator_.Reply(), CString(u"7!60.1!24.9|"));
  const std::vector<loopback::Request> sent = server_.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].line, "GET /tracking/login.asp?U=a%20b%26c&V=0000 HTTP/1.0");
  EXPECT_EQ(sent[1].line, "GET /tracking/update_position.asp?T=T0K3N&A=7+8 HTTP/1.0");
  for (const loopback::Request& request : sent) {
    EXPECT_EQ(request.Header("User-Agent"), "Tervo Locator");
    EXPECT_EQ(request.Header("Accept"), "*/*");
  }
  locator_.Close();
  EXPECT_FALSE(locator_.IsConnected());
  // After Close there is no session to send on, so Send returns 0. Its message is the only one of
  // the whole test, which shows that the login and the update were silent.
  EXPECT_EQ(locator_.Send(u"/tracking/end_trip_session.asp?T=T0K3N", 0), 0);
  EXPECT_EQ(ShownMessages(), std::vector<CString>{kOpenRequestErrorText});
}

TEST_F(LocatorRequestTest, FailedLoginsShowTheirMessage) {
  loopback::Reply cut;
  // Only 12 of the promised 400 bytes arrive, marker included, so the start of a token must not be
  // taken for a login.
  cut.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 400\r\n\r\n$BRISEL\r\nT0K"};
  struct Case {
    const char* what;
    loopback::Reply reply;
    CString message;
  };
  const Case cases[] = {
      {"server error", loopback::Ok("$BRISEL\r\n$ERROR|Wrong password"), u"Wrong password"},
      {"empty reply", loopback::Ok(""), kNoDataText},
      {"marker alone", loopback::Ok("$BRISEL\r\n"), kNoDataText},
      {"cut reply", cut, kSendRequestErrorText},
      {"404", loopback::Ok("$BRISEL\r\nT0K3N|", 404), kSendRequestErrorText},
  };
  for (const Case& c : cases) {
    server_.On("/", c.reply);
    ShownMessages().clear();
    // A failed login must leave the caller's string alone, so it starts with a value that no reply
    // contains.
    CString reply = u"untouched";
    EXPECT_EQ(locator_.Login(u"/tracking/login.asp?U=a", reply), 0) << c.what;
    EXPECT_EQ(reply, CString(u"untouched")) << c.what;
    EXPECT_EQ(ShownMessages(), std::vector<CString>{c.message}) << c.what;
  }
}

TEST(LocatorReply, TextAfterTheMarkerOrTheServersMessage) {
  struct Case {
    std::string reply;
    bool serverError;
    const char16_t* text;
  };
  // Text before the marker is dropped, and a reply without a marker is kept whole. With an error
  // the text is only what follows "$ERROR|". Bytes map to characters one to one, 0xE4 giving
  // U+00E4.
  const Case cases[] = {
      {"$BRISEL\r\nT|1!A|", false, u"T|1!A|"},
      {"junk$BRISEL\r\nT", false, u"T"},
      {"T|1!A|", false, u"T|1!A|"},
      {"$BRISEL", false, u""},
      {"$BRISEL\r\n$ERROR|No such user\xE4", true, u"No such user\u00E4"},
      {"", false, u""},
  };
  for (const Case& c : cases) {
    const LocatorReply read = ReadLocatorReply(c.reply);
    EXPECT_EQ(read.serverError, c.serverError) << c.reply;
    EXPECT_EQ(read.text, CString(c.text)) << c.reply;
  }
}

}  // namespace
