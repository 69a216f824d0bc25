// The map render on the sample town: priority bands, areas and roads where the map has
// them, labels and shields, place names by level, the route walk, bird view and the start
// picture without maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/label_draw.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/render_tables.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

CKavio6Doc* Doc() { return dynamic_cast<CKavio6Doc*>(GetMainFrame()->GetActiveDocument()); }
CMapView* View() { return GetMainFrame()->MapView(); }

using kaviotest::SampleTown;

// Shows the map at `centre` (metres from the town's middle) and renders it.
void RenderAt(CDC& dc, double east, double north, int scale, int birdLevel = 0) {
  CMapView* view = View();
  if (view->proj.birdView != birdLevel) {
    view->proj.birdView = birdLevel;
    view->ComputeBirdViewTables();
  }
  const BinPoint centre = townmap::at(east, north);
  view->SetCenter(centre.x, centre.y);
  view->SetScale(scale);
  view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right, view->proj.client.bottom);
  view->RenderMap(&dc);
}

bool HasText(const ui::DrawRecorder& recorder, const std::string& utf8) {
  return recorder.FindText(CString::FromUtf8(utf8)).has_value();
}

// Share of the pixels in the box around (x, y) that have the colour.
double Share(CDC& dc, POINT at, int half, COLORREF colour) {
  int hits = 0, all = 0;
  for (int y = at.y - half; y <= at.y + half; ++y)
    for (int x = at.x - half; x <= at.x + half; ++x, ++all) hits += dc.GetPixel(x, y) == colour;
  return static_cast<double>(hits) / all;
}

TEST(MapRender, PriorityBandsAndBirdViewSky) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Band {
      int scale, bird, minPriority, lowPriority;
    } bands[] = {{49, 0, 1, 1}, {50, 0, 1, 2}, {600, 0, 4, 4}, {8, 2, 1, 1}};
    for (const Band& b : bands) {
      const std::pair<int, int> got = h.Query<std::pair<int, int>>([&] {
        CClientDC dc(View());
        RenderAt(dc, 0, 0, b.scale, b.bird);
        return std::pair{View()->minPriority, View()->lowPriority};
      });
      EXPECT_EQ(got.first, b.minPriority) << b.scale;
      EXPECT_EQ(got.second, b.lowPriority) << b.scale;
      h.Screenshot(KAVIO_SCREENSHOT_DIR "/render-scale-" + std::to_string(b.scale) + (b.bird ? "-bird" : "") + ".png");
    }
    // Bird view: the sky over the top rows, the horizon band mixed in from the last sky row.
    const bool sky = h.Query<bool>([] {
      ui::DrawRecorder recorder;
      CClientDC dc(View());
      RenderAt(dc, 0, -300, 8, 2);
      const int rows = View()->proj.horizonRows, width = View()->proj.client.Width();
      bool copied = false, mixed = false;
      for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Blit)) {
        copied |= c.rop == SRCCOPY && c.rect == CRect(0, 0, width, rows);
        mixed |= c.rop == SRCINVERT && c.rect == CRect(0, rows - 1, width, 2 * rows - 1);
      }
      return rows > 0 && copied && mixed;
    });
    EXPECT_TRUE(sky);
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/render-bird-view.png");
  });
}

// Colours where the map has its lake, its park and each kind of road; names and shields.
TEST(MapRender, AreasRoadsNamesAndShieldsWhereTheMapHasThem) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Areas {
      double lake, park;
    };
    const Areas areas = h.Query<Areas>([] {
      CClientDC dc(View());
      Areas a{};
      RenderAt(dc, -6000, -8000, 150);
      a.lake = Share(dc, View()->proj.client.CenterPoint(), 10, 0xFFC000);
      RenderAt(dc, 240, 240, 8);
      a.park = Share(dc, View()->proj.client.CenterPoint(), 10, 0x4BC04B);
      return a;
    });
    EXPECT_GT(areas.lake, 0.8);
    EXPECT_GT(areas.park, 0.8);

    // Each road's fill under the middle of its longest segment on the screen (close up:
    // the lightened colour; minor streets are thin dashes and left out).
    struct Roads {
      int checked = 0, matched = 0, namesDrawn = 0;
      std::set<char> classes;
      bool usShield = false, stateShield = false, interstateShield = false;
      std::string misses;
    };
    auto survey = [](double east, double north, Roads& r) {
      ui::DrawRecorder recorder;
      CClientDC dc(View());
      RenderAt(dc, east, north, 50);
      CMapView* view = View();
      Geodexer* reader = view->reader;
      GeodexerCatFilter(reader, 1, "7");
      GeodexerCatFilter(reader, 0, nullptr);
      GeodexerCatFilter(reader, 2, nullptr);
      GeodexerCatFilter(reader, 'B', nullptr);
      GeodexerReset(reader);
      char code[6], name[51], value[251];
      BinPoint* points = nullptr;
      std::set<std::string> names;
      for (int32_t n;
           (n = TgxBinReaderNextFeature(reader, code, name, value, nullptr, nullptr, &points)) > 0 || n == -1;) {
        if (n < 2 || name[0] == '4') continue;
        const LineStyle style = LineStyleFor(code[1], name, view->minPriority);
        const COLORREF fill = LightenColour(style.colour);
        for (int i = 0; i + 1 < n; ++i) {
          POINT a, b;
          view->MapToScreen(points[i].x, points[i].y, a);
          view->MapToScreen(points[i + 1].x, points[i + 1].y, b);
          const POINT mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
          if (!CRect(20, 20, view->proj.client.right - 20, view->proj.client.bottom - 60).PtInRect(mid)) continue;
          if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 6) continue;
          ++r.checked;
          r.classes.insert(name[0]);
          if (Share(dc, mid, 1, fill) > 0) {
            ++r.matched;
          } else {
            r.misses += std::string(name) + " ";
          }
          break;
        }
        if (value[0] && value[0] != ':') names.insert(value);
      }
      for (const std::string& n : names) r.namesDrawn += HasText(recorder, n);
      r.usShield |= !recorder.Icons(148).empty();
      r.stateShield |= !recorder.Icons(149).empty();
      r.interstateShield |= !recorder.Icons(147).empty();
    };
    const Roads roads = h.Query<Roads>([&] {
      Roads r;
      survey(0, 0, r);     // the town: streets, main streets, the roundabout
      survey(4000, 0, r);  // the interchange: motorway, ramps, main road
      return r;
    });
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/render-interchange.png");
    EXPECT_GE(roads.checked, 20);
    // A label may lie over a road's middle here and there.
    EXPECT_GE(roads.matched * 10, roads.checked * 9) << roads.misses;
    // The roundabout's arcs are too short at this scale to be checked.
    EXPECT_EQ(roads.classes, (std::set<char>{'1', '2', '3', '9'}));
    EXPECT_GE(roads.namesDrawn, 4);
    EXPECT_TRUE(roads.usShield || roads.stateShield);
    EXPECT_TRUE(roads.interstateShield);
  });
}

// Places of priority 1 are named only where the band's low priority is 1 (scale 8), those
// of priority 2 also at 50, where the pass runs at levels 3 and 2.
TEST(MapRender, PlaceNamesByLevel) {
  SampleTown town;
  const townmap::GeneratedMap map = townmap::lehtola();
  const townmap::Feature* first = nullptr;
  const townmap::Feature* second = nullptr;
  for (const townmap::Feature& f : map.features) {
    if (f.code.size() < 3 || f.code[2] != '0' || f.code[1] != '3') continue;
    if (!first && f.code[0] == '1') first = &f;
    if (!second && f.code[0] == '2') second = &f;
  }
  ASSERT_TRUE(first && second);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    auto named = [&](const townmap::Feature& place, int scale) {
      return h.Query<bool>([&] {
        ui::DrawRecorder recorder;
        CClientDC dc(View());
        const BinPoint at = place.points[0];
        View()->SetCenter(at.x, at.y);
        View()->SetScale(scale);
        // The place in the middle of the map, clear of the buttons at the bottom.
        const CRect client = View()->proj.client;
        View()->SetExtents(client.left, client.top, client.right, client.bottom);
        View()->RenderMap(&dc);
        return HasText(recorder, place.value);
      });
    };
    EXPECT_TRUE(named(*first, 8));
    EXPECT_FALSE(named(*first, 50));
    EXPECT_TRUE(named(*second, 50));
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/render-roundabout.png");
  });
}

// A route of 12 far-off records, the visible ones and 12 far-off again: the walks from
// both ends stop in the far parts, the walk from the current index draws the middle.
bool OnScreen(CMapView* view, const BinPoint* points, int n) {
  for (int i = 0; i < n; ++i) {
    POINT s;
    view->MapToScreen(points[i].x, points[i].y, s);
    if (CRect(60, 60, view->proj.client.right - 60, view->proj.client.bottom - 60).PtInRect(s)) return true;
  }
  return false;
}

TEST(MapRender, RouteWhoseMiddleAloneIsOnScreen) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Drawn {
      int visible;
      bool routeColour;
    };
    const Drawn drawn = h.Query<Drawn>([] {
      CMapView* view = View();
      CClientDC dc(view);
      Geodexer* reader = view->reader;
      std::vector<RouteRecord> near, far;
      auto collect = [&](double east, std::vector<RouteRecord>& out) {
        // The render's query window around the place, then the filters for roads.
        RenderAt(dc, east, 0, 50);
        GeodexerCatFilter(reader, 1, "7");
        GeodexerCatFilter(reader, 0, nullptr);
        GeodexerCatFilter(reader, 2, nullptr);
        GeodexerCatFilter(reader, 'B', nullptr);
        GeodexerReset(reader);
        RouteRecord piece{};
        BinPoint* points = nullptr;
        char code[6];
        for (int32_t n;
             (n = TgxBinReaderNextFeature(reader, code, nullptr, nullptr, nullptr, &piece, &points)) > 0 || n == -1;)
          if (n >= 2 && (east != 0 || OnScreen(view, points, n))) out.push_back(piece);
      };
      collect(9000, far);
      collect(0, near);
      if (near.size() < 3 || far.size() < 24) return Drawn{-static_cast<int>(near.size()), 0};
      std::vector<RouteRecord> route(far.begin(), far.begin() + 12);
      route.insert(route.end(), near.begin(), near.begin() + 3);
      route.insert(route.end(), far.begin() + 12, far.begin() + 24);
      view->routeState.route = route;
      view->routeState.routeCount = static_cast<int>(route.size());
      view->routeState.currentIndex = 13;
      ui::DrawRecorder recorder;
      RenderAt(dc, 0, 0, 50);
      Drawn d{};
      for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Polyline))
        if (c.penColour == view->routeColour && c.penStyle == PS_DASH) ++d.visible;
      // The route's colour is no colour of the map itself.
      const CRect c = view->proj.client;
      d.routeColour = Share(dc, c.CenterPoint(), std::min(c.Width(), c.Height()) / 2 - 1, view->routeColour) > 0;
      return d;
    });
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/render-route.png");
    EXPECT_GE(drawn.visible, 3);  // a long far-off road may reach the screen
    EXPECT_TRUE(drawn.routeColour);
  });
}

TEST(MapRender, StartPictureWithoutMaps) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { Doc()->CloseAllMaps(); });
    struct Seen {
      bool noReader, picture;
      CString text;
    };
    const Seen seen = h.Query<Seen>([] {
      ui::DrawRecorder recorder;
      CClientDC dc(View());
      View()->RenderMap(&dc);
      Seen s{View()->reader == nullptr, false, CString()};
      for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Blit)) s.picture |= c.rect.left == 0 && c.rect.top == 0;
      for (const ui::DrawCall& c : recorder.Of(ui::DrawKind::Text)) {
        if (!s.text.IsEmpty()) s.text += u" ";
        s.text += c.text;
      }
      return s;
    });
    EXPECT_TRUE(seen.noReader);
    EXPECT_TRUE(seen.picture);
    EXPECT_EQ(seen.text, CString(u"Tap screen to tell me where you are"));
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/render-start-picture.png");
  });
}

// The GPS state icon (top left) follows the frame's state within a tick of each change: a
// fix, the receiver falling silent, a fix again and the GPS turned off with its command.
// A pixel of the receiver's body tells the states apart: green while data come, orange
// without data.
TEST(MapRender, GpsStateIconFollowsTheStateWithinATick) {
  constexpr COLORREF kDataGreen = RGB(0x2c, 0xa0, 0x3c), kNoDataOrange = RGB(0xf0, 0x8a, 0x24);
  constexpr int kBodyX = 13 + 3, kBodyY = 4 + 10;  // the icon's place and a pixel of its body
  const auto fix = [](char status) {
    GpsFix f{};
    f.status = status;
    f.satellitesInUse = 6;
    f.latitude = 60.1;
    f.longitude = 24.9;
    return f;
  };
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const CPoint body = h.Query<CPoint>([] {
      CPoint p(kBodyX, kBodyY);
      View()->ClientToScreen(&p);
      return p;
    });
    EXPECT_EQ(h.Pixel(body.x, body.y), kNoDataOrange);
    h.Do([&] {
      theNmeaReceiver.Publish(fix('A'));
      GetMainFrame()->gpsOn = 1;
      GetMainFrame()->StartGpsTimer();
    });
    const struct {
      char status;
      COLORREF shown;
    } steps[] = {{'A', kDataGreen}, {'X', kNoDataOrange}, {'A', kDataGreen}};
    for (const auto& step : steps) {
      h.Do([&] { theNmeaReceiver.Publish(fix(step.status)); });
      h.Advance(1000);
      EXPECT_EQ(h.Pixel(body.x, body.y), step.shown) << step.status;
      // Painting again (a popup hidden, a window closed over it) keeps what the last change
      // showed.
      h.Do([] { View()->Invalidate(FALSE); });
      EXPECT_EQ(h.Pixel(body.x, body.y), step.shown) << step.status;
    }
    h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF); });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.Query<int>([] { return GetMainFrame()->gpsOn; }), 0);
    h.Advance(1000);
    EXPECT_EQ(h.Pixel(body.x, body.y), kNoDataOrange);
    // Painted again, the map keeps it.
    h.Do([] { View()->Invalidate(FALSE); });
    EXPECT_EQ(h.Pixel(body.x, body.y), kNoDataOrange);
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/gps-state-icon-off.png");
  });
  theNmeaReceiver.ResetFix();
}

// True when some point of the label's quadrilateral (its corners run round it) lies inside
// the area, one pixel in from the label's outline.
bool LabelCovers(const MapLabel& label, const CRect& area) {
  constexpr int kSteps = 24;
  const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  const MapLabel::Corner* c = label.corner;
  for (int i = 1; i < kSteps; ++i) {
    for (int j = 1; j < kSteps; ++j) {
      const double u = static_cast<double>(i) / kSteps, v = static_cast<double>(j) / kSteps;
      const double x = lerp(lerp(c[0].x, c[1].x, u), lerp(c[3].x, c[2].x, u), v);
      const double y = lerp(lerp(c[0].y, c[1].y, u), lerp(c[3].y, c[2].y, u), v);
      if (x > area.left && x < area.right - 1 && y > area.top && y < area.bottom - 1) return true;
    }
  }
  return false;
}

// The buttons and the GPS icon are drawn over the labels: no label's text, and no route
// shield, is placed under them, over the whole town at street and town scales, with the
// map following the position (the GPS icon shown) and in bird view (its second button).
TEST(MapRender, LabelsLeaveTheButtonsAndTheGpsIconFree) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::vector<std::string> covered = h.Query<std::vector<std::string>>([] {
      std::vector<std::string> found;
      const CRect client = View()->proj.client;
      const CRect buttons[] = {{1, 1, 40, 32},
                               {41, 1, 80, 32},
                               {1, client.bottom - 46, 59, client.bottom - 2},
                               {61, client.bottom - 46, 119, client.bottom - 2}};
      CClientDC dc(View());
      for (const auto& [scale, bird] : {std::pair{24, 0}, std::pair{60, 0}, std::pair{150, 0}, std::pair{8, 2}})
        for (double east = -1600; east <= 1600; east += 400)
          for (double north = -1600; north <= 1600; north += 400) {
            RenderAt(dc, east, north, scale, bird);
            const PlacedLabelTable& placed = PlacedLabels();
            for (int i = 0; i < placed.count; ++i) {
              const MapLabel& label = placed.labels[i];
              RouteShield shield;
              const bool isShield = ShieldFor(label, shield);
              for (const CRect& button : buttons) {
                if (!bird && button.left == 41) continue;  // the bird-view button
                if (isShield ? CRect().IntersectRect(ShieldRect(label), button) : LabelCovers(label, button))
                  found.push_back(std::string(label.name) + " at " + std::to_string(east) + "," +
                                  std::to_string(north) + " scale " + std::to_string(scale));
              }
            }
          }
      return found;
    });
    EXPECT_TRUE(covered.empty()) << covered.size() << " labels under buttons, first: " << covered.front();
    h.Do([] {
      CClientDC dc(View());
      RenderAt(dc, 0, 0, 60);
    });
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/render-labels-clear-of-buttons.png");
  });
}

}  // namespace
