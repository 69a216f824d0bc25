// The timed zoom slider: its place beside the anchor, the time-out, and a drag that keeps
// it open until the stylus is lifted.
#include <gtest/gtest.h>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/zoom_slider_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

struct Outcome {
  INT_PTR result = 0;
  int position = -1;
  DWORD closedAt = 0;  // program time
};

// Opens the slider at (200, 250) with position 40; the outcome is filled when it closes.
void Open(Host& h, Outcome& outcome) {
  h.Do([&outcome] {
    CZoomSliderDlg dlg(AfxGetMainWnd());
    dlg.anchorX = 200;
    dlg.anchorY = 250;
    dlg.position = 40;
    outcome.result = dlg.DoModal();
    outcome.position = dlg.position;
    outcome.closedAt = GetTickCount();
  });
}

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

TEST(ZoomSlider, LeftAloneItClosesAfterTheTimeOutUnchanged) {
  testhost::FreshDataRoot root;
  Outcome outcome;
  Host::Run(
      [](Host&) {},
      [&](Host& h) {
        Open(h, outcome);
        ASSERT_EQ(h.TopDialogId(), IDD_ZOOM_SLIDER);
        // The bottom-right corner two pixels above and left of the anchor.
        const CRect rect = h.Query<CRect>([] {
          CRect r;
          AfxModalStack().back()->GetWindowRect(r);
          return r;
        });
        EXPECT_EQ(rect, CRect(48, 198, 198, 248));
        EXPECT_EQ(
            h.Query<int>([] { return static_cast<CZoomSliderDlg*>(AfxModalStack().back())->slider.GetTicFreq(); }), 10);
        Shoot(h, "zoom-slider");
        h.Advance(1199);
        EXPECT_EQ(h.ModalDepth(), 1u);
        h.Advance(1);
        EXPECT_EQ(h.ModalDepth(), 0u);
      });
  EXPECT_EQ(outcome.result, IDCANCEL);
  EXPECT_EQ(outcome.position, 40);
}

TEST(ZoomSlider, HeldStylusKeepsItOpenAndTheLiftClosesItWithTheNewPosition) {
  testhost::FreshDataRoot root;
  Outcome outcome;
  Host::Run([](Host&) {},
            [&](Host& h) {
              const DWORD start = static_cast<DWORD>(h.Now());
              Open(h, outcome);
              const CRect slider = h.ControlRect(IDC_ZOOM_SLIDER);
              // Held past the time-out on the dialog's own ground: open until the lift.
              h.Hold(60, 205, 3000);
              EXPECT_EQ(h.ModalDepth(), 0u);
              EXPECT_EQ(outcome.closedAt, start + 3000);
              EXPECT_EQ(outcome.position, 40);
              Open(h, outcome);
              const int handleX = slider.left + slider.Width() * 40 / 100;
              h.Drag(handleX, slider.CenterPoint().y, slider.right - 2, slider.CenterPoint().y);
              EXPECT_EQ(h.ModalDepth(), 0u);
            });
  EXPECT_EQ(outcome.result, IDCANCEL);
  EXPECT_GT(outcome.position, 90);
}

bool Inside(const CRect& inner, const CRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Over the full-screen map the slider shows with the bars (its own title on top), so it
// lies wholly on the desktop between them: the '+' key opens it, the thumb is dragged to the
// far end and the map takes the larger scale.
TEST(ZoomSlider, OverTheFullScreenMapItLiesBetweenTheBarsAndItsThumbDrags) {
  const struct {
    testhost::HostOptions screen;
    CRect desktop;
    const char* shot;
  } cases[] = {{{240, 320}, CRect(0, 26, 240, 294), "zoom-slider-over-map-240x320"},
               {{320, 240}, CRect(0, 26, 320, 214), "zoom-slider-over-map-320x240"}};
  for (const auto& c : cases) {
    kaviotest::SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          h.Do([] {
            GetMainFrame()->SendMessage(WM_ACTIVATE, WA_ACTIVE);
            CMapView* view = GetMainFrame()->MapView();
            view->proj.maxScale = 600;
            view->SetScale(50);
          });
          h.Key(VK_OEM_PLUS);
          ASSERT_EQ(h.TopDialogId(), IDD_ZOOM_SLIDER);
          const CRect box = h.Query<CRect>([] {
            CRect r;
            AfxModalStack().back()->GetWindowRect(r);
            return r;
          });
          const CRect track = h.ControlRect(IDC_ZOOM_SLIDER);
          EXPECT_TRUE(Inside(box, c.desktop)) << c.shot;
          EXPECT_TRUE(Inside(track, c.desktop)) << c.shot;
          Shoot(h, c.shot);
          const int position =
              h.Query<int>([] { return static_cast<CZoomSliderDlg*>(AfxModalStack().back())->slider.GetPos(); });
          const int thumbX = track.left + track.Width() * position / 100;
          h.Drag(thumbX, track.CenterPoint().y, track.right - 1, track.CenterPoint().y);
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_GT(h.Query<int>([] { return GetMainFrame()->MapView()->proj.scale; }), 500) << c.shot;
        },
        c.screen);
  }
}

}  // namespace
