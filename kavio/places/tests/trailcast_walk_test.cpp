// Sharing the position on the real program: a receiver on a pseudo-terminal (or the
// simulation) gives the fix, a loopback server plays the sharing service, and the user
// starts and stops sharing from the menu and centres the map on friends.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "full_menu.h"
#include "loopback_server.h"
#include "navigation/auto_open.h"
#include "navigation/nmea_receiver.h"
#include "nmea_support.h"
#include "online_replies.h"
#include "online_town.h"
#include "platform/http.h"
#include "pseudo_terminal.h"
#include "receiver_walks.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "town_picks.h"

using fullmenu::CloseMenus;
using fullmenu::FindRow;
using fullmenu::SubMenuRows;
using testhost::Host;

namespace {

namespace fs = std::filesystem;

using receiverwalk::kPort;
using receiverwalk::kTownLatitude;
using receiverwalk::kTownLongitude;
// 11.5 mph: sent as 11.
constexpr double kKnots = 10;
// Written to the settings as mTracking_Period. The observed gap between two updates is kPeriod + 2
// ticks, 12 here, so the loops below take their lengths from this value.
constexpr int kPeriod = 10;
constexpr int kAutoOpenQuiet = -100000;
constexpr char kLoginPath[] = "/tracking/login.asp";
constexpr char kUpdatePath[] = "/tracking/update_position.asp";
constexpr char kEndPath[] = "/tracking/end_trip_session.asp";
// As the message's edit control shows it (CR LF as one line break).
constexpr char kFailed[] = "Failed to send tracking data.\nTracking stopped";
using onlinetown::kEncipheredSecret;

// Each entry is id, name, latitude, longitude. The tests use entries by index and expect the ids
// in the &A= parameter, so keep the order. The login list is expected to show only the first five,
// which leaves Fia out.
const std::vector<replies::Friend> kSixFriends = {
    {"a1", "Anna", 61.002, 25.504}, {"b2", "Bo", 61.003, 25.496},  {"c3", "Cai", 60.998, 25.505},
    {"d4", "Dan", 61.001, 25.5},    {"e5", "Eve", 60.999, 25.497}, {"f6", "Fia", 61.0, 25.503},
};

// Reads the program's own objects, so it is called only inside lambdas given to h.Do or h.Query.
CMapView* View() { return GetMainFrame()->MapView(); }

// The command chosen from its menu, when the menu offers it.
void Choose(Host& h, const CString& menu, UINT id) {
  // SubMenuRows leaves the menu open, so the rectangle it returns can still be tapped. A failed
  // ASSERT returns from this helper only: the calling test goes on, without the command having
  // been chosen.
  const ui::MenuRowInfo row = FindRow(SubMenuRows(h, menu), id);
  ASSERT_TRUE(row.enabled) << id;
  h.Tap(row.rect.CenterPoint());
}

void Trailcast(Host& h) { Choose(h, u"Tervo Navigator", ID_TRAILCAST); }

// Reads the check mark the user would see, not an internal flag. The menu has to be closed again,
// or the next tap would land on it.
bool SharingChecked(Host& h) {
  const bool checked = FindRow(SubMenuRows(h, u"Tervo Navigator"), ID_TRAILCAST).checked;
  CloseMenus(h);
  return checked;
}

bool MyFriendsOffered(Host& h) {
  const bool enabled = FindRow(SubMenuRows(h, u"Find"), ID_MY_FRIENDS).enabled;
  CloseMenus(h);
  return enabled;
}

// The receiver on the pseudo-terminal and one second of it: one frame tick.
class Receiver {
 public:
  // Keeps a reference to the pseudo-terminal, which must outlive this object.
  explicit Receiver(PseudoTerminal& pty) : pty_(pty), model_("GP", {2026, 12, 12, 15, 4, 5}, 8) {}
  void Valid(Host& h) { Send(h, model_.Second({kTownLatitude, kTownLongitude, kKnots, 90})); }
  // A position the receiver does not vouch for.
  void Warning(Host& h) {
    // Status V marks the fix as void in an RMC sentence, though the coordinates are filled in: the
    // program has to go by the status, not by whether a position is present. Latitude is written
    // with two degree digits and longitude with three, as NMEA requires.
    Send(h,
         nmea_test::Sentence("GPRMC", {"150405", "V", nmea_test::Coordinate(kTownLatitude, 2), "N",
                                       nmea_test::Coordinate(kTownLongitude, 3), "E", "0.0", "0.0", "121226", "", ""}));
  }

 private:
  void Send(Host& h, const std::string& second) { receiverwalk::SendSecond(h, pty_, second); }
  PseudoTerminal& pty_;
  nmea_test::ReceiverModel model_;
};

void TurnGpsOn(Host& h) { receiverwalk::TurnGpsOn(h, kPort); }

// Switching off brings up a message that has to be answered before gpsOn drops to 0. With a
// session running, this is also what makes the program send the end request.
void TurnGpsOff(Host& h) {
  Choose(h, u"Tools", ID_GPS_ON_OFF);
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.Query<int>([] { return GetMainFrame()->gpsOn; }), 0);
}

// A wrong text is only an EXPECT, so the message is still dismissed and the walk can go on. With
// no message on top the helper returns before it taps anything.
void ExpectMessage(Host& h, const std::string& text) {
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(), text);
  h.Tap(h.ControlCentre(IDOK));
}

// A login line with its "&PW=" value checked here and blanked, so that it never reaches the
// test's output.
std::string WithoutPassword(const std::string& line) {
  // For example "U=x&PW=abc&V=0" becomes "U=x&PW=*&V=0". The search for the end starts one past
  // the ampersand of "&PW=", so that it finds the one after the value. Another parameter has to
  // follow the password.
  const size_t start = line.find("&PW=");
  if (start == std::string::npos) return line;
  const size_t end = line.find('&', start + 1);
  // EXPECT_TRUE on a comparison instead of EXPECT_EQ, since EXPECT_EQ would print both values when
  // they differ.
  EXPECT_TRUE(line.substr(start + 4, end - start - 4) == kEncipheredSecret) << "the password's cipher differs";
  return line.substr(0, start + 4) + "*" + line.substr(end);
}

// Rows count from 0, and a tap flips the row's check mark.
void TapCheckRow(Host& h, int row) { h.Tap(h.List(IDC_CHECK_LIST).rows[static_cast<size_t>(row)].rect.CenterPoint()); }

std::vector<std::string> RowTexts(const Host::ListState& list) {
  std::vector<std::string> texts;
  for (const Host::ListRow& row : list.rows) texts.push_back(row.text.ToUtf8());
  return texts;
}

// Joins the town and receiver of the base class to a loopback server with three paths. The
// handlers read the fixture's members at each request, so a test changes the service's behaviour
// by setting a member. The reply strings are set before RunProgram; only the two atomic flags
// change while the program runs.
class TrailcastWalk : public receiverwalk::TownWithReceiver {
 protected:
  void SetUp() override {
    TownWithReceiver::SetUp();
    // A stalled request gives up after two seconds. The setting outlives the fixture, so TearDown
    // puts the defaults back for later tests.
    platform::SetHttpTimeouts({.connectMs = 2000, .stallMs = 2000});
    server.On(kLoginPath, [this](const loopback::Request&) {
      return loginFailing ? loopback::Ok("", 404) : loopback::Ok(loginReply);
    });
    server.On(kUpdatePath,
              [this](const loopback::Request&) { return failing ? loopback::Ok("", 500) : loopback::Ok(updateReply); });
    server.On(kEndPath, loopback::Ok(replies::Marker()));
    // Comes after the base SetUp, which prepares the town folder the settings go into.
    WriteSettings("");
  }
  void TearDown() override {
    TownWithReceiver::TearDown();
    platform::SetHttpTimeouts({});
  }
  void WriteSettings(const std::string& more) {
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // settings are complete before the program starts. The user name has a space and an ampersand
    // on purpose: the login line must carry them as %20 and %26.
    std::ofstream(town.root.Path() / "registry.ini")
        << onlinetown::LoggedInSettings("anna lee&co") << "mTracking_Period=dword:" << kPeriod
        << "\nOnlineSecondary0=sz:\"127.0.0.1:" << server.Port() << "\"\n"
        << more;
  }
  // Matches the start of the target, because the parameters follow the path. The whole request
  // line is returned, so tests can compare every parameter and the HTTP version.
  std::vector<std::string> Lines(const std::string& path) const {
    std::vector<std::string> lines;
    for (const loopback::Request& r : server.Requests())
      if (r.Target().starts_with(path)) lines.push_back(r.line);
    return lines;
  }
  size_t Updates() const { return Lines(kUpdatePath).size(); }

  loopback::Server server;
  // The plus sign in the token checks escaping: requests must carry it as T%2B1, while a bare plus
  // separates the friend ids.
  std::string loginReply = replies::LoginReply("T+1", kSixFriends);
  std::string updateReply;
  std::atomic<bool> failing = false;
  std::atomic<bool> loginFailing = false;
};

TEST_F(TrailcastWalk, FriendsChosenAtLoginAreAskedForAndMyFriendsCentresOnThoseFound) {
  // Bo is left unchecked, Dan and Eve send nothing back: Anna and Cai are found.
  updateReply = replies::UpdateReply({kSixFriends[0], kSixFriends[1], kSixFriends[2]});
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { autoOpenCounter = kAutoOpenQuiet; });
    TurnGpsOn(h);
    Receiver receiver(pty);
    receiver.Valid(h);
    Trailcast(h);
    ASSERT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
    EXPECT_EQ(h.Title().ToUtf8(), "Select Friends");
    EXPECT_EQ(RowTexts(h.List(IDC_CHECK_LIST)), (std::vector<std::string>{"Anna", "Bo", "Cai", "Dan", "Eve"}));
    // All rows start checked, so one tap on row 1 drops Bo and leaves a1+c3+d4+e5 to be asked for.
    TapCheckRow(h, 1);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(SharingChecked(h));
    ASSERT_EQ(Lines(kLoginPath).size(), 1u);
    EXPECT_EQ(WithoutPassword(Lines(kLoginPath)[0]), "GET /tracking/login.asp?U=anna%20lee%26co&PW=*&V=0000 HTTP/1.0");

    // The first update on the second tick, then one every period + 2 seconds.
    std::vector<int> sentOn;
    // Runs 26 ticks, just enough for three updates, on ticks 2, 14 and 26. Comparing the count
    // before and after each tick shows which tick sent the request.
    for (int tick = 1; tick <= 2 * (kPeriod + 2) + 2; ++tick) {
      const size_t before = Updates();
      receiver.Valid(h);
      if (Updates() > before) sentOn.push_back(tick);
    }
    EXPECT_EQ(sentOn, (std::vector<int>{2, 2 + kPeriod + 2, 2 + 2 * (kPeriod + 2)}));
    EXPECT_EQ(Lines(kUpdatePath).at(0),
              "GET /tracking/update_position.asp?T=T%2B1&W=25.500000&N=61.000000&S=11&H=90&A=a1+c3+d4+e5 HTTP/1.0");

    ASSERT_TRUE(MyFriendsOffered(h));
    Choose(h, u"Find", ID_MY_FRIENDS);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title().ToUtf8(), "Select Friends");
    EXPECT_EQ(RowTexts(h.List(IDC_PICK_LIST)), (std::vector<std::string>{"Anna", "Cai"}));
    // Row 1 of this list is Cai, who is entry 2 of kSixFriends, because Bo is missing here.
    h.Tap(h.List(IDC_PICK_LIST).rows[1].rect.CenterPoint());
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    const BinPoint centre = h.Query<BinPoint>([] { return BinPoint{View()->proj.centreX, View()->proj.centreY}; });
    // The tolerance of two map units allows for rounding between degrees and map units.
    EXPECT_NEAR(centre.x, kSixFriends[2].lon * kMapUnitsPerDegree, 2);
    EXPECT_NEAR(centre.y, kSixFriends[2].lat * kMapUnitsPerDegree, 2);
    // The map stays on the friend while the GPS moves on.
    receiver.Valid(h);
    EXPECT_EQ(h.Query<int>([] { return View()->proj.centreX; }), centre.x);

    // Turning the GPS off ends the session: one end request with the token, the check mark gone,
    // and My Friends disabled although positions had arrived.
    TurnGpsOff(h);
    EXPECT_EQ(Lines(kEndPath), (std::vector<std::string>{"GET /tracking/end_trip_session.asp?T=T%2B1 HTTP/1.0"}));
    EXPECT_FALSE(SharingChecked(h));
    EXPECT_FALSE(MyFriendsOffered(h));
  });
}

TEST_F(TrailcastWalk, AReplyWithoutFriendsSharesWithoutAskingAndExitEndsTheSession) {
  // A token with no friends after it: no list is shown, and the update line below has no &A= at
  // all.
  loginReply = replies::Marker() + "TOKEN-ONLY";
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { autoOpenCounter = kAutoOpenQuiet; });
    TurnGpsOn(h);
    Receiver receiver(pty);
    Trailcast(h);
    EXPECT_EQ(h.ModalDepth(), 0u) << "no friends to choose";
    EXPECT_TRUE(SharingChecked(h));
    EXPECT_FALSE(MyFriendsOffered(h));
    // Without a valid fix nothing goes out, however long; the next valid fix goes at once.
    for (int tick = 0; tick < 3 * kPeriod; ++tick) receiver.Warning(h);
    EXPECT_EQ(Updates(), 0u);
    receiver.Valid(h);
    EXPECT_EQ(Lines(kUpdatePath),
              (std::vector<std::string>{
                  "GET /tracking/update_position.asp?T=TOKEN-ONLY&W=25.500000&N=61.000000&S=11&H=90 HTTP/1.0"}));
    EXPECT_TRUE(Lines(kEndPath).empty());
  });
  // Checked after RunProgram has returned, because here it is the program's exit that ends the
  // session. Just before the exit no end request had been sent.
  EXPECT_EQ(Lines(kEndPath), (std::vector<std::string>{"GET /tracking/end_trip_session.asp?T=TOKEN-ONLY HTTP/1.0"}));
}

TEST_F(TrailcastWalk, AFailingServerGivesOneMessagePairAndSharingOff) {
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { autoOpenCounter = kAutoOpenQuiet; });
    TurnGpsOn(h);
    Receiver receiver(pty);
    // The login now answers 404. Two messages follow one after the other, the request's own and
    // then the one saying that tracking stopped, and sharing stays off.
    loginFailing = true;
    Trailcast(h);
    ExpectMessage(h, "Send Request Error");
    ExpectMessage(h, kFailed);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_FALSE(SharingChecked(h));
    // The same running program can start sharing again once the login works.
    loginFailing = false;
    Trailcast(h);
    // None checked: sharing goes on, asking for nobody.
    ASSERT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
    h.Tap(h.ControlCentre(IDC_CHECK_NONE));
    h.Tap(h.ControlCentre(IDOK));
    // Two ticks, because the first update goes out on the second one.
    receiver.Valid(h);
    receiver.Valid(h);
    ASSERT_EQ(Updates(), 1u);
    EXPECT_EQ(Lines(kUpdatePath)[0].find("&A="), std::string::npos) << Lines(kUpdatePath)[0];

    failing = true;
    // Stops as soon as a message opens, and at the latest after one full gap of 12 ticks. The
    // refused update still counts in Updates(), since the server records the request before
    // answering 500.
    for (int tick = 0; tick < kPeriod + 2 && h.ModalDepth() == 0; ++tick) receiver.Valid(h);
    ASSERT_EQ(Updates(), 2u);
    // The request's message stays up while the timer goes on: nothing more is sent or shown.
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    for (int tick = 0; tick < 2 * kPeriod; ++tick) receiver.Valid(h);
    EXPECT_EQ(h.ModalDepth(), 1u);
    EXPECT_EQ(Updates(), 2u);
    ExpectMessage(h, "Send Request Error");
    for (int tick = 0; tick < 3; ++tick) receiver.Valid(h);
    EXPECT_EQ(Updates(), 2u);
    ExpectMessage(h, kFailed);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // 20 ticks are longer than the 12-tick gap, so a session still alive would have sent another
    // update by now.
    for (int tick = 0; tick < 2 * kPeriod; ++tick) receiver.Valid(h);
    EXPECT_EQ(Updates(), 2u);
    EXPECT_FALSE(SharingChecked(h));
    // The session failed: the service is not told, now or at exit.
    TurnGpsOff(h);
  });
  EXPECT_TRUE(Lines(kEndPath).empty());
}

TEST_F(TrailcastWalk, SimulationSendsHalfTheSpeedItReports) {
  loginReply = replies::Marker() + "SIM";
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    // The route is laid out by setting both ends directly and then sending the command.
    // SendMessage returns only once the command has been handled, so routeCount can be checked
    // right after.
    h.Do([] {
      CMapView* view = View();
      view->routeState.origin = kaviotest::RoadsAt(view, -700, -300);
      view->routeState.destination = kaviotest::RoadsAt(view, 1500, 0);
      GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW);
      autoOpenCounter = kAutoOpenQuiet;
    });
    ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    Choose(h, u"Tools", ID_SIMULATION);
    Trailcast(h);
    ASSERT_TRUE(SharingChecked(h));
    // An update reports the speed the simulation left on the tick before it.
    int moving = 0;
    for (int tick = 0; tick < 4 * (kPeriod + 2); ++tick) {
      // Read before the clock advances, because the tick that sends the update also moves the
      // simulation on.
      const double reported = h.Query<double>([] { return theNmeaReceiver.Snapshot().speed; });
      const size_t before = Updates();
      h.Advance(1000);
      if (Updates() == before) continue;
      const std::string line = Lines(kUpdatePath).back();
      const size_t at = line.find("&S=");
      ASSERT_NE(at, std::string::npos) << line;
      // Skips the three characters of "&S=", and stoi stops at the first non-digit. The half is
      // cut, not rounded: a reported 25 must be sent as 12.
      EXPECT_EQ(std::stoi(line.substr(at + 3)), static_cast<int>(reported / 2)) << line;
      // Below 2 the halved speed is 0, which would match even if no speed were ever sent. At least
      // one update has to carry a real value.
      if (reported >= 2) ++moving;
    }
    EXPECT_GT(moving, 0);
    // Ending the simulation stops the frame timer and with it the session.
    Choose(h, u"Tools", ID_SIMULATION);
    EXPECT_FALSE(SharingChecked(h));
    EXPECT_EQ(Lines(kEndPath).size(), 1u);
  });
}

// The screen size goes into the name, for example select-friends-240x320.png, so the two shapes
// don't overwrite each other.
void Shoot(Host& h, const std::string& name, const testhost::HostOptions& screen) {
  fs::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR "/") + name + "-" + std::to_string(screen.width) + "x" +
                           std::to_string(screen.height) + ".png"));
}

TEST_F(TrailcastWalk, FriendScreensInBothShapes) {
  updateReply = replies::UpdateReply(kSixFriends);
  // Runs the program twice against the same server and settings, once upright and once on its
  // side. Request counts would add up over both runs, so none are checked here.
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          h.Do([] { autoOpenCounter = kAutoOpenQuiet; });
          TurnGpsOn(h);
          Receiver receiver(pty);
          Trailcast(h);
          ASSERT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
          Shoot(h, "select-friends", screen);
          h.Tap(h.ControlCentre(IDOK));
          // The second tick sends the first update, whose reply brings the positions that My
          // Friends needs before it can be chosen.
          receiver.Valid(h);
          receiver.Valid(h);
          Choose(h, u"Find", ID_MY_FRIENDS);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          Shoot(h, "my-friends", screen);
          h.Tap(h.ControlCentre(IDCANCEL));
          receiver.Valid(h);
          Shoot(h, "sharing-on-map", screen);
          TurnGpsOff(h);
        },
        screen);
  }
}

}  // namespace
