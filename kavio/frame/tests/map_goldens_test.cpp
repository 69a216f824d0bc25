// Golden screenshots of the map on the sample town, compared pixel for pixel: headless
// drawing is deterministic (our rasteriser, fixed fonts, the manual clock), so any change
// of a pixel is a change of the picture. scripts/update-goldens.sh draws them afresh.
#include <gtest/gtest.h>

#include <pathwerk.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/render_tables.h"
#include "frame/utility.h"
#include "navigation/nmea_receiver.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

CKavio6Doc* Doc() { return dynamic_cast<CKavio6Doc*>(GetMainFrame()->GetActiveDocument()); }
CMapView* View() { return GetMainFrame()->MapView(); }

using kaviotest::SampleTown;

// What a golden shows: the centre in metres from the town's middle, the scale, the
// bird-view level, the colours, the rotation.
struct Shot {
  const char* name;
  double east, north;
  int scale;
  int birdLevel = 0;
  int night = 0;
  double rotation = 0;
};

void Show(const Shot& s) {
  CMapView* view = View();
  view->nightColours = s.night;
  view->background = RenderSchemeFor(s.night).background;
  view->routeColour = RenderSchemeFor(s.night).route;
  view->proj.headingUp = s.rotation != 0;
  view->SetViewRotation(s.rotation);
  if (view->proj.birdView != s.birdLevel) {
    view->proj.birdView = s.birdLevel;
    view->ComputeBirdViewTables();
  }
  const BinPoint centre = townmap::at(s.east, s.north);
  view->SetCenter(centre.x, centre.y);
  view->SetScale(s.scale);
  view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right, view->proj.client.bottom);
  CClientDC dc(view);
  view->RenderMap(&dc);
}

void ExpectGolden(Host& h, const std::string& name) {
  const Host::GoldenResult r =
      h.CompareWithGolden(KAVIO_GOLDEN_DIR "/" + name + ".png", KAVIO_SCREENSHOT_DIR "/golden-failures");
  EXPECT_TRUE(r.matched) << r.message;
}

TEST(MapGoldens, TheTownAtEachBandInBirdViewAndAtNight) {
  const Shot shots[] = {
      {"town-scale-8", 0, -40, 8},          // close up: casings, the roundabout's arrows and name
      {"town-scale-50", 0, 0, 50},          // the town
      {"town-scale-150", 1500, 0, 150},     // town and interchange
      {"region-scale-270", 2000, 0, 270},   // main roads and the motorway
      {"region-scale-400", 0, 0, 400},      // motorways, main roads, villages
      {"region-scale-600", -2000, 0, 600},  // the lake and the whole region
      {"town-bird-view-1", 0, -300, 8, 1},
      {"town-bird-view-2", 0, -300, 8, 2},
      {"town-night-scale-50", 0, 0, 50, 0, 1},          // the park's night green
      {"region-night-scale-600", -2000, 0, 600, 0, 1},  // background and lake
      {"town-night-bird-view", 0, -300, 8, 2, 1},
      // Heading up on a course of 30 degrees: a turn that mixes both axes.
      {"town-heading-up-course-30", 0, 0, 50, 0, 0, -30},
  };
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const Shot& s : shots) {
      h.Do([&] { Show(s); });
      ExpectGolden(h, s.name);
    }
  });
}

TEST(MapGoldens, LandscapeScreen) {
  SampleTown town;
  Host::RunProgram(
      theApp, {town.Map()},
      [&](Host& h) {
        h.Do([] { Show({"", 0, 0, 50}); });
        ExpectGolden(h, "town-landscape-scale-50");
        h.Do([] {
          Doc()->CloseAllMaps();
          CClientDC dc(View());
          View()->RenderMap(&dc);
        });
        ExpectGolden(h, "start-picture-landscape");
      },
      testhost::HostOptions{320, 240});
}

// A route found by the route engine across the town, handed to the view as route planning
// does, with its two ends' candidates and marks. Until route planning installs the program's
// road pricing, every road costs the same and one-way streets are kept.
constexpr int32_t kAttachRadius = 400;  // about 60 m
constexpr int kAttachRoom = 8;
constexpr int32_t kMinCost = 1024;

void PlainRoadPricing(const AttributeList* in, uintptr_t, void* out, uintptr_t) {
  const AttributeItem* road = nullptr;
  for (int32_t i = 0; i < in->count && !road; ++i)
    if (std::strlen(in->items[i].code) >= 3 && in->items[i].code[1] == '7' && in->items[i].code[2] == '1')
      road = &in->items[i];
  const char oneWay = road ? road->code[3] : 0;
  auto* info = static_cast<FeatureTravelInfo*>(out);
  auto fill = [](TravelHalf& half, bool open) {
    half.level = static_cast<int8_t>(open ? 1 : -1);
    half.costA = half.costB = kMinCost;
  };
  fill(info->along, road && oneWay != '-');
  fill(info->against, road && oneWay != '+');
}

void NoSegmentPricing(const AttributeList*, uintptr_t, void*, uintptr_t) {}

RouteEnd EndAt(Geodexer* reader, BinPoint point) {
  RouteEnd end;
  end.point = point;
  GeodexerCatFilter(reader, 'R', "7");
  int32_t overflow = 0;
  end.count = std::max(0, static_cast<int>(TgxBinFeatureNearest(reader, point.x, point.y, kAttachRadius, 0, -1,
                                                                end.candidates, kAttachRoom, &overflow)));
  return end;
}

// The route's records; empty when none was found. A stop is marked with its candidates
// where the route's middle record starts (the search itself runs from end to end).
std::vector<RouteRecord> FindRoute(RouteState& state) {
  Geodexer* reader = Doc()->reader;
  PathwerkAttrInterp(reader, PlainRoadPricing, NoSegmentPricing, 0, kMinCost);
  state.origin = EndAt(reader, townmap::at(-700, -300));
  state.destination = EndAt(reader, townmap::at(500, 600));
  if (state.origin.count == 0 || state.destination.count == 0) return {};
  if (PathwerkFind(Doc()->route, state.origin.candidates, state.origin.count, state.destination.candidates,
                   state.destination.count) <= 0)
    return {};
  int32_t count = 0;
  const RouteRecord* found = nullptr;
  if (PathwerkRetrieve(Doc()->route, &count, &found) != 1) return {};
  std::vector<RouteRecord> route(found, found + count);
  const RouteRecord& middle = route[route.size() / 2];
  BinPoint* points = nullptr;
  if (TgxBinFeaturePoints(reader, middle.ref.key, middle.ref.source | static_cast<uint32_t>(middle.ref.part) << 16,
                          middle.feature | static_cast<uint32_t>(middle.firstPoint) << 16,
                          middle.lastPoint | static_cast<uint32_t>(middle.flags) << 16, &points) > 0) {
    state.stops[0] = EndAt(reader, points[0]);
    state.stopOrder[0] = 0;
    state.stopCount = 1;
  }
  return route;
}

TEST(MapGoldens, RouteFromTheRouteEngineFlatAndInBirdView) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const int count = h.Query<int>([] {
      RouteState& state = View()->routeState;
      state.route = FindRoute(state);
      state.routeCount = static_cast<int>(state.route.size());
      return state.routeCount;
    });
    ASSERT_GT(count, 1);

    // Flat: the whole route with its marks; the route's colour along it.
    struct Drawn {
      int routePieces = 0;
      bool origin = false, destination = false, stop = false;
    };
    auto drawn = [](const Shot& s) {
      ui::DrawRecorder recorder;
      Show(s);
      Drawn d;
      // Lines flat, ribbon quadrilaterals in bird view.
      for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Polyline))
        d.routePieces += c.penColour == View()->routeColour;
      for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Polygon))
        d.routePieces += c.filled && c.brushColour == View()->routeColour;
      d.origin = !recorder.Icons(218).empty();
      d.destination = !recorder.Icons(217).empty();
      d.stop = !recorder.Icons(270).empty();
      return d;
    };
    const Drawn flat = h.Query<Drawn>([&] { return drawn({"", -100, 150, 50}); });
    EXPECT_GE(flat.routePieces, count);
    EXPECT_TRUE(flat.origin);
    EXPECT_TRUE(flat.destination);
    EXPECT_TRUE(flat.stop);
    ExpectGolden(h, "route-scale-50");

    // Bird view at the start, looking along the first street: the ribbon leads away.
    const Drawn bird = h.Query<Drawn>([&] { return drawn({"", -700, -300, 8, 2, 0, 0}); });
    EXPECT_GT(bird.routePieces, 0);
    EXPECT_TRUE(bird.origin);
    ExpectGolden(h, "route-bird-view");

    // Driving it: the GPS cursor at the start, five friends' marks (of seven), the rose
    // pointing at the destination.
    const bool cursor = h.Query<bool>([] {
      CMainFrame* frame = GetMainFrame();
      CMapView* view = View();
      frame->gpsOn = 1;
      view->compassStyle = 0;
      view->routeState.gpsIsRouteStart = 1;
      GpsFix fix = theNmeaReceiver.Snapshot();
      const BinPoint start = townmap::at(-700, -250);
      fix.longitude = start.x * kDegreesPerMapUnit;
      fix.latitude = start.y * kDegreesPerMapUnit;
      fix.course = 0;
      theNmeaReceiver.Publish(fix);
      frame->friendCount = 7;
      frame->friends.selectedCount = 1;
      for (int i = 0; i < kMaxFriends; ++i) {
        frame->friends.selected[i] = 1;
        const BinPoint at = townmap::at(-800 + 50 * i, -150 + 20 * i);
        frame->friends.positions[i] = POINT{at.x, at.y};
      }
      ui::DrawRecorder recorder;
      Show({"", -700, -250, 16});
      int friendMarks = 0;
      for (UINT id = 265; id <= 269; ++id) friendMarks += static_cast<int>(recorder.Icons(id).size());
      frame->gpsOn = 0;
      return friendMarks == kMaxFriends && !recorder.Icons(600).empty();
    });
    EXPECT_TRUE(cursor);
    ExpectGolden(h, "route-gps-cursor-rose-friends");
  });
}

TEST(MapGoldens, StartPictureWithoutMaps) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.Do([] {
      CClientDC dc(View());
      View()->RenderMap(&dc);
    });
    ExpectGolden(h, "start-picture");
  });
}

}  // namespace
