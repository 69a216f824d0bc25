// Routes the running program gives a driver on the sample town, through its own request (the
// ends as a double tap sets them, the route option as the Options dialog applies it, New Route):
// one-way roads only in their direction, the motorway taken and left as the option says,
// "Shortest" and "Fastest" apart where the town's speeds differ, a right turn where the
// alternative is a way round the blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"

using testhost::Host;

namespace {

// The route options as the Options dialog numbers them.
constexpr int kFastest = 0, kShortest = 1, kNoHighways = 2;
constexpr size_t kTextBytes = 256;

CMapView* View() { return GetMainFrame()->MapView(); }

struct Spot {
  double east, north;  // metres from the town's centre
};

// The road whose line passes nearest the spot.
RouteRecord RoadAt(Spot s) {
  constexpr int32_t kRadius = 200;
  const BinPoint p = townmap::at(s.east, s.north);
  GeodexerCatFilter(View()->reader, 'R', "7");
  RouteRecord found[1] = {};
  int32_t overflow = 0;
  EXPECT_EQ(TgxBinFeatureNearest(View()->reader, p.x, p.y, kRadius, 0, -1, found, 1, &overflow), 1)
      << s.east << " " << s.north;
  return found[0];
}

bool Drives(const std::vector<RouteRecord>& route, Spot s) {
  const RouteRecord road = RoadAt(s);
  for (const RouteRecord& r : route)
    if (RouteRecordSameFeature(&r, &road)) return true;
  return false;
}

// The road's code and name as read in the record's direction of travel. The reader swaps a
// one-way mark when the record runs against the points' order, so a code marked '-' is a
// one-way road driven against its direction.
struct RoadTexts {
  std::string code, name;
};

RoadTexts TextsOf(const RouteRecord& r) {
  char code[kTextBytes] = {}, roadClass[kTextBytes] = {}, name[kTextBytes] = {};
  TgxFeatureOneAttr(View()->reader, r.ref.key, r.ref.source | uint32_t{r.ref.part} << 16,
                    r.feature | uint32_t{r.firstPoint} << 16, r.lastPoint | uint32_t{r.flags} << 16, 0, code, roadClass,
                    name);
  return {code, name};
}

bool AgainstOneWay(const RouteRecord& r) {
  const std::string code = TextsOf(r).code;
  return code.size() > 3 && code[3] == '-';
}

std::string Describe(const std::vector<RouteRecord>& route) {
  std::string out;
  for (const RouteRecord& r : route) {
    const RoadTexts t = TextsOf(r);
    out += t.name + " (" + t.code + ") ";
  }
  return out;
}

// The route of New Route between the roads at the two spots, set as a double tap on a street
// sets each end, under the route option chosen after them (a pick refuses a motorway while
// No Hwy holds); a question that no route was found is answered no.
std::vector<RouteRecord> RouteOf(Host& h, Spot from, Spot to, int option, bool* asked) {
  h.Do([=] {
    CMapView* view = View();
    EXPECT_EQ(view->SetOriginAtPoint(townmap::at(from.east, from.north)), 1);
    EXPECT_EQ(view->SetDestinationAtPoint(townmap::at(to.east, to.north)), 1);
    view->ApplyRouteOption(option);
  });
  h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW); });
  *asked = h.TopDialogId() == IDD_MESSAGE;
  if (*asked) h.Tap(h.ControlCentre(IDCANCEL));
  return h.Query<std::vector<RouteRecord>>([] { return View()->routeState.route; });
}

// Spots on the roads the cases name.
constexpr Spot kMotorway{4000, 700};
constexpr Spot kEastEntryRamp{4250, 150};  // from US-23 east of the bridge onto I-75 north
constexpr Spot kWestExitRamp{3750, 150};   // from I-75 south onto US-23 west of the bridge
constexpr Spot kRoundabout{-21, -21};      // its south-west quarter
constexpr Spot kRoundaboutNorthWest{-21, 21};
constexpr Spot kVaahterarinne{-200, 100};   // second street north off Keskuskatu west of the square
constexpr Spot kHaapakujaSouth{-400, 50};   // fourth street north off Keskuskatu west of the square
constexpr Spot kHaapakujaNorth{-400, 150};  // the same street's next block
constexpr Spot kOffJalavatie{-200, 250};    // the first street off one-way Jalavatie eastward

// Every route keeps to the one-way roads' directions (the ramps, the roundabout, Jalavatie
// eastward); each case names roads it must drive and roads it must not.
TEST(SampleTownRoutes, ADriversRoutesFollowTheRoadsAndTheRouteOption) {
  const struct {
    const char* what;
    Spot from, to;
    int option;
    std::vector<Spot> drives, avoids;
    bool routed;
  } cases[] = {
      {"a long trip takes the motorway, onto it by the ramp made for its direction",
       {600, 0},
       {3700, 10400},
       kFastest,
       {kMotorway, kEastEntryRamp},
       {kWestExitRamp},
       true},
      {"with No Hwy the same trip has no way onto the motorway", {600, 0}, {3700, 10400}, kNoHighways, {}, {}, false},
      // Westward along Jalavatie is 200 m; the route leaves it eastward and comes round.
      {"a one-way street is left in its direction", {-250, 300}, {-450, 300}, kFastest, {kOffJalavatie}, {}, true},
      // Three quarters of the roundabout are longer than the streets round the square, but on
      // the main streets and with fewer turns.
      {"Fastest through the square", {-250, 0}, {0, 250}, kFastest, {kRoundabout}, {kVaahterarinne}, true},
      {"Shortest round it on the streets", {-250, 0}, {0, 250}, kShortest, {kVaahterarinne}, {kRoundabout}, true},
      // From Tuomiväylä northward the way round the square turns left three times, onto
      // Leppäkatu, Haapakuja and Tuomipolku; from Keskuskatu the way through it turns right.
      {"right turns through the square rather than three left turns round it",
       {600, 0},
       {-350, 100},
       kFastest,
       {kRoundaboutNorthWest, kHaapakujaSouth},
       {kHaapakujaNorth},
       true},
  };
  kaviotest::SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      bool asked = false;
      const std::vector<RouteRecord> route = RouteOf(h, c.from, c.to, c.option, &asked);
      EXPECT_EQ(asked, !c.routed);
      EXPECT_EQ(route.empty(), !c.routed);
      h.Do([&] {
        SCOPED_TRACE(c.what);  // the program's thread keeps its own traces
        const std::string roads = Describe(route);
        for (const RouteRecord& r : route) EXPECT_FALSE(AgainstOneWay(r)) << roads;
        for (const Spot& s : c.drives) EXPECT_TRUE(Drives(route, s)) << s.east << " " << s.north << ": " << roads;
        for (const Spot& s : c.avoids) EXPECT_FALSE(Drives(route, s)) << s.east << " " << s.north << ": " << roads;
      });
    }
  });
}

}  // namespace
