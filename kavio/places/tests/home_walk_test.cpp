// A person's Home on the running program with the sample town: Go Home routes to the kept
// position, asks for a Home when there is none, and refuses a damaged one; the save menu's
// "Save as Home" asks before it replaces the kept one. Expected points come from the town's
// layout and home texts from the independent writer of the place files.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/region_profile.h"
#include "address/tests/town_walks.h"
#include "file_size_limit.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_units.h"
#include "frame/map_view.h"
#include "navigation/tests/town_picks.h"
#include "places_files.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"

using testhost::Host;
using walktest::ChooseRow;

namespace {

constexpr int kSaveAsHomeItem = IDC_MENU_ITEM_FIRST + 1;
using kavio::kMapUnitsPerDegree;
constexpr const char* kNoHomeQuestion = "No Home found.\n\nDo you want to save a home address now ?";
constexpr const char* kReplaceQuestion = "Do you want to replace the current Home with:\n";
constexpr const char* kOldHome = "12.500000,-45.250000";

CMapView* View() { return GetMainFrame()->MapView(); }
void Command(UINT id) { GetMainFrame()->SendMessage(WM_COMMAND, id); }

std::filesystem::path HomeFile(const kaviotest::SampleTown& town) {
  return town.root.Path() / "My Documents" / "Kavio.home";
}
std::filesystem::path RecentFile(const kaviotest::SampleTown& town) {
  return town.root.Path() / "My Documents" / "Recent.Dst";
}

BinPoint House() { return walktest::HousePoint("Lepp\xC3\xA4katu", 1201); }

double Degrees(int32_t units) { return units / kMapUnitsPerDegree; }

// The point a home text names, read in the C notation whatever the locale.
std::optional<BinPoint> HomePoint(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double latitude = 0, longitude = 0;
  char comma = 0;
  if (!(in >> latitude >> comma >> longitude) || comma != ',') return std::nullopt;
  return BinPoint{static_cast<int32_t>(longitude * kMapUnitsPerDegree),
                  static_cast<int32_t>(latitude * kMapUnitsPerDegree)};
}

// Go Home without a Home, yes to the question, and the house found: the destination and the
// new Home at once.
void SaveHomeFromGoHome(Host& h) {
  h.Do([] { Command(ID_GO_HOME); });
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(), kNoHomeQuestion);
  h.Tap(h.ControlCentre(IDOK));
  walktest::FindSampleHouse(h);
  EXPECT_EQ(h.ModalDepth(), 0u);
}

struct RouteSeen {
  int routeCount, destinationCount, originCount, arrivalArmed;
  CString destinationText;
  BinPoint origin;
};

RouteSeen Seen() {
  const CMapView* v = View();
  const RouteState& s = v->routeState;
  return {s.routeCount,   s.destination.count,        s.origin.count,
          s.arrivalArmed, v->address.destinationText, s.origin.point};
}

CString HomePlaceText(const BinPoint& p) {
  CString text;
  text.Format(u"Home!!!%ld, %ld", static_cast<long>(p.y), static_cast<long>(p.x));
  return text;
}

std::vector<std::string> Played(Host& h) {
  std::vector<std::string> names;
  for (const auto& e : h.TakeSounds()) names.push_back(e.name.ToUtf8());
  return names;
}

}  // namespace

// A Home on the town: a route to it with the chime and the arrival armed, and Home the latest
// recent destination. With the GPS off and no origin the origin is set at the map's centre;
// with the GPS as the start the route leaves from its position and the bird view, on before,
// is switched on afresh rather than toggled off.
TEST(HomeWalk, GoHomeRoutesToTheHome) {
  const BinPoint gps = townmap::at(-700, -300);
  for (const bool gpsStart : {false, true}) {
    SCOPED_TRACE(gpsStart ? "GPS as the start" : "GPS off");
    kaviotest::SampleTown town;
    const BinPoint house = House();
    const std::string text = placesfiles::Home(Degrees(house.y), Degrees(house.x));
    WriteFile(HomeFile(town), text);
    const BinPoint home = *HomePoint(text);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      const BinPoint centre = h.Query<BinPoint>([] {
        BinPoint c{};
        View()->GetViewCentreMapPoint(c);
        return c;
      });
      if (gpsStart) {
        h.Do([&] {
          View()->routeState.gpsIsRouteStart = 1;
          View()->routeState.gpsPosition = gps;
          View()->proj.birdView = 1;
          GetMainFrame()->birdView = 1;
          GetMainFrame()->gpsOn = 1;
        });
      }
      h.TakeSounds();
      h.Do([] { Command(ID_GO_HOME); });
      EXPECT_EQ(h.ModalDepth(), 0u);
      const RouteSeen seen = h.Query<RouteSeen>(Seen);
      EXPECT_GT(seen.routeCount, 0);
      EXPECT_EQ(seen.arrivalArmed, 1);
      EXPECT_EQ(seen.destinationText, HomePlaceText(home));
      EXPECT_EQ(Played(h), std::vector<std::string>{"Alarm2.wav"});
      if (gpsStart) {
        EXPECT_GT(h.Query<int>([] { return GetMainFrame()->birdView; }), 0);
        EXPECT_GT(h.Query<int>([] { return View()->routeState.stops[kSavedOriginSlot].count; }), 0);
        h.Do([] { GetMainFrame()->gpsOn = 0; });
      } else {
        EXPECT_GT(seen.originCount, 0);
        EXPECT_NEAR(seen.origin.x, centre.x, kaviotest::kPickRadius);
        EXPECT_NEAR(seen.origin.y, centre.y, kaviotest::kPickRadius);
      }
    });
    EXPECT_EQ(ReadFile(RecentFile(town)), placesfiles::RecentDestinations({HomePlaceText(home).ToUtf8()}));
    EXPECT_EQ(ReadFile(HomeFile(town)), text);
  }
}

// Without a Home the question; no leaves everything, yes leads into the address lookup,
// whose house becomes the destination and the new Home.
TEST(HomeWalk, GoHomeWithoutAHomeAsksForOne) {
  for (const testhost::HostOptions& screen : citytest::kScreens) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    addresstest::TownInItsRegion town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          h.Do([] { Command(ID_GO_HOME); });
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(), kNoHomeQuestion);
          citytest::Shoot(h, "go-home-question-" + citytest::ScreenName(screen));
          h.Tap(h.ControlCentre(IDCANCEL));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_FALSE(std::filesystem::exists(HomeFile(town)));

          SaveHomeFromGoHome(h);
          EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
        },
        screen);
    const std::optional<BinPoint> home = HomePoint(ReadFile(HomeFile(town)));
    ASSERT_TRUE(home.has_value()) << ReadFile(HomeFile(town));
    walktest::ExpectNear(*home, House());
  }
}

// A home text that names no point is refused with the message; a point where no map lies
// ends Go Home after the map opener's notice. Neither changes the route, the recent
// destinations or the file.
TEST(HomeWalk, AHomeThatCannotBeReachedChangesNothing) {
  constexpr const char* kFormatError = "Home format error.";
  // The map opener's own notice, which closes by itself.
  constexpr const char* kNoMapNotice =
      "Due to precision of the map data and accuracy of GPS position Kavio may not be "
      "able to automatically open some maps if you are near the boundary.";
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"no comma", "12.5 45.25", kFormatError},
      {"letters", "north,east", kFormatError},
      {"exponent", "1e10,5", kFormatError},
      {"past the pole", "95.000000,10.000000", kFormatError},
      {"no map there", placesfiles::Home(-30.0, 120.0), kNoMapNotice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    WriteFile(HomeFile(town), c.text);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      h.Do([] { Command(ID_GO_HOME); });
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(), c.message);
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      const RouteSeen seen = h.Query<RouteSeen>(Seen);
      EXPECT_EQ(seen.routeCount, 0);
      EXPECT_EQ(seen.destinationCount, 0);
      EXPECT_EQ(seen.originCount, 0);
    });
    EXPECT_FALSE(std::filesystem::exists(RecentFile(town)));
    EXPECT_EQ(ReadFile(HomeFile(town)), c.text);
  }
}

// "Save as Home" over a kept Home asks first: yes replaces it with the house, no keeps it,
// and a Home that cannot be written is told ("Create File Error") with the old one kept.
TEST(HomeWalk, SaveAsHomeAsksBeforeReplacing) {
  enum Outcome { kReplaced, kKept, kWriteFailed };
  const struct {
    const char* name;
    int answer;
    Outcome outcome;
  } cases[] = {
      {"yes", IDOK, kReplaced},
      {"no", IDCANCEL, kKept},
      {"write fails", IDOK, kWriteFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addresstest::TownInItsRegion town;
    WriteFile(HomeFile(town), kOldHome);
    std::string question;
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      walktest::SaveTheSampleHouse(h);
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      ASSERT_EQ(h.ControlText(kSaveAsHomeItem), CString(u"Save as Home"));
      h.Tap(h.ControlCentre(kSaveAsHomeItem));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      question = h.ControlText(IDC_MESSAGE_TEXT).ToUtf8();
      {
        std::optional<FileSizeLimit> limit;
        if (c.outcome == kWriteFailed) {
          ASSERT_TRUE(limit.emplace(4).Set());
        }
        h.Tap(h.ControlCentre(c.answer));
      }
      if (c.outcome == kWriteFailed) {
        ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
        EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(), "Create File Error");
        h.Tap(h.ControlCentre(IDOK));
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
    });
    const std::string kept = ReadFile(HomeFile(town));
    ASSERT_EQ(question.rfind(kReplaceQuestion, 0), 0u) << question;
    const std::optional<BinPoint> asked = HomePoint(question.substr(std::string(kReplaceQuestion).size()));
    ASSERT_TRUE(asked.has_value()) << question;
    walktest::ExpectNear(*asked, House());
    if (c.outcome == kReplaced) {
      EXPECT_EQ(kept, question.substr(std::string(kReplaceQuestion).size()));
    } else {
      EXPECT_EQ(kept, kOldHome);
    }
  }
}

// Under a comma locale the Home is still written with a decimal point, and read back: Go Home
// reaches the same house.
TEST(HomeWalk, AHomeUnderACommaLocale) {
  constexpr const char* kCommaLocale = "de_DE.UTF-8";
  if (!std::setlocale(LC_ALL, kCommaLocale)) GTEST_SKIP() << kCommaLocale << " is not installed";
  std::setlocale(LC_ALL, "C");
  const char* saved = std::getenv("LC_ALL");
  const std::string before = saved ? saved : "";
  ::setenv("LC_ALL", kCommaLocale, 1);
  addresstest::TownInItsRegion town;
  CString destination;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    SaveHomeFromGoHome(h);
    h.Do([] { Command(ID_GO_HOME); });
    EXPECT_EQ(h.ModalDepth(), 0u);
    destination = h.Query<CString>([] { return View()->address.destinationText; });
  });
  if (saved)
    ::setenv("LC_ALL", before.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C");
  const std::string text = ReadFile(HomeFile(town));
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 1) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 2) << text;
  const std::optional<BinPoint> home = HomePoint(text);
  ASSERT_TRUE(home.has_value()) << text;
  walktest::ExpectNear(*home, House());
  EXPECT_EQ(destination, HomePlaceText(*home));
}
