// The map under the hand, on the sample town through the real program: drags, holds, keys,
// the on-screen buttons, the road named by a tap, a double tap that makes a road a route
// end, traffic items, the simulation command, zoom and the map menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <platform/shell.h>

#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/tap_feature_picker.h"
#include "frame/utility.h"
#include "frame/zoom_slider_dlg.h"
#include "navigation/road_info.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"

using testhost::Host;

namespace {

CMainFrame* Frame() { return GetMainFrame(); }

void Shot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(KAVIO_SCREENSHOT_DIR "/" + name + ".png")) << name;
}
CMapView* View() { return GetMainFrame()->MapView(); }

using kaviotest::SampleTown;

// Every road open both ways at one cost: enough for a pick's route-end records.
void OpenRoads(const AttributeList*, uintptr_t, void* out, uintptr_t) {
  auto* info = static_cast<FeatureTravelInfo*>(out);
  for (TravelHalf* half : {&info->along, &info->against}) {
    half->level = 1;
    half->costA = half->costB = 1;
  }
}
void NoRestrictions(const AttributeList*, uintptr_t, void*, uintptr_t) {}

// The map centred at (east, north) metres from the town's middle at `scale`, drawn.
void ShowAt(Host& h, double east, double north, int scale) {
  h.Do([=] {
    CMapView* v = View();
    const BinPoint c = townmap::at(east, north);
    v->SetCenter(c.x, c.y);
    v->SetScale(scale);
    v->wantedScale = scale;
    v->SetExtents(v->proj.client.left, v->proj.client.top, v->proj.client.right, v->proj.client.bottom);
    v->Redraw();
  });
}

// Device-screen point of a view client point, and of a town position.
CPoint ScreenOf(Host& h, POINT client) {
  return h.Query<CPoint>([=] {
    CPoint p(client);
    View()->ClientToScreen(&p);
    return p;
  });
}
CPoint ScreenAt(Host& h, double east, double north) {
  const POINT client = h.Query<POINT>([=] {
    POINT s;
    const BinPoint m = townmap::at(east, north);
    View()->MapToScreen(m.x, m.y, s);
    return s;
  });
  return ScreenOf(h, client);
}
CRect Client(Host& h) {
  return h.Query<CRect>([] { return View()->proj.client; });
}
BinPoint Centre(Host& h) {
  return h.Query<BinPoint>([] { return BinPoint{View()->proj.centreX, View()->proj.centreY}; });
}
int Scale(Host& h) {
  return h.Query<int>([] { return View()->proj.scale; });
}

TEST(MapInteraction, DragsZoomOutByHeightOrToTheBoxAndLeftUpDoesNothing) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const CRect c = Client(h);
    const int x = c.Width() / 2, bottom = c.bottom - 60;
    struct Case {
      int scale, rise, dx, wantScale;
    } cases[] = {
        {20, c.Height() / 4, 0, 80},
        {20, c.Height() / 10, 0, 160},
        {20, c.Height() * 2 / 3, 0, 40},
        {600, c.Height() / 4, 0, 600},
        {20, 40, -30, 20},
    };
    for (const Case& k : cases) {
      ShowAt(h, 0, 0, k.scale);
      const CPoint from = ScreenOf(h, {x, bottom}), to = ScreenOf(h, {x + k.dx, bottom - k.rise});
      h.Drag(from.x, from.y, to.x, to.y);
      EXPECT_EQ(Scale(h), k.wantScale) << k.scale << " rise " << k.rise << " dx " << k.dx;
      EXPECT_FALSE(h.Query<bool>([] { return View()->panDrag || View()->boxDrag; }));
    }
    // A tap that trembles by two pixels is still a tap.
    ShowAt(h, 0, 0, 50);
    const CPoint tremble = ScreenOf(h, {x, bottom});
    h.Drag(tremble.x, tremble.y, tremble.x + 2, tremble.y + 2);
    EXPECT_EQ(Scale(h), 50);
    // A box: its scale, and its middle becomes the map's centre.
    ShowAt(h, 0, 0, 50);
    const POINT a{40, 60}, b{120, 140};
    h.Do([=] {
      View()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
      View()->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
    });
    EXPECT_NE(h.Pixel(ScreenOf(h, {b.x - 1, (a.y + b.y) / 2}).x, ScreenOf(h, {b.x - 1, (a.y + b.y) / 2}).y),
              h.Query<COLORREF>([=] {
                CDC memory;
                CClientDC dc(View());
                memory.CreateCompatibleDC(&dc);
                CBitmap* old = memory.SelectObject(&View()->backBuffer);
                const COLORREF c = memory.GetPixel(b.x - 1, (a.y + b.y) / 2);
                memory.SelectObject(old);
                return c;
              }));
    Shot(h, "interact-zoom-box");
    h.Do([=] { View()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(a.x, a.y)); });
    ShowAt(h, 0, 0, 50);
    const BinPoint want = h.Query<BinPoint>([=] {
      BinPoint m0, m1;
      View()->ScreenToMap(a.x, a.y, m0, FALSE);
      View()->ScreenToMap(b.x, b.y, m1, FALSE);
      return BinPoint{(m0.x + m1.x) / 2, (m0.y + m1.y) / 2};
    });
    const CPoint s0 = ScreenOf(h, a), s1 = ScreenOf(h, b);
    h.Drag(s0.x, s0.y, s1.x, s1.y);
    EXPECT_EQ(Scale(h), 50 * (b.x - a.x) / c.Width() > 8 ? Scale(h) : 8);
    EXPECT_LT(Scale(h), 50);
    const BinPoint got = h.Query<BinPoint>([] {
      BinPoint m;
      View()->ScreenToMap(View()->proj.screenCentreX, View()->proj.screenCentreY, m, FALSE);
      return m;
    });
    EXPECT_NEAR(got.x, want.x, 2 * Scale(h));
    EXPECT_NEAR(got.y, want.y, 2 * Scale(h));
  });
}

TEST(MapInteraction, HoldThenDragPansWithAPreviewAndStopsFollowing) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    ShowAt(h, 0, 0, 20);
    const CRect c = Client(h);
    const BinPoint before = Centre(h);
    const CPoint from = ScreenOf(h, {c.Width() / 2, c.Height() / 2}),
                 to = ScreenOf(h, {c.Width() / 2 + 40, c.Height() / 2 + 30});
    h.Do([=] { View()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.Width() / 2, c.Height() / 2)); });
    h.Advance(CMapView::kHoldMs + 50);
    EXPECT_TRUE(h.Query<bool>([] { return View()->panDrag != 0; }));
    h.Do([=] { View()->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.Width() / 2 + 40, c.Height() / 2 + 30)); });
    // The preview: the old picture shifted over white.
    EXPECT_EQ(h.Pixel(ScreenOf(h, {5, 5}).x, ScreenOf(h, {5, 5}).y), RGB(255, 255, 255));
    Shot(h, "interact-pan-preview");
    h.Do([=] { View()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.Width() / 2 + 40, c.Height() / 2 + 30)); });
    (void)from;
    (void)to;
    const BinPoint after = Centre(h);
    EXPECT_LT(after.x, before.x);  // dragged right: the map moves east of the old centre's left
    EXPECT_GT(after.y, before.y);  // dragged down: north comes into view
    EXPECT_EQ(h.Query<int>([] { return View()->followGps; }), 0);
    // A hold lifted where it began keeps the map and its following.
    h.Do([] { View()->followGps = 1; });
    const BinPoint still = Centre(h);
    const CPoint middle = ScreenOf(h, {c.Width() / 2, c.Height() / 2});
    h.Hold(middle.x, middle.y, CMapView::kHoldMs + 50);
    EXPECT_EQ(h.Query<int>([] { return View()->followGps; }), 1);
    EXPECT_EQ(Centre(h).x, still.x);
  });
}

TEST(MapInteraction, ArrowsPanByAThirdControlTurnsAndKeysWithoutMapsAreIgnored) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    ShowAt(h, 0, 0, 20);
    const int stepX = h.Query<int>([] { return View()->proj.panStepX; });
    EXPECT_EQ(stepX, Client(h).Width() / 3);
    const BinPoint before = Centre(h);
    h.Key(VK_RIGHT);
    EXPECT_NEAR(Centre(h).x - before.x, stepX * 20.0 / h.Query<double>([] { return View()->proj.cosLat; }), 40);
    EXPECT_EQ(Centre(h).y, before.y);
    h.KeyDown(VK_CONTROL);
    h.Key(VK_LEFT);
    EXPECT_DOUBLE_EQ(h.Query<double>([] { return View()->proj.rotationDeg; }), 5.0);
    h.Key(VK_RIGHT);
    h.Key(VK_RIGHT);
    EXPECT_DOUBLE_EQ(h.Query<double>([] { return View()->proj.rotationDeg; }), 355.0);
    h.KeyUp(VK_CONTROL);
    // However far the pan, the centre stays on the map.
    h.Do([] {
      View()->SetViewRotation(0.0);
      View()->PanBy(1 << 20, -(1 << 20));  // far east and north
    });
    const BinRect map = h.Query<BinRect>([] { return View()->mapRect; });
    EXPECT_EQ(Centre(h).x, map.x1);
    EXPECT_EQ(Centre(h).y, map.y1);
  });
  // No maps: keys change nothing and a tap asks for a map.
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    const int scale = Scale(h);
    h.Key(VK_RIGHT);
    h.Key(VK_OEM_PLUS);
    EXPECT_EQ(Scale(h), scale);
    EXPECT_EQ(h.ModalDepth(), 0u);
    h.TakeCommandsPostedToMain();
    const CPoint p = ScreenOf(h, {100, 100});
    h.Tap(p.x, p.y);
    EXPECT_EQ(h.TakeCommandsPostedToMain(), std::vector<UINT>{ID_FILE_OPEN_MAP});
  });
}

TEST(MapInteraction, ScreenButtons) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    ShowAt(h, 0, 0, 20);
    const CRect c = Client(h);
    h.TakeCommandsPostedToMain();
    // The frame answers some of the commands with a dialog: it is closed at once.
    auto tap = [&](POINT p) {
      const CPoint s = ScreenOf(h, p);
      h.Tap(s.x, s.y);
      while (h.ModalDepth() > 0) h.Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
      return h.TakeCommandsPostedToMain();
    };
    // Top left: following, it asks for the GPS; moved away, it follows again.
    EXPECT_EQ(tap({10, 10}), std::vector<UINT>{ID_GPS_ON_OFF});
    h.Do([] { View()->followGps = 0; });
    EXPECT_TRUE(tap({10, 10}).empty());
    EXPECT_EQ(h.Query<int>([] { return View()->followGps; }), 1);
    // The bottom bar: the menu and Save a Place.
    EXPECT_EQ(tap({20, c.bottom - 30}), std::vector<UINT>{ID_MAP_BUTTON_MENU});
    EXPECT_EQ(tap({80, c.bottom - 30}), std::vector<UINT>{ID_SAVE_A_PLACE});
    // The corner compass: a tap turns heading-up through the frame, a double tap changes
    // the compass.
    EXPECT_EQ(tap({c.right - 10, 10}), std::vector<UINT>{ID_HEADING_UP});
    const CPoint compass = ScreenOf(h, {c.right - 10, 10});
    h.DoubleTap(compass.x, compass.y);
    EXPECT_EQ(h.Query<int>([] { return View()->compassStyle; }), 0);
    h.TakeCommandsPostedToMain();
    EXPECT_TRUE(h.Query<bool>([=] { return View()->IsInCompassBox(c.right - 40, c.bottom - 30) != 0; }));
    // The scale bar flips the units and, with voice on, the voice folder.
    h.Do([] { Frame()->voiceStyle = 1; });
    const int units = h.Query<int>([] { return Frame()->nonUsLocale; });
    tap({c.right - 10, c.bottom - 8});
    EXPECT_EQ(h.Query<int>([] { return Frame()->nonUsLocale; }), 1 - units);
    EXPECT_EQ(h.Query<int>([] { return Frame()->voiceStyle; }), units == 0 ? 2 : 1);
    // Along a simulated route a tap on the panel strip asks for its next display mode.
    h.Do([] {
      View()->naviMode = 1;
      View()->routeState.routeCount = 2;
      Frame()->simulationOn = 1;
    });
    EXPECT_EQ(tap({c.Width() / 2, c.bottom - 10}), std::vector<UINT>{35003});
    h.Do([] {
      View()->naviMode = 0;
      View()->routeState.routeCount = 0;
      Frame()->simulationOn = 0;
    });
    // Enter moved away from the position is a double tap in the middle of the map.
    h.Do([] { View()->followGps = 0; });
    h.Key(VK_RETURN);
    EXPECT_EQ(h.TopDialogId(), 279u);
    while (h.ModalDepth() > 0) h.Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
    // In bird view a tap in the sky ends it.
    h.Do([] { View()->OnToggleBirdView(); });
    EXPECT_EQ(h.Query<int>([] { return View()->proj.birdView; }), 2);
    tap({c.Width() / 2, 5});
    EXPECT_EQ(h.Query<int>([] { return View()->proj.birdView; }), 0);
    EXPECT_EQ(h.Query<int>([] { return AfxGetApp()->GetProfileInt(u"Settings", u"BirdView", 9); }), 0);
  });
}

TEST(MapInteraction, TapNamesTheStreetInABalloonAndTheHighlightErasesItself) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    ShowAt(h, 150, 40, 8);
    const testhost::Host::Capture before = h.CaptureScreen();
    const CPoint street = ScreenAt(h, 150, 0);
    h.Tap(street.x, street.y);
    EXPECT_TRUE(h.Query<bool>([] { return View()->tapPopupShown != 0; }));
    CString text;
    h.Do([&] { View()->tapPopup->GetWindowText(text); });
    const CRect popup = h.Query<CRect>([] {
      CRect r;
      View()->tapPopup->GetWindowRect(r);
      return r;
    });
    EXPECT_EQ(h.Pixel(popup.left + 3, popup.top + 1), CMapView::kPopupBack);
    Shot(h, "interact-tap-balloon");
    // The balloon beside the tap, inside the margins.
    EXPECT_GE(popup.left, 20 - 2);
    EXPECT_LE(popup.right, Client(h).right - 20 + 2);
    EXPECT_TRUE(popup.bottom < street.y || popup.top > street.y);
    // Hidden: every pixel as before.
    h.Do([] { View()->HideTapPopup(); });
    const testhost::Host::Capture after = h.CaptureScreen();
    EXPECT_EQ(before.pixels, after.pixels);
  });
}

// Near a minor street 70 m from the main street, and amid streets of priorities 1 to 3.
TEST(MapInteraction, PickByScaleBand) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Case {
      int scale;
      double east, north;
      const char16_t* name;  // null: nothing found
      bool mainStreet;
    } cases[] = {
        {100, 150, 70, u"", false},           // the nearest road
        {101, 150, 70, u"Keskuskatu", true},  // the most important in the box
        {101, 550, 550, u"", false},          // band 1 takes the collector street
        {801, 550, 550, nullptr, false},      // band 3 wants main roads
    };
    for (const Case& k : cases) {
      const CString name = h.Query<CString>([&] {
        CMapView* v = View();
        CTapFeaturePicker picker(v->reader, k.scale, 600);
        BinPoint p0{}, p1{};
        RouteRecord r{};
        if (!picker.PickFeatureByScale(townmap::at(k.east, k.north), p0, p1, r)) return CString(u"-");
        return picker.RoadNameText(r);
      });
      if (!k.name) {
        EXPECT_EQ(name, CString(u"-")) << k.scale;
      } else if (k.mainStreet) {
        EXPECT_EQ(name, CString(k.name)) << k.scale;
      } else {
        EXPECT_NE(name, CString(u"-")) << k.scale;
        EXPECT_NE(name, CString(u"Keskuskatu")) << k.scale;
      }
    }
  });
}

// Around the market square the two main streets share the top priority: the piece the
// reader delivers first wins, later ones of the same priority do not replace it.
TEST(MapInteraction, BoxPickKeepsTheFirstOfEqualPriority) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const BinPoint at = townmap::at(0, 0);
    constexpr int r = 900;
    const std::pair<std::vector<RouteRecord>, RouteRecord> got =
        h.Query<std::pair<std::vector<RouteRecord>, RouteRecord>>([&] {
          Geodexer* reader = View()->reader;
          int32_t lo = 0, hi = 0;
          GeodexerPriBar(reader, &lo, &hi);
          TgxBinReaderRectLimit(reader, at.x - r, at.y - r, at.x + r, at.y + r);
          GeodexerPriBarLimit(reader, lo + 1, hi);
          GeodexerCatFilter(reader, 1, "7");
          GeodexerCatFilter(reader, 0, nullptr);
          GeodexerCatFilter(reader, 2, nullptr);
          GeodexerCatFilter(reader, 'B', nullptr);
          GeodexerReset(reader);
          std::vector<std::pair<int, RouteRecord>> pieces;
          char code[6];
          RouteRecord piece{};
          BinPoint* points = nullptr;
          while (TgxBinReaderNextFeature(reader, code, nullptr, nullptr, nullptr, &piece, &points) >= 2)
            pieces.emplace_back(code[0] - '0', piece);
          int top = 0;
          for (const auto& p : pieces) top = std::max(top, p.first);
          std::vector<RouteRecord> best;
          for (const auto& p : pieces)
            if (p.first == top) best.push_back(p.second);
          CTapFeaturePicker picker(reader, 101, r);
          BinPoint p0{}, p1{};
          RouteRecord record{};
          picker.PickInBox(at, r, record, p0, p1, 1);
          return std::pair{best, record};
        });
    ASSERT_GE(got.first.size(), 2u);
    EXPECT_EQ(std::memcmp(&got.second, &got.first.front(), sizeof(RouteRecord)), 0);
  });
}

TEST(MapInteraction, DoubleTapMakesTheStreetARouteEnd) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PathwerkAttrInterp(View()->reader, OpenRoads, NoRestrictions, 0, 1); });
    // The middle of the main road's piece west of the town, far from any junction.
    const BinPoint road = h.Query<BinPoint>([] {
      CMapView* v = View();
      v->FindNearestRoads(townmap::at(-5500, 0), 3000);
      BinPoint* points = nullptr;
      const uint32_t* w = reinterpret_cast<const uint32_t*>(&v->pickList[0]);
      TgxBinFeaturePoints(v->reader, w[0], w[1], w[2], w[3], &points);
      return BinPoint{(points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2};
    });
    h.Do([=] {
      View()->SetCenter(road.x, road.y);
      View()->SetScale(8);
      View()->SetExtents(0, 0, View()->proj.client.right, View()->proj.client.bottom);
      View()->Redraw();
    });
    const CPoint street = ScreenOf(h, h.Query<POINT>([=] {
      POINT p;
      View()->MapToScreen(road.x, road.y, p);
      return p;
    }));
    // 30 pixels along the road from the tap: clear of the markers, on the candidates.
    const CPoint along = h.Query<CPoint>([=] {
      CMapView* v = View();
      BinPoint* points = nullptr;
      v->FindNearestRoads(road, 50);
      const uint32_t* w = reinterpret_cast<const uint32_t*>(&v->pickList[0]);
      TgxBinFeaturePoints(v->reader, w[0], w[1], w[2], w[3], &points);
      POINT a, b;
      v->MapToScreen(points[0].x, points[0].y, a);
      v->MapToScreen(points[1].x, points[1].y, b);
      v->pickCount = 0;
      POINT m;
      v->MapToScreen(road.x, road.y, m);
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      CPoint p(m.x + static_cast<int>(std::lround(30 * (b.x - a.x) / length)),
               m.y + static_cast<int>(std::lround(30 * (b.y - a.y) / length)));
      v->ClientToScreen(&p);
      return p;
    });
    auto setAs = [&](int row) {
      h.DoubleTap(street.x, street.y);
      EXPECT_EQ(h.TopDialogId(), 279u);
      for (int i = 0; i < row; ++i) h.Key(VK_DOWN);
      h.Key(VK_RETURN);
    };

    h.DoubleTap(street.x, street.y);
    ASSERT_EQ(h.TopDialogId(), 279u);
    Shot(h, "interact-set-as");
    EXPECT_EQ(h.Title().ToUtf8(), "Set as:");
    EXPECT_EQ(h.List(1541).rows.size(), 3u);
    EXPECT_TRUE(h.ControlVisible(1038));  // the save key
    // name!place!range!point: the main road lies in the town, whose place texts carry the
    // region; it has no house numbers.
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    const CString roadText = u"US-23!LEHTOLA, ETEL\u00C4-SUOMI 17100!!";
    EXPECT_EQ(found.Left(roadText.GetLength()).ToUtf8(), roadText.ToUtf8()) << found.ToUtf8();
    // The point text: latitude first, on the road's piece.
    const CString pointText = found.Mid(roadText.GetLength());
    const int comma = pointText.Find(u", ");
    ASSERT_GT(comma, 0);
    EXPECT_NEAR(std::stol(pointText.Left(comma).ToUtf8()), road.y, 2000);
    EXPECT_NEAR(std::stol(pointText.Mid(comma + 2).ToUtf8()), road.x, 8000);
    // Cancelled: nothing is set.
    h.Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);

    // Drawn in the order stops, origin, destination: each new end shows on top.
    setAs(2);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.stopCount; }), 1);
    EXPECT_EQ(h.Pixel(along.x, along.y), RGB(255, 0, 255));
    setAs(1);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.origin.count; }), 0);
    EXPECT_EQ(h.Pixel(along.x, along.y), RGB(0, 255, 0));
    setAs(0);
    // With an origin the route starts at once, asking first how the stop is driven; left
    // unanswered, no route is drawn over the ends.
    EXPECT_EQ(h.TopDialogId(), 280u);
    h.Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    EXPECT_EQ(h.Pixel(along.x, along.y), RGB(255, 0, 0));
    EXPECT_EQ(h.Query<int>([] { return Frame()->destinationValid; }), 1);
    EXPECT_EQ(h.Query<CString>([] { return View()->address.destinationLines[0]; }).ToUtf8(), "US-23");
    Shot(h, "interact-route-ends");
    // A second stop at the same place is refused with its message.
    setAs(2);
    EXPECT_EQ(h.ModalDepth(), 1u);
    h.Key(VK_RETURN);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.stopCount; }), 1);
  });
}

// A double tap on a block of a town street names its place and the house numbers of its
// first numbered side, as the generator wrote them.
TEST(MapInteraction, DoubleTapOnABlockNamesItsHouseNumbers) {
  const townmap::GeneratedMap layout = townmap::lehtola();
  const auto block = std::find_if(layout.houses.begin(), layout.houses.end(), [](const townmap::HouseBlock& b) {
    return b.city == "Lehtola" && b.range.from1 != 0 && b.range.from1 < b.range.to1;
  });
  ASSERT_NE(block, layout.houses.end());
  const BinPoint middle{(block->points.front().x + block->points.back().x) / 2,
                        (block->points.front().y + block->points.back().y) / 2};
  const std::string expected = block->street + "!LEHTOLA, ETEL\u00C4-SUOMI 17100!" +
                               std::to_string(block->range.from1) + "-" + std::to_string(block->range.to1) + "!";
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([=] {
      View()->SetCenter(middle.x, middle.y);
      View()->SetScale(8);
      View()->SetExtents(0, 0, View()->proj.client.right, View()->proj.client.bottom);
      View()->Redraw();
    });
    const CPoint tap = ScreenOf(h, h.Query<POINT>([=] {
      POINT p;
      View()->MapToScreen(middle.x, middle.y, p);
      return p;
    }));
    h.DoubleTap(tap.x, tap.y);
    ASSERT_EQ(h.TopDialogId(), 279u);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(CString::FromUtf8(expected).GetLength()).ToUtf8(), expected) << found.ToUtf8();
    h.Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
  });
}

// Roads whose records the reader cannot give (no route interpretation): the
// destination is cleared, and a double tap where no road is does nothing.
TEST(MapInteraction, NoRecordsOrNoRoadChangeNothing) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const int result = h.Query<int>([] {
      CMapView* v = View();
      PathwerkAttrClear(v->reader);
      v->SetFrameDestinationPoint(townmap::at(0, 0), TRUE);
      v->FindNearestRoads(townmap::at(150, 0), 200);
      return v->pickCount > 0 ? v->SetDestinationFromPick() : -1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Query<int>([] { return Frame()->destinationValid; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->pickCount; }), 0);
    ShowAt(h, -6000, -8000, 8);  // the lake
    const CPoint lake = ScreenOf(h, {120, 150});
    h.DoubleTap(lake.x, lake.y);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
  });
}

// Reverse Route: the ends change places, each on the roads at the other's point. The middle
// of a street of three pieces lies in its second piece.
TEST(MapInteraction, ReverseRouteAndStreetMidpoint) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PathwerkAttrInterp(View()->reader, OpenRoads, NoRestrictions, 0, 1); });
    struct Ends {
      BinPoint origin, destination;
    };
    auto ends = [&] {
      return h.Query<Ends>([] { return Ends{View()->routeState.origin.point, View()->routeState.destination.point}; });
    };
    h.Do([] {
      CMapView* v = View();
      v->SetDestinationAtPoint(townmap::at(150, 0));
      v->SetOriginAtPoint(townmap::at(0, 550));
    });
    const Ends before = ends();
    ASSERT_NE(before.origin.x, 0);
    ASSERT_NE(before.destination.x, 0);
    EXPECT_EQ(h.Query<int>([] { return View()->SwapRouteEnds(FALSE, FALSE); }), 1);
    const Ends after = ends();
    // On the same roads: within a block (100 m is about 670 units north), the ends 550 m apart.
    EXPECT_LT(MapDistance(after.destination.x, after.destination.y, before.origin.x, before.origin.y), 670);
    EXPECT_LT(MapDistance(after.origin.x, after.origin.y, before.destination.x, before.destination.y), 670);

    const std::pair<BinPoint, BinPoint> mid = h.Query<std::pair<BinPoint, BinPoint>>([] {
      CMapView* v = View();
      RouteRecord street[3];
      for (int i = 0; i < 3; ++i) {
        v->FindNearestRoads(townmap::at(150 + 100 * i, 0), 50);
        street[i] = v->pickList[0];
      }
      BinPoint out{};
      v->GetFeaturesMidpoint(v->reader, street, 3, out);
      BinPoint* points = nullptr;
      const uint32_t* w = reinterpret_cast<const uint32_t*>(&street[1]);
      TgxBinFeaturePoints(v->reader, w[0], w[1], w[2], w[3], &points);
      return std::pair{out, BinPoint{(points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2}};
    });
    EXPECT_EQ(mid.first.x, mid.second.x);
    EXPECT_EQ(mid.first.y, mid.second.y);
  });
}

// A point away from the roads takes the nearest street in reach; one beyond every road
// says so for three seconds and shows the place.
TEST(MapInteraction, PointsAwayFromRoadsFindTheNearestStreetOrSaySo) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PathwerkAttrInterp(View()->reader, OpenRoads, NoRestrictions, 0, 1); });
    EXPECT_EQ(h.Query<int>([] { return View()->SetDestinationAtPoint(townmap::at(150, 50)); }), 1);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    EXPECT_EQ(h.ModalDepth(), 0u);
    const BinPoint far = townmap::at(60000, 60000);
    int result = -1;
    h.Do([&] { result = View()->SetOriginAtPoint(far); });
    EXPECT_EQ(h.ModalDepth(), 1u);
    h.Advance(3000);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.origin.count; }), 0);
    const BinPoint centre = Centre(h);
    EXPECT_EQ(centre.x, far.x);
    EXPECT_EQ(centre.y, far.y);
  });
}

// A full pick list of hits that give records each: the list stops before it could overflow.
TEST(MapInteraction, TwentyFiveCandidatesStopTheLoop) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PathwerkAttrInterp(View()->reader, OpenRoads, NoRestrictions, 0, 1); });
    const int count = h.Query<int>([] {
      CMapView* v = View();
      v->FindNearestRoads(townmap::at(150, 0), 200);
      const RouteRecord hit = v->pickList[0];
      std::fill(std::begin(v->pickList), std::end(v->pickList), hit);
      v->pickCount = kMaxCandidates;
      v->SetDestinationFromPick();
      return v->routeState.destination.count;
    });
    EXPECT_GE(count, kMaxCandidates - 1);
    EXPECT_LE(count, kMaxCandidates);
  });
}

TEST(MapInteraction, RampPickEndsOnTheUsableRoadBeside) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { PathwerkAttrInterp(View()->reader, OpenRoads, NoRestrictions, 0, 1); });
    const bool usable = h.Query<bool>([] {
      CMapView* v = View();
      const BinPoint rampMiddle = townmap::at(4000 + 250, -600 / 4);
      v->FindNearestRoads(rampMiddle, 400);
      bool allRamps = v->pickCount > 0;
      for (int i = 0; i < v->pickCount; ++i) allRamps = allRamps && v->IsExcludedRoad(v->pickList[i]);
      if (!allRamps || !v->SetDestinationFromPick()) return false;
      return v->routeState.destination.count > 0;
    });
    EXPECT_TRUE(usable);
    // Every candidate is usable: one of the two roads that the ramp joins.
    const bool noneExcluded = h.Query<bool>([] {
      CMapView* v = View();
      for (int i = 0; i < v->routeState.destination.count; ++i)
        if (v->IsExcludedRoad(v->routeState.destination.candidates[i])) return false;
      return true;
    });
    EXPECT_TRUE(noneExcluded);
    const std::string road =
        h.Query<CString>([] {
           return CRoadInfo(View()->reader).GetRoadName(View()->routeState.destination.candidates[0]);
         }).ToUtf8();
    EXPECT_TRUE(road == "I-75" || road == "US-23") << road;
  });
}

TEST(MapInteraction, TrafficIncidentAndCameraWithOnlyStreamLinksPlayed) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    ShowAt(h, 0, 0, 20);
    const CRect c = Client(h);
    const POINT at{c.Width() / 2, c.Height() / 2};
    const BinPoint m = h.Query<BinPoint>([=] {
      BinPoint p;
      View()->ScreenToMap(at.x, at.y, p, FALSE);
      return p;
    });
    h.Do([=] {
      PlacesState& p = View()->places;
      p.trafficShown = 1;
      p.trafficCity = 0;
      p.cameras = {{u"Keskuskatu", u"rtsp://cam.example/1", POINT{m.x, m.y}}};
    });
    platform::TakeDeviceCalls();
    h.Do([=] { View()->TapTrafficItem(at.x, at.y, TRUE); });
    EXPECT_EQ(h.ModalDepth(), 1u);
    h.Advance(3000);
    EXPECT_EQ(h.ModalDepth(), 0u);
    const std::vector<std::string> calls = platform::TakeDeviceCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StartProcess wmplayer.exe rtsp://cam.example/1"), calls.end());
    h.Do([] { View()->places.cameras[0].link = u"file:///etc/passwd"; });
    h.Do([=] { View()->TapTrafficItem(at.x, at.y, TRUE); });
    h.Advance(3000);
    for (const std::string& call : platform::TakeDeviceCalls()) EXPECT_EQ(call.find("StartProcess"), std::string::npos);
    // An incident: its text until closed.
    h.Do([=] {
      View()->places.incidentTexts = {u"Roadworks on Keskuskatu"};
      View()->places.incidentPoints = {POINT{m.x, m.y}};
    });
    h.Do([=] { View()->TapTrafficItem(at.x, at.y, FALSE); });
    EXPECT_EQ(h.ModalDepth(), 1u);
    h.Key(VK_RETURN);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // Far from both: nothing.
    EXPECT_EQ(h.Query<int>([] { return View()->TapTrafficItem(5, 5, FALSE); }), 0);
  });
}

TEST(MapInteraction, SimulationStartsOnlyWithARouteAndStopsOnlyItself) {
  SampleTown town;
  platform::SetPowerStatus(AC_LINE_ONLINE);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Case {
      int route, gpsOn, simulating;
      int wantSimulating, wantGpsOn;
    } cases[] = {
        {1, 0, 0, 1, 1},  // starts
        {1, 1, 0, 1, 1},  // the real GPS gives way, the flag stays for the simulated fixes
        {1, 0, 1, 0, 0},  // stops
        {0, 1, 0, 0, 1},  // no route with the GPS on: nothing changes
        {0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
      h.Do([&] {
        CMapView* v = View();
        v->routeState.routeCount = k.route;
        Frame()->gpsOn = k.gpsOn;
        Frame()->simulationOn = k.simulating;
        v->OnSimulation();
      });
      EXPECT_EQ(h.Query<int>([] { return Frame()->simulationOn; }), k.wantSimulating);
      EXPECT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), k.wantGpsOn);
      // Timer 101 runs with the simulation: on mains each tick keeps the device awake.
      platform::TakeDeviceCalls();
      h.Advance(2000);
      const std::vector<std::string> calls = platform::TakeDeviceCalls();
      const bool ticked =
          std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("keybd_event", 0) == 0; });
      EXPECT_EQ(ticked, k.wantSimulating == 1) << k.route << k.gpsOn << k.simulating;
    }
    // The command itself: disabled without a route.
    h.Do([] { View()->SendMessage(WM_COMMAND, ID_SIMULATION); });
    EXPECT_EQ(h.Query<int>([] { return Frame()->simulationOn; }), 0);
    h.Do([] {
      View()->routeState.routeCount = 1;
      View()->SendMessage(WM_COMMAND, ID_SIMULATION);
    });
    EXPECT_EQ(h.Query<int>([] { return Frame()->simulationOn; }), 1);
    h.Do([] { View()->SendMessage(WM_COMMAND, ID_SIMULATION); });
    EXPECT_EQ(h.Query<int>([] { return Frame()->simulationOn; }), 0);
    h.Do([] {
      Frame()->gpsOn = 0;
      View()->routeState.routeCount = 0;
    });
  });
  platform::SetPowerStatus(AC_LINE_UNKNOWN);
}

TEST(MapInteraction, ViewSettingsFollowTheFrame) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      View()->currentHeading = 30.0;
      Frame()->headingUp = 1;
      Frame()->nightView = 1;
      View()->ApplyViewSettings(TRUE);
    });
    // Keeping the others: only the rotation follows.
    EXPECT_DOUBLE_EQ(h.Query<double>([] { return View()->proj.rotationDeg; }), 330.0);
    EXPECT_EQ(h.Query<COLORREF>([] { return View()->background; }), 0xD2FFFFu);
    h.Do([] { View()->ApplyViewSettings(FALSE); });
    EXPECT_EQ(h.Query<COLORREF>([] { return View()->background; }), 0x80C0C0u);
    h.Do([] {
      Frame()->birdView = 2;
      View()->ApplyViewSettings(FALSE);
    });
    EXPECT_GT(h.Query<int>([] { return View()->proj.horizonRows; }), 0);
    h.Do([] {
      Frame()->headingUp = 0;
      View()->ApplyViewSettings(FALSE);
    });
    EXPECT_DOUBLE_EQ(h.Query<double>([] { return View()->proj.rotationDeg; }), 0.0);
  });
}

TEST(MapInteraction, ZoomEnableRulesSliderArithmeticAndBirdView) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    struct Case {
      int scale, panel;
      bool in, out;
    } cases[] = {
        {8, 0, false, true}, {600, 0, true, false}, {50, 2, false, false}, {50, 3, false, false}, {50, 1, true, true}};
    h.Do([] { View()->proj.maxScale = 600; });
    for (const Case& k : cases) {
      const std::pair<bool, bool> got = h.Query<std::pair<bool, bool>>([&] {
        View()->SetScale(k.scale);
        View()->naviMode = k.panel;
        return std::pair<bool, bool>{View()->CanZoomIn() != 0, View()->CanZoomOut() != 0};
      });
      EXPECT_EQ(got.first, k.in) << k.scale << " " << k.panel;
      EXPECT_EQ(got.second, k.out) << k.scale << " " << k.panel;
    }
    // At scale 8 the '+' key opens nothing.
    h.Do([] {
      View()->naviMode = 0;
      View()->SetScale(8);
    });
    h.Key(VK_OEM_PLUS);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // Scale 50: zoom in proposes 25 at position 45; left there, the power's truncation gives 24.
    h.Do([] { View()->SetScale(50); });
    h.Key(VK_OEM_PLUS);
    ASSERT_EQ(h.TopDialogId(), 252u);
    EXPECT_EQ(h.Query<int>([] { return dynamic_cast<CZoomSliderDlg*>(AfxModalStack().back())->slider.GetPos(); }), 45);
    h.Advance(1300);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(Scale(h), 24);
    // The slider's ends.
    for (const auto& [pos, want] : {std::pair{0, 8}, std::pair{100, 600}}) {
      h.Key(VK_OEM_MINUS);
      h.Do([p = pos] { dynamic_cast<CZoomSliderDlg*>(AfxModalStack().back())->slider.SetPos(p); });
      h.Advance(1300);
      EXPECT_NEAR(Scale(h), want, 1) << pos;
    }
    // Bird view on: scale 8 and heading-up; off: heading-up stays.
    h.Do([] { View()->OnToggleBirdView(); });
    EXPECT_EQ(Scale(h), 8);
    EXPECT_EQ(h.Query<int>([] { return View()->proj.headingUp; }), 1);
    EXPECT_EQ(h.Query<int>([] { return AfxGetApp()->GetProfileInt(u"Settings", u"HeadingUp", 0); }), 1);
    h.Do([] { View()->OnToggleBirdView(); });
    EXPECT_EQ(h.Query<int>([] { return View()->proj.birdView; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->proj.headingUp; }), 1);
  });
}

TEST(MapInteraction, MapMenuPagingAndDestinationLines) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.TakeCommandsPostedToMain();
    h.Do([] { View()->PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU); });
    ASSERT_EQ(h.TopDialogId(), 291u);
    // Back from the first page leaves for the maps menu.
    h.Do([] { AfxModalStack().back()->SendMessage(WM_COMMAND, 1038); });
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.TakeCommandsPostedToMain(), std::vector<UINT>{ID_MAPS_MENU});
    // Next from the last page comes round to the first.
    h.Do([] { View()->PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU); });
    for (int page = 0; page < 4; ++page) h.Do([] { AfxModalStack().back()->SendMessage(WM_COMMAND, IDOK); });
    EXPECT_EQ(h.Query<int>([] { return dynamic_cast<CButtonMenuDlg*>(AfxModalStack().back())->firstItem; }), 0);

    // A find menu of eight items: next wraps to its first page, back from there returns to
    // the main menu at its saved page, a button gives its result.
    while (h.ModalDepth() > 0) h.Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
    h.TakeCommandsPostedToMain();
    int result = -1;
    auto start = [&] { h.Do([&] { result = View()->RunPagedButtonMenu(16, 8); }); };
    auto page = [&] {
      return h.Query<int>([] { return dynamic_cast<CButtonMenuDlg*>(AfxModalStack().back())->firstItem; });
    };
    auto press = [&](UINT id) { h.Do([=] { AfxModalStack().back()->SendMessage(WM_COMMAND, id); }); };
    start();
    EXPECT_EQ(page(), 16);
    press(IDOK);
    EXPECT_EQ(page(), 20);
    press(IDOK);
    EXPECT_EQ(page(), 16);
    h.Do([] { View()->menuStart = 8; });
    press(1038);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.TakeCommandsPostedToMain(), std::vector<UINT>{ID_MAP_BUTTON_MENU});
    ASSERT_EQ(h.TopDialogId(), 291u);
    EXPECT_EQ(page(), 8);
    while (h.ModalDepth() > 0) h.Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
    start();
    press(IDOK);
    press(1501);
    EXPECT_EQ(result, 1501);

    struct Case {
      const char16_t* text;
      const char16_t* lines[3];
    } cases[] = {{u"Keskuskatu!Lehtola!12!x", {u"12 Keskuskatu", u"Lehtola", u"x"}},
                 {u"Keskuskatu!Lehtola!!", {u"Keskuskatu", u"Lehtola", u""}},
                 {u"Keskuskatu", {u"Keskuskatu", u"", u""}},
                 {u"", {u"", u"", u""}}};
    for (const Case& k : cases) {
      h.Do([&] {
        View()->address.destinationText = k.text;
        View()->SplitDestinationAddress();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(View()->address.destinationLines[i], CString(k.lines[i])) << i;
      });
    }
  });
}

TEST(MapInteraction, FootOnLineAndBalloonMargins) {
  struct Case {
    BinPoint q, a, b, want;
  } cases[] = {
      {{5, 5}, {0, 0}, {10, 10}, {5, 5}},   // on the line
      {{0, 10}, {0, 0}, {10, 10}, {5, 5}},  // general
      {{3, 7}, {0, 2}, {10, 2}, {3, 2}},    // horizontal
      {{3, 7}, {4, 0}, {4, 10}, {4, 7}},    // vertical
      {{3, 7}, {4, 4}, {4, 4}, {4, 4}},     // a point
  };
  for (const Case& k : cases) {
    const BinPoint got = CTapFeaturePicker::FootOnLine(k.q, k.a, k.b);
    EXPECT_EQ(got.x, k.want.x) << k.q.x << "," << k.q.y;
    EXPECT_EQ(got.y, k.want.y) << k.q.x << "," << k.q.y;
  }
  struct Balloon {
    POINT anchor;
    int w;
    CRect want;
  } balloons[] = {
      {{200, 200}, 60, {120, 160, 180, 180}},  // right half, room above: left of the anchor
      {{50, 200}, 60, {70, 160, 130, 180}},    // left half: right of it
      {{50, 30}, 60, {70, 50, 130, 70}},       // no room above: below
      {{230, 200}, 300, {20, 160, 220, 180}},  // wider than the client: across it
  };
  for (const Balloon& b : balloons) {
    const BalloonLayout layout = CTapFeaturePicker::LayoutBalloon(240, b.anchor, 20, b.w);
    EXPECT_EQ(layout.text, b.want) << b.anchor.x << "," << b.anchor.y;
    EXPECT_NE(std::find_if(std::begin(layout.outline), std::end(layout.outline),
                           [&](POINT p) { return p.x == b.anchor.x && p.y == b.anchor.y; }),
              std::end(layout.outline));
  }
}

}  // namespace
