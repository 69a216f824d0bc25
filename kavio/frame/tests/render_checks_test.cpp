// The render on the sample town, counted at the map reader: every reader entry point the
// drawing code uses is wrapped at link time (see kavio/CMakeLists.txt), so a test sees each
// call the program makes. And the roundabout's name among the town's other labels.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {
std::atomic<int> readerCalls{0};
}  // namespace

// The wrapped entry points: count, then the library's own.
extern "C" {
#define KAVIO_COUNTED(ret, name, params, args)                      \
  ret __real_##name params;                                         \
  __attribute__((visibility("default"))) ret __wrap_##name params { \
    ++readerCalls;                                                  \
    return __real_##name args;                                      \
  }
KAVIO_COUNTED(void, GeodexerCatFilter, (Geodexer * h, uint32_t s, const char* t), (h, s, t))
KAVIO_COUNTED(int32_t, GeodexerNextAttr, (Geodexer * h, char* c, char* n, char* v), (h, c, n, v))
KAVIO_COUNTED(int32_t, GeodexerPriBarLimit, (Geodexer * h, int32_t a, int32_t b), (h, a, b))
KAVIO_COUNTED(void, GeodexerReset, (Geodexer * h), (h))
KAVIO_COUNTED(int32_t, TgxBinFeaturePoints,
              (Geodexer * h, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, BinPoint** out),
              (h, w0, w1, w2, w3, out))
KAVIO_COUNTED(int32_t, TgxBinReaderNextFeature,
              (Geodexer * h, char* c, char* n, char* v, int32_t* tc, RouteRecord* piece, BinPoint** pts),
              (h, c, n, v, tc, piece, pts))
KAVIO_COUNTED(int32_t, TgxBinReaderPolygonLimit, (Geodexer * h, int32_t count, const BinPoint* ring), (h, count, ring))
KAVIO_COUNTED(void, TgxBinReaderRect, (Geodexer * h, BinPoint* lo, BinPoint* hi), (h, lo, hi))
KAVIO_COUNTED(int32_t, TgxBinReaderResolutionFilter, (Geodexer * h, int32_t v), (h, v))
KAVIO_COUNTED(int32_t, TgxFeatureOneAttr,
              (Geodexer * h, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, int32_t i, char* c, char* n, char* v),
              (h, w0, w1, w2, w3, i, c, n, v))
#undef KAVIO_COUNTED
}

namespace {

CMainFrame* Frame() { return GetMainFrame(); }
CMapView* View() { return Frame()->MapView(); }

using kaviotest::SampleTown;

void RenderAt(double east, double north, int scale) {
  CMapView* view = View();
  const BinPoint centre = townmap::at(east, north);
  view->SetCenter(centre.x, centre.y);
  view->SetScale(scale);
  view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right, view->proj.client.bottom);
  CClientDC dc(view);
  view->RenderMap(&dc);
}

// Every way the view draws while no map is open: the render itself, a redraw, a paint, the
// scale and centre changing, Close Maps once more, and the Maps menu over the view.
TEST(RenderChecks, WithoutMapsTheRenderNeverCallsTheReader) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { readerCalls = 0; });
    h.Do([] { RenderAt(0, 0, 50); });
    EXPECT_GT(readerCalls.load(), 0);  // the counting reaches the render's calls

    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_MAPS_CLOSE); });
    h.Do([] { readerCalls = 0; });
    h.Do([] { RenderAt(300, -200, 8); });
    h.Do([] { View()->Redraw(); });
    h.Do([] {
      View()->Invalidate();
      View()->UpdateWindow();
    });
    h.Do([] {
      View()->SetScale(600);
      View()->SetExtents(0, 0, 240, 268);
      CClientDC dc(View());
      View()->RenderMap(&dc);
    });
    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_MAPS_CLOSE); });
    h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_MAPS_MENU); });
    h.Tap(200, 250);
    EXPECT_EQ(readerCalls.load(), 0);
  });
}

// The roundabout's arcs are named "Roundabout" where no earlier label holds the place: the
// town's name sits on its middle, so with the roundabout in the screen's centre the name
// wins; 40 m further north on the screen the roundabout's own name is drawn along an arc.
TEST(RenderChecks, RoundaboutNamedWhereTheTownsNameLeavesRoom) {
  struct Case {
    double east, north;
    bool roundabout;
  } cases[] = {{0, -40, true}, {40, 0, true}, {-40, 40, true}, {0, 0, false}};
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const Case& c : cases) {
      struct Seen {
        bool roundabout, town;
      };
      const Seen seen = h.Query<Seen>([&] {
        ui::DrawRecorder recorder;
        RenderAt(c.east, c.north, 8);
        return Seen{recorder.FindText(CString(u"Roundabout")).has_value(),
                    recorder.FindText(CString(u"Lehtola")).has_value()};
      });
      EXPECT_EQ(seen.roundabout, c.roundabout) << c.east << " " << c.north;
      if (!c.roundabout) {
        EXPECT_TRUE(seen.town);
      }
    }
  });
}

}  // namespace
