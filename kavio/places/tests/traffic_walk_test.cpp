// Live traffic on the sample town, on the real program: the city list and the traffic come
// from the loopback server, the user chooses through the touch menu and the full menu, and
// the test reads what the map draws and the files the program leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "full_menu.h"
#include "loopback_server.h"
#include "online_replies.h"
#include "online_town.h"
#include "online_wait.h"
#include "platform/http.h"
#include "resources/resource.h"
#include "stand_in_files.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "ui/afxshell.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

namespace fs = std::filesystem;

constexpr char kCityListTarget[] = "/TervoTraffic/GetCityList.aspx";
constexpr char kTrafficTarget[] = "/TervoTraffic/GetTraffic.aspx?market=";
using onlinetown::kEncipheredSecret;
constexpr char16_t kRefreshQuestion[] = u"Do you want to refresh traffic city list?";
constexpr int kTrafficScale = 200;
constexpr int kIconHalf = 8;
// Longer than the map's hold time.
constexpr uint64_t kHoldMs = 700;
// The town's centre in 0.00001 degree units.
constexpr int32_t kTownLat = 6100000;
constexpr int32_t kTownLon = 2550000;

CMapView* View() { return GetMainFrame()->MapView(); }

std::vector<replies::ListRow> Cities(int count) {
  std::vector<replies::ListRow> rows;
  for (int i = 0; i < count; ++i) rows.push_back({"M" + std::to_string(i), "City " + std::to_string(i)});
  return rows;
}

// A segment `north` and `east` units from the town's centre.
replies::Segment At(int north, int east, int16_t speed, uint8_t direction = 0) {
  return {kTownLat + north, kTownLon + east, speed, direction};
}

// The sample town with a user logged in and the services on the loopback server.
struct TrafficTown : onlinetown::LoggedInTown {
  TrafficTown() : LoggedInTown("anna") {}
  fs::path TrafficFile() const { return Documents() / "mTraffic.dat"; }
  void WriteCityList(int count) const {
    std::ofstream(Documents() / "mTraffic.lst", std::ios::binary)
        << replies::Scrambled(replies::ListReply(Cities(count)));
  }
  void WriteTraffic(uint8_t city, const std::string& reply) const {
    std::ofstream(TrafficFile(), std::ios::binary) << static_cast<char>(city) << reply;
  }
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const loopback::Request& r : server.Requests()) targets.push_back(r.Target());
    return targets;
  }
  size_t TrafficRequests() const {
    const std::vector<std::string> t = Targets();
    return static_cast<size_t>(
        std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.starts_with(kTrafficTarget); }));
  }
};

// Taps `command` in the full menu's sub-menu `menu` (or only looks); whether it was enabled.
bool ChooseCommand(Host& h, const CString& menu, UINT command, bool tapIt = true) {
  return tapIt ? fullmenu::Choose(h, menu, command) : fullmenu::Enabled(h, menu, command);
}

// Flowwatch from the touch menu: the menu button, its pages, the service's button.
void FlowwatchFromTouchMenu(Host& h) { onlinetown::FromTouchMenu(h, u"Flowwatch", IDC_MENU_ITEM_FIRST); }

// The message box's text as its edit shows it: each CR LF one line break.
std::string Shown(const CString& text) {
  std::string shown = text.ToUtf8();
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  return shown;
}

void Answer(Host& h, const CString& text, int button) {
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(Shown(h.ControlText(IDC_MESSAGE_TEXT)), Shown(text));
  h.Tap(h.ControlCentre(button));
}

// The "Flowwatch Display" message for the stored file: its city and its local date.
CString DisplayText(const fs::path& file, const std::string& city) {
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(file)));
  std::tm local{};
  localtime_r(&t, &local);
  char date[64];
  std::snprintf(date, sizeof date, "\r\n%02d/%02d/%4d\r\n%02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return CString::FromUtf8("Flowwatch Display\r\n\r\n" + city + date);
}

// Shows the stored traffic from the View menu, answering its message with the first button.
void ShowStoredTraffic(Host& h) {
  ASSERT_TRUE(ChooseCommand(h, u"View", ID_VIEW_TRAFFIC));
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.ModalDepth(), 0u);
}

std::vector<UINT> TrafficIconIds(const ui::DrawRecorder& recorder) {
  std::vector<UINT> ids;
  for (const ui::DrawCall& call : recorder.Of(ui::DrawKind::Icon))
    if (call.iconId >= IDI_TRAFFIC_STOPPED && call.iconId <= IDI_TRAFFIC_CAMERA) ids.push_back(call.iconId);
  return ids;
}

// Where the program puts the road point of a reported position on the screen.
POINT RoadPoint(Host& h, const replies::Segment& s) {
  return h.Query<POINT>([s] {
    POINT p;
    View()->MapToScreen(static_cast<int32_t>(s.lon * 7.456540444444444 + 0.5),
                        static_cast<int32_t>(s.lat * 7.456540444444444 + 0.5), p);
    return p;
  });
}

void Redraw(Host& h) {
  h.Do([] { View()->Redraw(); });
}

// The city list and the traffic from the server: the list asked for when missing, its rows
// with the refresh row, the traffic of the chosen row stored behind the row's byte, the
// date message, and the traffic on the map.
TEST(TrafficWalk, ACityChosenDownloadsAndShowsItsTraffic) {
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    TrafficTown t;
    t.server.On(kCityListTarget, loopback::Ok(replies::ListReply(Cities(99))));
    const std::string reply = replies::TrafficReply(
        {At(-1600, 0, 10), At(-800, 0, 25, 3), At(800, 0, 40), At(1600, 0, 60, 7)},
        {{"Main St", "Accident", "Left lane closed", "Slow", "E", "Mon 10:00", "Mon 12:00", 61.004, 25.512}},
        {{"Bridge cam", "tel:none", 60.996, 25.488}});
    t.server.On(kTrafficTarget, loopback::Ok(reply));
    Host::RunProgram(
        theApp, {t.town.Map()},
        [&](Host& h) {
          FlowwatchFromTouchMenu(h);
          Answer(h, kRefreshQuestion, IDOK);
          onlinewait::AwaitRequest(h);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Select a City"));
          const std::vector<CString> rows = citytest::Rows(h);
          ASSERT_EQ(rows.size(), 99u);  // 98 cities: the 99th is left out
          EXPECT_EQ(rows.front(), CString(u"City 0"));
          EXPECT_EQ(rows[97], CString(u"City 97"));
          EXPECT_EQ(rows.back(), CString(u"Refresh This List..."));
          citytest::Shoot(h, "traffic-select-city-" + citytest::ScreenName(screen));
          citytest::TapRow(h, 2);
          h.Tap(h.ControlCentre(IDOK));
          onlinewait::AwaitRequest(h);
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          EXPECT_EQ(Shown(h.ControlText(IDC_MESSAGE_TEXT)), Shown(DisplayText(t.TrafficFile(), "City 2")));
          citytest::Shoot(h, "traffic-message-" + citytest::ScreenName(screen));
          ui::DrawRecorder recorder;
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.Query<int>([] { return View()->proj.scale; }), kTrafficScale);
          const std::vector<UINT> icons = TrafficIconIds(recorder);
          EXPECT_EQ(icons, (std::vector<UINT>{IDI_TRAFFIC_STOPPED, IDI_TRAFFIC_SLOW, IDI_TRAFFIC_MEDIUM,
                                              IDI_TRAFFIC_FAST, IDI_TRAFFIC_INCIDENT, IDI_TRAFFIC_CAMERA}));
          citytest::Shoot(h, "traffic-map-" + citytest::ScreenName(screen));
        },
        screen);
    const std::vector<std::string> targets = t.Targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], kCityListTarget);
    // The "&PW=" value is compared, never printed.
    EXPECT_TRUE(targets[1] == std::string(kTrafficTarget) + "M2&U=anna&PW=" + kEncipheredSecret)
        << "the traffic request's target differs";
    EXPECT_EQ(ReadFile(t.TrafficFile()), std::string(1, '\2') + reply);
    EXPECT_EQ(ReadFile(t.Documents() / "mTraffic.lst"), replies::Scrambled(replies::ListReply(Cities(99))));
  }
}

// The last row refreshes the list and downloads no traffic; the row stored in the settings
// comes first.
TEST(TrafficWalk, TheRefreshRowDownloadsTheListOnly) {
  TrafficTown t;
  t.WriteCityList(98);
  std::ofstream(t.town.root.Path() / "registry.ini", std::ios::app) << "TrafficCity=dword:98\n";
  t.server.On(kCityListTarget, loopback::Ok(replies::ListReply(Cities(5))));
  t.server.On(kTrafficTarget, loopback::Ok(replies::TrafficReply({At(0, 0, 10)}, {}, {})));
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    FlowwatchFromTouchMenu(h);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    const auto list = h.List(IDC_PICK_LIST);
    ASSERT_EQ(list.rows.size(), 99u);
    EXPECT_TRUE(list.rows.back().selected);
    h.Tap(h.ControlCentre(IDOK));
    Answer(h, kRefreshQuestion, IDOK);
    onlinewait::AwaitRequest(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // The refreshed list is the one offered next.
    FlowwatchFromTouchMenu(h);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h).size(), 6u);
  });
  EXPECT_EQ(t.Targets(), std::vector<std::string>{kCityListTarget});
  EXPECT_FALSE(fs::exists(t.TrafficFile()));
}

// A kept city list that is no file (a pipe, a folder, a device, a dangling link) is named: it
// is neither counted as missing nor downloaded over, and nothing is asked of the server.
TEST(TrafficWalk, AKeptListThatCannotBeReadIsNamed) {
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    TrafficTown t;
    t.server.On(kCityListTarget, loopback::Ok(replies::ListReply(Cities(5))));
    ASSERT_TRUE(standin::Put(t.Documents() / "mTraffic.lst", standIn.kind));
    Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
      FlowwatchFromTouchMenu(h);
      if (standIn.kind == standin::Kind::kPipe) citytest::Shoot(h, "traffic-list-unreadable");
      Answer(h, u"Error to open:\r\n\r\n\\My Documents\\mTraffic.lst", IDOK);
      EXPECT_EQ(h.ModalDepth(), 0u);
    });
    EXPECT_TRUE(t.Targets().empty());
    std::error_code ec;
    EXPECT_TRUE(fs::exists(fs::symlink_status(t.Documents() / "mTraffic.lst", ec)));
  }
}

// Without a password the login comes instead, and nothing is asked of the server.
TEST(TrafficWalk, WithoutPasswordTheLoginComesFirst) {
  TrafficTown t;
  t.WriteCityList(3);
  std::ofstream(t.town.root.Path() / "registry.ini") << "[Software\\Brisel\\Kavio\\Settings]\nEmail_ID=sz:\"anna\"\n";
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    FlowwatchFromTouchMenu(h);
    EXPECT_EQ(h.TopDialogId(), IDD_TEXT_ENTRY);
    EXPECT_EQ(h.Query<CString>([] { return GetMainFrame()->textEntry.title; }), CString(u"User ID"));
  });
  EXPECT_TRUE(t.Targets().empty());
}

// The drawing rules on stored files, at the scale the traffic brings (200): the speed
// classes, the thinning of fast traffic, what is never drawn.
TEST(TrafficWalk, DrawingRules) {
  const struct {
    const char* name;
    std::vector<replies::Segment> segments;
    std::vector<UINT> icons;
  } cases[] = {
      {"one segment is drawn", {At(0, 0, 10)}, {IDI_TRAFFIC_STOPPED}},
      {"slow traffic at every report",
       {At(0, 0, 10), At(1, 0, 10), At(2, 0, 15)},
       {IDI_TRAFFIC_STOPPED, IDI_TRAFFIC_STOPPED, IDI_TRAFFIC_STOPPED}},
      {"speed classes",
       {At(0, 0, 0), At(200, 0, 16), At(400, 0, 30), At(600, 0, 31), At(800, 0, 45), At(1000, 0, 46),
        At(1200, 0, 32767)},
       {IDI_TRAFFIC_STOPPED, IDI_TRAFFIC_SLOW, IDI_TRAFFIC_SLOW, IDI_TRAFFIC_MEDIUM, IDI_TRAFFIC_MEDIUM,
        IDI_TRAFFIC_FAST, IDI_TRAFFIC_FAST}},
      // Gaps against half the scale (100) above 45 mph, an eighth (25) above 30 mph.
      {"fast traffic thinned", {At(0, 0, 50), At(60, 39, 50), At(160, 39, 50)}, {IDI_TRAFFIC_FAST, IDI_TRAFFIC_FAST}},
      {"medium traffic thinned",
       {At(0, 0, 40), At(24, 0, 40), At(49, 0, 40)},
       {IDI_TRAFFIC_MEDIUM, IDI_TRAFFIC_MEDIUM}},
      {"a negative speed draws nothing", {At(0, 0, -1), At(500, 0, -32768)}, {}},
      {"outside the view draws nothing", {At(100000, 0, 10), At(0, -100000, 10)}, {}},
      {"direction codes beyond eight",
       {At(0, 0, 10, 9), At(300, 0, 10, 255)},
       {IDI_TRAFFIC_STOPPED, IDI_TRAFFIC_STOPPED}},
  };
  TrafficTown t;
  t.WriteCityList(3);
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    for (const auto& c : cases) {
      t.WriteTraffic(0, replies::TrafficReply(c.segments, {}, {}));
      ShowStoredTraffic(h);
      ASSERT_EQ(h.Query<int>([] { return View()->proj.scale; }), kTrafficScale);
      ui::DrawRecorder recorder;
      Redraw(h);
      EXPECT_EQ(TrafficIconIds(recorder), c.icons) << c.name;
      // Without a direction the icon stands on its road point.
      if (c.icons.empty()) continue;
      const POINT road = RoadPoint(h, c.segments.front());
      const std::vector<ui::DrawCall> drawn = recorder.Icons(c.icons.front());
      ASSERT_FALSE(drawn.empty());
      EXPECT_EQ(drawn.front().points.front().x, road.x - kIconHalf) << c.name;
      EXPECT_EQ(drawn.front().points.front().y, road.y - kIconHalf) << c.name;
    }
  });
}

// The icon stands beside the road on the side of its travel direction, turned with the map;
// the end record first gives incidents without segments; 1 + 11 x 3000 bytes give 2048.
TEST(TrafficWalk, DirectionsTurnWithTheMapAndFilesOfEveryLength) {
  TrafficTown t;
  t.WriteCityList(3);
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    const replies::Segment east = At(0, 0, 10, 1), north = At(400, 0, 10, 3);
    t.WriteTraffic(0, replies::TrafficReply({east, north}, {}, {}));
    ShowStoredTraffic(h);
    const struct {
      int turns;  // of 5 degrees each, Ctrl+Left
      POINT eastOffset, northOffset;
    } rotations[] = {{0, {5, 0}, {0, -5}}, {18, {0, 5}, {5, 0}}};
    for (const auto& r : rotations) {
      h.KeyDown(VK_CONTROL);
      for (int i = 0; i < r.turns; ++i) h.Key(VK_LEFT);
      h.KeyUp(VK_CONTROL);
      ui::DrawRecorder recorder;
      Redraw(h);
      const std::vector<ui::DrawCall> drawn = recorder.Icons(IDI_TRAFFIC_STOPPED);
      ASSERT_EQ(drawn.size(), 2u) << r.turns;
      const POINT a = RoadPoint(h, east), b = RoadPoint(h, north);
      EXPECT_EQ(drawn[0].points[0].x - (a.x - kIconHalf), r.eastOffset.x) << r.turns;
      EXPECT_EQ(drawn[0].points[0].y - (a.y - kIconHalf), r.eastOffset.y) << r.turns;
      EXPECT_EQ(drawn[1].points[0].x - (b.x - kIconHalf), r.northOffset.x) << r.turns;
      EXPECT_EQ(drawn[1].points[0].y - (b.y - kIconHalf), r.northOffset.y) << r.turns;
    }

    t.WriteTraffic(0, replies::TrafficReply({}, {{"A", "B", "C", "D", "E", "F", "G", 61.0, 25.5}}, {}));
    ShowStoredTraffic(h);
    ui::DrawRecorder endFirst;
    Redraw(h);
    EXPECT_EQ(TrafficIconIds(endFirst), std::vector<UINT>{IDI_TRAFFIC_INCIDENT});

    std::string many;
    for (int i = 0; i < 3000; ++i) many += replies::SegmentRecord(At(i % 50, i / 50, 10));
    t.WriteTraffic(0, many);
    ShowStoredTraffic(h);
    ui::DrawRecorder full;
    Redraw(h);
    // The incident stays: a file without end record leaves them as they were.
    EXPECT_EQ(full.Icons(IDI_TRAFFIC_STOPPED).size(), 2048u);
    EXPECT_EQ(full.Icons(IDI_TRAFFIC_INCIDENT).size(), 1u);
  });
}

// Zoomed in below scale 20 the map draws no traffic; zoomed out again it does.
TEST(TrafficWalk, NothingCloserInThanScale20) {
  TrafficTown t;
  t.WriteCityList(3);
  t.WriteTraffic(0, replies::TrafficReply({At(0, 0, 10)}, {}, {}));
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    ShowStoredTraffic(h);
    const POINT road = RoadPoint(h, At(0, 0, 10));
    const CPoint origin = h.Query<CPoint>([] {
      CPoint p(0, 0);
      View()->ClientToScreen(&p);
      return p;
    });
    ui::DrawRecorder recorder;
    // A box of 20 pixels around the road point: about a twelfth of the scale.
    h.Drag(origin.x + road.x - 10, origin.y + road.y - 10, origin.x + road.x + 10, origin.y + road.y + 10);
    ASSERT_LT(h.Query<int>([] { return View()->proj.scale; }), 20);
    EXPECT_TRUE(TrafficIconIds(recorder).empty());
  });
}

// Holding the stylus on an incident shows its text, on a camera its name; Clear takes the
// traffic off the map and is offered only while traffic shows.
TEST(TrafficWalk, IncidentAndCameraHeldThenCleared) {
  TrafficTown t;
  t.WriteCityList(3);
  const replies::Incident incident{"Main St",   "Accident",  "Left lane", "Slow", "E",
                                   "Mon 10:00", "Mon 12:00", 61.002,      25.504};
  const replies::MarkedPoint camera{"Bridge cam", "tel:none", 60.998, 25.496};
  t.WriteTraffic(1, replies::TrafficReply({At(0, 0, 10)}, {incident}, {camera}));
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    EXPECT_FALSE(ChooseCommand(h, u"Clear", ID_CLEAR_TRAFFIC, false));
    ShowStoredTraffic(h);
    const CPoint origin = h.Query<CPoint>([] {
      CPoint p(0, 0);
      View()->ClientToScreen(&p);
      return p;
    });
    auto screenOf = [&](double lat, double lon) {
      const POINT p =
          RoadPoint(h, {static_cast<int32_t>(lat * 100000 + 0.5), static_cast<int32_t>(lon * 100000 + 0.5), 0, 0});
      return CPoint(origin.x + p.x, origin.y + p.y);
    };
    h.Hold(screenOf(incident.lat, incident.lon).x, screenOf(incident.lat, incident.lon).y, kHoldMs);
    Answer(h, u"Main St -\r\nAccident\r\nLeft lane\r\nSlow\r\nMon 10:00\r\nMon 12:00", IDOK);
    h.Hold(screenOf(camera.lat, camera.lon).x, screenOf(camera.lat, camera.lon).y, kHoldMs);
    Answer(h, u"\r\nTraffic Camera at:\r\n\r\nBridge cam", IDOK);
    EXPECT_EQ(h.ModalDepth(), 0u);

    ui::DrawRecorder recorder;
    EXPECT_TRUE(ChooseCommand(h, u"Clear", ID_CLEAR_TRAFFIC));
    EXPECT_TRUE(TrafficIconIds(recorder).empty());
    EXPECT_FALSE(ChooseCommand(h, u"Clear", ID_CLEAR_TRAFFIC, false));
    // The incident is gone with the traffic: the hold pans the map instead.
    h.Hold(screenOf(incident.lat, incident.lon).x, screenOf(incident.lat, incident.lon).y, kHoldMs);
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
}

// Failures keep what was shown and stored: a failed download keeps the old traffic on the
// map and its file byte for byte; a missing or damaged file, and a city byte outside the
// list, say so.
TEST(TrafficWalk, FailuresKeepTheOldTraffic) {
  TrafficTown t;
  t.WriteCityList(3);
  const std::string old = replies::TrafficReply({At(0, 0, 10)}, {}, {});
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    ASSERT_TRUE(ChooseCommand(h, u"View", ID_VIEW_TRAFFIC));
    Answer(h, u"No Flowwatch file found.\r\n\r\nPlease download Flowwatch from server first.", IDOK);

    t.WriteTraffic(7, old);
    ASSERT_TRUE(ChooseCommand(h, u"View", ID_VIEW_TRAFFIC));
    Answer(h, DisplayText(t.TrafficFile(), "City name not found"), IDOK);

    const struct {
      const char* name;
      loopback::Reply reply;
      const char16_t* message;
    } failures[] = {
        {"not found", loopback::Ok("gone", 404), u"Send Request Error"},
        {"a cut body", {{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + old.substr(0, 20)}}, u"Send Request Error"},
        {"the server's error", loopback::Ok("$ERROR|No such market"), u"No such market"},
    };
    const std::string stored = ReadFile(t.TrafficFile());
    for (const auto& f : failures) {
      SCOPED_TRACE(f.name);
      t.server.On(kTrafficTarget, f.reply);
      FlowwatchFromTouchMenu(h);
      citytest::TapRow(h, 1);
      h.Tap(h.ControlCentre(IDOK));
      onlinewait::AwaitRequest(h);
      Answer(h, f.message, IDOK);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_TRUE(ReadFile(t.TrafficFile()) == stored) << "the traffic file changed";
      ui::DrawRecorder recorder;
      Redraw(h);
      EXPECT_EQ(TrafficIconIds(recorder), std::vector<UINT>{IDI_TRAFFIC_STOPPED});
      EXPECT_TRUE(ChooseCommand(h, u"Clear", ID_CLEAR_TRAFFIC, false));
    }

    // An incident text beyond its bound: the file counts as damaged.
    t.WriteTraffic(0, old + std::string(300 << 10, 'x'));
    ASSERT_TRUE(ChooseCommand(h, u"View", ID_VIEW_TRAFFIC));
    Answer(h, u"No Flowwatch file found.\r\n\r\nPlease download Flowwatch from server first.", IDOK);
  });
  EXPECT_EQ(t.TrafficRequests(), 3u);
}

// A refreshed city list that its reader refuses (larger than the reader's bound, without a
// row, empty) leaves the kept list byte for byte and says that no data came.
TEST(TrafficWalk, ARefreshedListItsReaderRefusesKeepsTheOldList) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"a list of 100 KiB", replies::ListReply(Cities(7000))},
      {"no row", replies::Marker() + "nothing but words, line after line\r\n"},
      {"an empty body", ""},
  };
  ASSERT_GT(cases[0].reply.size(), 100u << 10);
  TrafficTown t;
  t.WriteCityList(3);
  const std::string kept = ReadFile(t.Documents() / "mTraffic.lst");
  size_t current = 0;
  t.server.On(kCityListTarget, [&](const loopback::Request&) { return loopback::Ok(cases[current].reply); });
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    for (current = 0; current < std::size(cases); ++current) {
      SCOPED_TRACE(cases[current].what);
      FlowwatchFromTouchMenu(h);
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      citytest::TapRow(h, 3);  // "Refresh This List..."
      h.Tap(h.ControlCentre(IDOK));
      Answer(h, kRefreshQuestion, IDOK);
      onlinewait::AwaitRequest(h);
      Answer(h,
             u"No data received from server.\r\n1. Check your user-ID(Email) / password.\r\n2. Or you may need to "
             u"change request parameters.",
             IDOK);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_TRUE(ReadFile(t.Documents() / "mTraffic.lst") == kept) << "the kept list changed";
    }
    FlowwatchFromTouchMenu(h);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h).size(), 4u);
  });
}

// Against a server that accepts and never answers, the request shows that it waits and the
// user ends it, at once or after ten seconds, with the Cancel key or Esc: no message, nothing
// stored. Input during the wait goes to the wait, never to the message that follows it.
TEST(TrafficWalk, ASilentServerIsWaitedForVisiblyAndCancelled) {
  enum class End { kCancelKey, kEsc, kStallWithInput };
  const struct {
    const char* what;
    bool refreshList;  // the city list's refresh, else the traffic of a city
    End end;
    int afterMs;
  } cases[] = {
      {"the list refresh, Cancel at once", true, End::kCancelKey, 0},
      {"the traffic, Esc at once", false, End::kEsc, 0},
      {"the traffic, Cancel after ten seconds", false, End::kCancelKey, 10000},
      {"keys and taps during the wait, then the stall", false, End::kStallWithInput, 0},
  };
  TrafficTown t;
  t.WriteCityList(3);
  const std::string keptList = ReadFile(t.Documents() / "mTraffic.lst");
  loopback::Reply silent;
  silent.silent = true;
  t.server.On(kCityListTarget, silent);
  t.server.On(kTrafficTarget, silent);
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const bool stall = c.end == End::kStallWithInput;
      h.Do([stall] { platform::SetHttpTimeouts({2000, stall ? 2000 : 30000}); });
      FlowwatchFromTouchMenu(h);
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      citytest::TapRow(h, c.refreshList ? 3 : 1);
      h.Tap(h.ControlCentre(IDOK));
      if (c.refreshList) Answer(h, kRefreshQuestion, IDOK);
      ASSERT_EQ(h.TopDialogId(), IDD_ONLINE_WAIT);
      EXPECT_EQ(h.ControlText(IDC_ONLINE_WAIT_TEXT), CString(u"Requesting..."));
      EXPECT_TRUE(h.Query<bool>([] { return ui::WaitCursorShown(); }));
      std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
      ASSERT_EQ(h.TopDialogId(), IDD_ONLINE_WAIT);
      if (c.end == End::kCancelKey) h.Tap(h.ControlCentre(IDCANCEL));
      if (c.end == End::kEsc) h.Key(VK_ESCAPE);
      if (stall) {
        h.Key(VK_RETURN);
        h.Key(VK_SPACE);
        h.Tap(120, 100);
      }
      // Well within the 30 s stall time-out when cancelled.
      onlinewait::AwaitRequest(h, 300);
      if (stall) {
        Answer(h, u"Send Request Error", IDOK);
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_FALSE(fs::exists(t.TrafficFile()));
      EXPECT_TRUE(ReadFile(t.Documents() / "mTraffic.lst") == keptList) << "the kept list changed";
    }
  });
}

}  // namespace
