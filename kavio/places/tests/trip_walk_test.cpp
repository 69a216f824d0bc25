// Recording a trip and seeing it again on the sample town, on the real program: a receiver on
// a pseudo-terminal (or the simulation) drives, the user starts and stops the recording from
// the menu, and the test reads the trip file and its log as another program would.
#include <gtest/gtest.h>
#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "address/tests/keypad_typing.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "full_menu.h"
#include "navigation/auto_open.h"
#include "navigation/nmea_receiver.h"
#include "nmea_support.h"
#include "places_files.h"
#include "pseudo_terminal.h"
#include "receiver_walks.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "town_picks.h"

using fullmenu::FindRow;
using fullmenu::SubMenuRows;
using testhost::Host;

namespace {

namespace fs = std::filesystem;

using receiverwalk::kPort;
using receiverwalk::kTownLatitude;
using receiverwalk::kTownLongitude;
constexpr double kKnots = 20;
// A circle through the town, a full turn in this many seconds: points a period apart lie far
// more than 100 map units from each other.
constexpr double kCircleSeconds = 100;
constexpr double kCircleDegrees = 0.004;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kRingSize = 50;
// Points read back from the log's six decimals against the file's map units.
constexpr int32_t kUnitSlack = 2;
// Long enough that the frame's auto-open of maps stays out of a counted drive.
constexpr int kAutoOpenQuiet = -100000;
constexpr int kIconSize = 16;
constexpr int kIconHalf = kIconSize / 2;
constexpr int kGpsButtonHalf = 15;

CMapView* View() { return GetMainFrame()->MapView(); }

fs::path Documents(const kaviotest::SampleTown& town) { return town.root.Path() / "My Documents"; }

void WriteSettings(const kaviotest::SampleTown& town, const std::string& values) {
  std::ofstream(town.root.Path() / "registry.ini") << "[Software\\Brisel\\Kavio\\Settings]\n" << values;
}

// The trip file's points read as another program would: UTF-16LE "y!x" lines.
std::vector<BinPoint> TripPoints(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    EXPECT_EQ(bytes[i + 1], '\0');
    text += bytes[i];
  }
  std::vector<BinPoint> points;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    BinPoint p{};
    const size_t bang = line.find('!');
    EXPECT_NE(bang, std::string::npos) << line;
    std::from_chars(line.data(), line.data() + bang, p.y);
    std::from_chars(line.data() + bang + 1, line.data() + line.size(), p.x);
    points.push_back(p);
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  return points;
}

struct LogRow {
  double latitude, longitude, altitude, speed, course;
  std::string date, time;
};

double Number(const std::string& field) {
  const size_t start = field.find_first_not_of(' ');
  double value = NAN;
  const auto [end, error] = std::from_chars(field.data() + start, field.data() + field.size(), value);
  EXPECT_TRUE(error == std::errc() && end == field.data() + field.size()) << "not a C number: " << field;
  return value;
}

// The log's point lines, each one whole: five numbers with '.' as decimal mark, then the
// date and the time.
std::vector<LogRow> LogRows(const fs::path& path) {
  const std::string text = ReadFile(path);
  EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") << "a torn last line";
  std::vector<LogRow> rows;
  size_t start = text.find("\r\n") + 2;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
    if (fields.size() != 6) {
      ADD_FAILURE() << line;
      continue;
    }
    rows.push_back({Number(fields[0]), Number(fields[1]), Number(fields[2]), Number(fields[3]), Number(fields[4]),
                    fields[5].substr(2, 10), fields[5].substr(13)});
  }
  return rows;
}

// Chooses the command from its menu; returns whether its row was checked.
bool ChooseFromMenu(Host& h, const CString& menu, UINT id) {
  const ui::MenuRowInfo row = FindRow(SubMenuRows(h, menu), id);
  h.Tap(row.rect.CenterPoint());
  return row.checked;
}

bool RecordingChecked(Host& h) {
  const bool checked = FindRow(SubMenuRows(h, u"Tools"), ID_RECORD_TRIP_TRACE).checked;
  h.Key(VK_ESCAPE);
  while (!h.MenuRows().empty()) h.Key(VK_ESCAPE);
  return checked;
}

void TypeTripName(Host& h, const char16_t* name) {
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  keypad::TypeOnKeys(h, name);
  h.Tap(h.ControlCentre(IDOK));
}

void StartRecording(Host& h, const char16_t* name) {
  EXPECT_FALSE(ChooseFromMenu(h, u"Tools", ID_RECORD_TRIP_TRACE));
  TypeTripName(h, name);
}

// The receiver on the pseudo-terminal and one second of its drive: one guidance tick.
class Receiver {
 public:
  explicit Receiver(PseudoTerminal& pty) : pty_(pty), model_("GP", {2026, 12, 12, 15, 4, 5}, 8) {}
  void Second(Host& h, double latitude, double longitude) {
    receiverwalk::SendSecond(h, pty_, model_.Second({latitude, longitude, kKnots, 90}));
  }
  // Second `s` of a drive round the town.
  void Circle(Host& h, int s) {
    const double angle = kTwoPi * s / kCircleSeconds;
    Second(h, kTownLatitude + kCircleDegrees * std::sin(angle), kTownLongitude + kCircleDegrees * std::cos(angle));
  }

 private:
  PseudoTerminal& pty_;
  nmea_test::ReceiverModel model_;
};

void TurnGpsOn(Host& h) { receiverwalk::TurnGpsOn(h, kPort); }

// GPS off as the user turns it off: the question, then yes.
void TurnGpsOff(Host& h) {
  h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF); });
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.Query<int>([] { return GetMainFrame()->gpsOn; }), 0);
}

void ExpectMessage(Host& h, const CString& text) {
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(), text.ToUtf8());
  h.Tap(h.ControlCentre(IDOK));
}

CString EditText(std::u16string text) {
  std::erase(text, u'\r');
  return CString(text.c_str());
}

void ExpectSamePlaces(const std::vector<BinPoint>& file, const std::vector<LogRow>& log) {
  ASSERT_LE(file.size(), log.size());
  for (size_t i = 0; i < file.size(); ++i) {
    EXPECT_NEAR(file[i].y, log[i].latitude * kMapUnitsPerDegree, kUnitSlack) << i;
    EXPECT_NEAR(file[i].x, log[i].longitude * kMapUnitsPerDegree, kUnitSlack) << i;
  }
}

// The comma locale for the whole program while it lives; the driving thread keeps C numbers,
// so that the receiver model's sentences stay valid.
class CommaLocale {
 public:
  explicit CommaLocale(Host& h) : h_(h), previous_(std::setlocale(LC_ALL, nullptr)) {
    driver_ = uselocale(cNumbers_);
    installed = h.Query<bool>([] { return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr; });
  }
  ~CommaLocale() {
    h_.Do([this] { std::setlocale(LC_ALL, previous_.c_str()); });
    uselocale(driver_);
    freelocale(cNumbers_);
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  bool installed = false;

 private:
  Host& h_;
  const std::string previous_;
  locale_t cNumbers_ = newlocale(LC_ALL_MASK, "C", nullptr);
  locale_t driver_ = nullptr;
};

class TripWalk : public receiverwalk::TownWithReceiver {
 protected:
  fs::path Doc(const std::string& name) const { return Documents(town) / name; }
};

TEST_F(TripWalk, RecordingNeedsTheGpsAndAsksBeforeReusingAName) {
  const std::string oldTrip = placesfiles::Trip({{1, 2}, {3, 4}});
  WriteFile(Doc("OLD.trp"), oldTrip);
  WriteFile(Doc("OLD.txt"), "old log\r\n");
  WriteFile(Doc("NOTES.txt"), "HOME, 1.000000, 2.000000\r\n");
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    EXPECT_FALSE(ChooseFromMenu(h, u"Tools", ID_RECORD_TRIP_TRACE));
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    fs::create_directories(KAVIO_SCREENSHOT_DIR);
    h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/trip-gps-off-message.png");
    ExpectMessage(h, u"Please tap the GPS button or Tools > Turn GPS On/Off to turn on GPS and try again.");
    EXPECT_EQ(h.ModalDepth(), 0u);
    // Both controls the message names are on the screen and ask to turn the GPS on: the
    // top-left button, whose face reads "GPS", and the Tools menu's row.
    EXPECT_EQ(FindRow(SubMenuRows(h, u"Tools"), ID_GPS_ON_OFF).text, CString(u"Turn GPS On/Off"));
    fullmenu::CloseMenus(h);
    h.Tap(h.Query<CPoint>([] {
      CPoint corner(1, 1);
      View()->ClientToScreen(&corner);
      return corner;
    }) + CSize(kGpsButtonHalf, kGpsButtonHalf));
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).Left(13), CString(u"POWER ON GPS?"));
    h.Tap(h.ControlCentre(IDCANCEL));

    TurnGpsOn(h);
    StartRecording(h, u"OLD");
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(),
              EditText(u"OLD.trp already exists. \r\n\r\nOverwrite?").ToUtf8());
    h.Tap(h.ControlCentre(IDCANCEL));
    // No keeps both files and asks the name again; cancel starts nothing.
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(ReadFile(Doc("OLD.trp")), oldTrip);
    EXPECT_EQ(ReadFile(Doc("OLD.txt")), "old log\r\n");
    EXPECT_FALSE(RecordingChecked(h));

    StartRecording(h, u"OLD");
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(RecordingChecked(h));
    EXPECT_EQ(ReadFile(Doc("OLD.trp")), "");
    EXPECT_EQ(ReadFile(Doc("OLD.txt")), "  Latitude   Longitude  Alt.  Speed Heading  Date       Time    \r\n");
    // The command again ends the recording.
    EXPECT_TRUE(ChooseFromMenu(h, u"Tools", ID_RECORD_TRIP_TRACE));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_FALSE(RecordingChecked(h));

    // A text file of that name without a trip (an export) would become the log: asked too.
    StartRecording(h, u"NOTES");
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(),
              EditText(u"NOTES.txt already exists. \r\n\r\nOverwrite?").ToUtf8());
    h.Tap(h.ControlCentre(IDCANCEL));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(ReadFile(Doc("NOTES.txt")), "HOME, 1.000000, 2.000000\r\n");
    EXPECT_FALSE(fs::exists(Doc("NOTES.trp")));
    h.Do([] { GetMainFrame()->StopGps(); });
  });
}

TEST_F(TripWalk, FirstPointOnTheThirtySecondTickNoneWhileStandingAndTheLogInCNumbers) {
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const CommaLocale commaLocale(h);
    h.Do([] { autoOpenCounter = kAutoOpenQuiet; });
    TurnGpsOn(h);
    Receiver receiver(pty);
    StartRecording(h, u"FIRST");
    const fs::path log = Doc("FIRST.txt");
    for (int tick = 1; tick <= 31; ++tick) receiver.Circle(h, tick);
    EXPECT_TRUE(LogRows(log).empty());
    receiver.Circle(h, 32);
    std::vector<LogRow> rows = LogRows(log);
    ASSERT_EQ(rows.size(), 1u);
    const double angle = kTwoPi * 32 / kCircleSeconds;
    EXPECT_NEAR(rows[0].latitude, kTownLatitude + kCircleDegrees * std::sin(angle), 1e-5);
    EXPECT_NEAR(rows[0].longitude, kTownLongitude + kCircleDegrees * std::cos(angle), 1e-5);
    EXPECT_NEAR(rows[0].speed, kKnots * 1.15, 0.01);
    EXPECT_NEAR(rows[0].course, 90, 0.01);
    const SYSTEMTIME now = h.Query<SYSTEMTIME>([] {
      SYSTEMTIME t;
      GetLocalTime(&t);
      return t;
    });
    char date[32];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
    EXPECT_EQ(rows[0].date, date);

    // Standing, with the receiver's jitter of up to 100 map units: nothing, however long.
    const double jitter = 100 / kMapUnitsPerDegree;
    const double latitude = rows[0].latitude, longitude = rows[0].longitude;
    for (int tick = 0; tick < 100; ++tick) receiver.Second(h, latitude + (tick % 2) * jitter, longitude - jitter / 2);
    EXPECT_EQ(LogRows(log).size(), 1u);
    // The first move is taken at once: the ticks went on counting.
    receiver.Second(h, latitude + 3 * jitter, longitude);
    EXPECT_EQ(LogRows(log).size(), 2u);
    h.Do([] { GetMainFrame()->StopGps(); });
    EXPECT_EQ(TripPoints(Doc("FIRST.trp")).size(), 2u);
    if (!commaLocale.installed) GTEST_SKIP() << "no comma locale installed: the log was written in the C locale only";
  });
}

TEST_F(TripWalk, BatchesOfFiftyReplaceTheFileAndTheRestIsWrittenWhenTheGpsGoesOff) {
  WriteSettings(town, "mTracking_Period=dword:10\n");
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    TurnGpsOn(h);
    Receiver receiver(pty);
    StartRecording(h, u"DRIVE");
    const fs::path trip = Doc("DRIVE.trp"), log = Doc("DRIVE.txt");
    int second = 0;
    const auto driveUntil = [&](size_t points) {
      while (LogRows(log).size() < points && second < 15 * static_cast<int>(points) + 50) receiver.Circle(h, ++second);
      ASSERT_EQ(LogRows(log).size(), points);
    };
    driveUntil(kRingSize - 1);
    EXPECT_TRUE(TripPoints(trip).empty());
    // The first batch cannot replace the file (a folder stands in its way): the message,
    // and its points go out with the next batch.
    fs::remove(trip);
    fs::create_directories(trip / "in-the-way");
    driveUntil(kRingSize);
    ExpectMessage(h, u"Open File Error");
    fs::remove_all(trip);
    driveUntil(2 * kRingSize - 1);
    EXPECT_FALSE(fs::exists(trip));
    driveUntil(2 * kRingSize);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(TripPoints(trip).size(), 2u * kRingSize);
    driveUntil(120);
    EXPECT_EQ(TripPoints(trip).size(), 2u * kRingSize);
    TurnGpsOff(h);
    EXPECT_FALSE(RecordingChecked(h));
    const std::vector<BinPoint> points = TripPoints(trip);
    const std::vector<LogRow> rows = LogRows(log);
    EXPECT_EQ(points.size(), 120u);
    EXPECT_EQ(rows.size(), 120u);
    ExpectSamePlaces(points, rows);
  });
}

TEST_F(TripWalk, SimulationLogsHalfTheSpeedItReports) {
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      CMapView* view = View();
      view->routeState.origin = kaviotest::RoadsAt(view, -700, -300);
      view->routeState.destination = kaviotest::RoadsAt(view, 1500, 0);
      GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW);
      autoOpenCounter = kAutoOpenQuiet;
    });
    ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_SIMULATION); });
    StartRecording(h, u"SIM");
    // The speed the simulation reports on the tick that takes the first point.
    double reported = 0;
    std::vector<LogRow> rows;
    for (int tick = 1; tick <= 40 && rows.empty() && h.ModalDepth() == 0; ++tick) {
      h.Advance(1000);
      reported = h.Query<double>([] { return theNmeaReceiver.Snapshot().speed; });
      rows = LogRows(Doc("SIM.txt"));
    }
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_GT(reported, 0);
    EXPECT_NEAR(rows[0].speed, reported / 2, 0.01);
    h.Do([] { View()->OnSimulation(); });
    EXPECT_EQ(TripPoints(Doc("SIM.trp")).size(), 1u);
  });
}

struct ViewPlace {
  BinPoint centre;
  int scale;
  bool operator==(const ViewPlace& o) const {
    return centre.x == o.centre.x && centre.y == o.centre.y && scale == o.scale;
  }
};

ViewPlace PlaceOfView(Host& h) {
  return h.Query<ViewPlace>([] {
    ViewPlace place{};
    place.centre = BinPoint{View()->proj.centreX, View()->proj.centreY};
    place.scale = View()->proj.scale;
    return place;
  });
}

// Pixels that differ between two captures of the same view.
std::vector<CPoint> Differing(const Host::Capture& a, const Host::Capture& b) {
  std::vector<CPoint> out;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) out.emplace_back(x, y);
  return out;
}

std::vector<CString> ListRows(Host& h) {
  std::vector<CString> rows;
  for (const auto& row : h.List(IDC_PICK_LIST).rows) rows.push_back(row.text);
  return rows;
}

void ChooseTrace(Host& h, const CString& name) {
  EXPECT_FALSE(ChooseFromMenu(h, u"View", ID_VIEW_TRIP_TRACE));
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  EXPECT_EQ(h.Title().ToUtf8(), "Trip Trace Files");
  const std::vector<CString> rows = ListRows(h);
  EXPECT_EQ(rows, (std::vector<CString>{u"empty.trp", u"far.trp", u"one.trp"}));
  EXPECT_FALSE(h.ControlVisible(IDC_PICK_EXTRA));
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] != name) continue;
    h.Tap(h.List(IDC_PICK_LIST).rows[i].rect.CenterPoint());
    h.Tap(h.ControlCentre(IDOK));
    return;
  }
  ADD_FAILURE() << "no row " << name.ToUtf8();
}

TEST_F(TripWalk, TraceListLoadsTheChosenTripFitsItAndDrawsIt) {
  const BinPoint one = townmap::at(300, 200);
  const BinPoint near = townmap::at(-200, 100);
  const BinPoint far{static_cast<int32_t>(27 * kMapUnitsPerDegree), static_cast<int32_t>(62.5 * kMapUnitsPerDegree)};
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    EXPECT_FALSE(ChooseFromMenu(h, u"View", ID_VIEW_TRIP_TRACE));
    ExpectMessage(h, u"No trip file found.");

    WriteFile(Doc("one.trp"), placesfiles::Trip({{one.y, one.x}}));
    WriteFile(Doc("far.trp"), placesfiles::Trip({{near.y, near.x}, {far.y, far.x}}, true));
    WriteFile(Doc("empty.trp"), "");
    const ViewPlace start = PlaceOfView(h);

    // One point: the view centres on it and keeps its scale; its icon is drawn there.
    ChooseTrace(h, u"one.trp");
    EXPECT_EQ(h.ModalDepth(), 0u);
    const ViewPlace fitted = PlaceOfView(h);
    EXPECT_EQ(fitted.centre.x, one.x);
    EXPECT_EQ(fitted.centre.y, one.y);
    EXPECT_EQ(fitted.scale, start.scale);
    const Host::Capture withTrace = h.CaptureScreen();
    // Where the point lies on the device screen: the view's own point moved by the view's place.
    const POINT at = h.Query<POINT>([&] {
      POINT p;
      View()->MapToScreen(one.x, one.y, p);
      CPoint onScreen(p.x, p.y);
      View()->ClientToScreen(&onScreen);
      return POINT{onScreen.x, onScreen.y};
    });
    ChooseFromMenu(h, u"Clear", ID_CLEAR_TRIP_TRACE);
    EXPECT_EQ(PlaceOfView(h), fitted);
    const std::vector<CPoint> icon = Differing(withTrace, h.CaptureScreen());
    ASSERT_FALSE(icon.empty()) << "no icon drawn";
    // Only the icon changed, centred on the point.
    for (const CPoint& p : icon) {
      EXPECT_GE(p.x, at.x - kIconHalf);
      EXPECT_LT(p.x, at.x - kIconHalf + kIconSize);
      EXPECT_GE(p.y, at.y - kIconHalf);
      EXPECT_LT(p.y, at.y - kIconHalf + kIconSize);
    }
    EXPECT_FALSE(FindRow(SubMenuRows(h, u"Clear"), ID_CLEAR_TRIP_TRACE).enabled);
    h.Key(VK_ESCAPE);
    while (!h.MenuRows().empty()) h.Key(VK_ESCAPE);

    // Out of the map: asked; no leaves the view, yes fits the whole box.
    ChooseTrace(h, u"far.trp");
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(
        h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(),
        EditText(u"Some parts of the trip is out of map boundary.\r\nDo you want to view trip trace anyway?").ToUtf8());
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(PlaceOfView(h), fitted);
    ChooseTrace(h, u"far.trp");
    h.Tap(h.ControlCentre(IDOK));
    const ViewPlace wide = PlaceOfView(h);
    EXPECT_NEAR(wide.centre.x, (int64_t{near.x} + far.x) / 2, 1);
    EXPECT_NEAR(wide.centre.y, (int64_t{near.y} + far.y) / 2, 1);
    EXPECT_GT(wide.scale, fitted.scale);

    // An empty trip shows nothing and leaves the view.
    ChooseTrace(h, u"empty.trp");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(PlaceOfView(h), wide);
  });
}

void Shoot(Host& h, const std::string& name, const testhost::HostOptions& screen) {
  fs::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR "/") + name + "-" + std::to_string(screen.width) + "x" +
                           std::to_string(screen.height) + ".png"));
}

TEST(TripScreens, NameEntryRecordingTraceListAndTraceInBothShapes) {
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    kaviotest::SampleTown town;
    PseudoTerminal pty;
    pty.Register(kPort);
    WriteSettings(town, "mTracking_Period=dword:10\n");
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          TurnGpsOn(h);
          Receiver receiver(pty);
          EXPECT_FALSE(ChooseFromMenu(h, u"Tools", ID_RECORD_TRIP_TRACE));
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          Shoot(h, "trip-name", screen);
          TypeTripName(h, u"ROUND");
          for (int second = 1; second <= 80; ++second) receiver.Circle(h, second);
          EXPECT_EQ(LogRows(Documents(town) / "ROUND.txt").size(), 6u);
          Shoot(h, "trip-recording", screen);
          TurnGpsOff(h);

          EXPECT_FALSE(ChooseFromMenu(h, u"View", ID_VIEW_TRIP_TRACE));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          Shoot(h, "trip-trace-list", screen);
          h.Tap(h.List(IDC_PICK_LIST).rows.at(0).rect.CenterPoint());
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          Shoot(h, "trip-trace", screen);
        },
        screen);
    receiverwalk::ForgetReceiver();
  }
}

}  // namespace
