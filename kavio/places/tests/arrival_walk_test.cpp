// A car that stands with its GPS at a place and then chooses that place as the destination:
// by Go Home, from Recent Destinations and through the address search. The car is there
// already: the program says so and clears the route, as the arrival along a route does, and
// never shows the route failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "address/tests/region_profile.h"
#include "address/tests/town_walks.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_units.h"
#include "frame/map_view.h"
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

using testhost::Host;

namespace {

constexpr int kFinland = 8;
constexpr int kFinlandSouth = 1;
constexpr int kArrivalMessageMs = 20000;
constexpr int kStandingSeconds = 3;

CMapView* View() { return GetMainFrame()->MapView(); }
void Command(UINT id) { GetMainFrame()->SendMessage(WM_COMMAND, id); }

std::filesystem::path Documents(const kaviotest::SampleTown& town) { return town.root.Path() / "My Documents"; }

double Degrees(int32_t units) { return kavio::DegreesFromMapUnits(units); }

std::string RecentText(const BinPoint& p) {
  return "PIHATIE!LEHTOLA!12!!" + std::to_string(p.y) + ", " + std::to_string(p.x);
}

enum class Way { kHome, kRecent, kSearch };

void Choose(Host& h, Way way) {
  switch (way) {
    case Way::kHome: h.Do([] { Command(ID_GO_HOME); }); break;
    case Way::kRecent:
      h.Do([] { Command(ID_FIND_RECENT_DESTINATIONS); });
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      citytest::TapRow(h, 0);
      h.Tap(h.ControlCentre(IDOK));
      break;
    case Way::kSearch:
      // Go Home without a Home leads into the address search; its house is the destination.
      h.Do([] { Command(ID_GO_HOME); });
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      h.Tap(h.ControlCentre(IDOK));
      walktest::FindSampleHouse(h);
      break;
  }
}

TEST(ArrivalWalk, ChoosingThePlaceWhereTheCarStandsIsAnArrival) {
  const BinPoint pihatie = townmap::at(-700, -300);
  const struct {
    const char* name;
    Way way;
    BinPoint standing;
  } cases[] = {
      {"Go Home", Way::kHome, pihatie},
      {"Recent Destinations", Way::kRecent, pihatie},
      {"address search", Way::kSearch, walktest::HousePoint("Lepp\xC3\xA4katu", 1201)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    addresstest::WriteRegion(town.root, kFinland, kFinlandSouth);
    if (c.way == Way::kHome)
      WriteFile(Documents(town) / "Kavio.home", placesfiles::Home(Degrees(pihatie.y), Degrees(pihatie.x)));
    if (c.way == Way::kRecent)
      WriteFile(Documents(town) / "Recent.Dst", placesfiles::RecentDestinations({RecentText(pihatie)}));
    PseudoTerminal pty;
    pty.Register(u"COM4:");
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      receiverwalk::TurnGpsOn(h, u"COM4:");
      nmea_test::ReceiverModel model("GP", {2026, 12, 12, 15, 4, 5}, 8);
      const nmea_test::DrivePoint still{Degrees(c.standing.y), Degrees(c.standing.x), 0, 0};
      for (int s = 0; s < kStandingSeconds; ++s) receiverwalk::SendSecond(h, pty, model.Second(still));
      ASSERT_EQ(h.Query<int>([] { return View()->routeState.gpsIsRouteStart; }), 1);
      h.TakeSounds();

      Choose(h, c.way);
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8().substr(0, 21), "Arrive at Destination");
      std::vector<std::u16string> heard;
      for (const platform::SoundEvent& e : h.TakeSounds()) heard.push_back(e.name.str());
      ASSERT_FALSE(heard.empty());
      EXPECT_TRUE(heard.back().ends_with(u"dest.wav"));
      h.Advance(kArrivalMessageMs);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
      EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
      h.Do([] { GetMainFrame()->StopGps(); });
    });
    theNmeaReceiver.ResetFix();
  }
}

// The shape points of the road nearest (east, north) metres from the town's centre, in the
// order the map keeps them.
std::vector<BinPoint> RoadPoints(Host& h, double east, double north) {
  return h.Query<std::vector<BinPoint>>([east, north] {
    constexpr int32_t kRadius = 3000;
    Geodexer* reader = View()->reader;
    const BinPoint p = townmap::at(east, north);
    GeodexerCatFilter(reader, 'R', "7");
    RouteRecord hit{}, whole{};
    int32_t overflow = 0;
    std::vector<BinPoint> road;
    if (TgxBinFeatureNearest(reader, p.x, p.y, kRadius, 0, -1, &hit, 1, &overflow) != 1 ||
        TgxFeatureID(reader, hit, &whole) != 1)
      return road;
    BinPoint* points = nullptr;
    const int32_t count = TgxBinFeaturePoints(reader, whole.ref.key, whole.ref.source | uint32_t{whole.ref.part} << 16,
                                              whole.feature | uint32_t{whole.firstPoint} << 16,
                                              whole.lastPoint | uint32_t{whole.flags} << 16, &points);
    if (count > 0) road.assign(points, points + count);
    return road;
  });
}

// Degrees true from a to b.
double CourseBetween(const BinPoint& a, const BinPoint& b) {
  const double north = Degrees(b.y - a.y);
  const double east = Degrees(b.x - a.x) * std::cos(Degrees(a.y) * std::numbers::pi / 180);
  const double course = std::atan2(east, north) * 180 / std::numbers::pi;
  return course < 0 ? course + 360 : course;
}

// A car driving towards a destination further along the same piece of road (one map feature,
// its points 250 m apart) chooses it: the route is made from where the car is, with no
// failure box. Northbound along the motorway's points 1 km ahead, and westbound against the
// main road's points 500 m ahead.
TEST(ArrivalWalk, ADestinationAheadOnTheCarsRoadIsRouted) {
  constexpr double kKnots = 40;
  const struct {
    const char* name;
    double east, north;  // a spot beside the road
    size_t from, car, destination;
  } cases[] = {
      {"I-75 northbound", 3900, 3000, 1, 2, 6},
      {"US-23 westbound", 5500, -150, 4, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    addresstest::WriteRegion(town.root, kFinland, kFinlandSouth);
    PseudoTerminal pty;
    pty.Register(u"COM4:");
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      const std::vector<BinPoint> road = RoadPoints(h, c.east, c.north);
      ASSERT_GT(road.size(), std::max({c.from, c.car, c.destination}));
      const BinPoint from = road[c.from], car = road[c.car], destination = road[c.destination];
      WriteFile(Documents(town) / "Recent.Dst",
                placesfiles::RecentDestinations(
                    {"ROAD!LEHTOLA!!!" + std::to_string(destination.y) + ", " + std::to_string(destination.x)}));

      receiverwalk::TurnGpsOn(h, u"COM4:");
      nmea_test::ReceiverModel model("GP", {2026, 12, 12, 15, 4, 5}, 8);
      const double course = CourseBetween(from, car);
      for (const BinPoint& p : {from, car})
        receiverwalk::SendSecond(h, pty, model.Second({Degrees(p.y), Degrees(p.x), kKnots, course}));
      ASSERT_EQ(h.Query<int>([] { return View()->routeState.gpsIsRouteStart; }), 1);

      Choose(h, Way::kRecent);
      if (h.TopDialogId() == IDD_MESSAGE) ADD_FAILURE() << h.ControlText(IDC_MESSAGE_TEXT).ToUtf8();
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
      h.Do([] { GetMainFrame()->StopGps(); });
    });
    theNmeaReceiver.ResetFix();
  }
}

}  // namespace
