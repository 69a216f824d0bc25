// The timed zoom slider: its place beside the anchor, the time-out, and a drag that keeps
// it open until the stylus is lifted.
#include <gtest/gtest.h>

#include "frame/zoom_slider_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"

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
  Host::Run([](Host&) {}, [&](Host& h) {
    Open(h, outcome);
    ASSERT_EQ(h.TopDialogId(), IDD_ZOOM_SLIDER);
    // The bottom-right corner two pixels above and left of the anchor.
    const CRect rect = h.Query<CRect>([] {
      CRect r;
      AfxModalStack().back()->GetWindowRect(r);
      return r;
    });
    EXPECT_EQ(rect, CRect(48, 198, 198, 248));
    EXPECT_EQ(h.Query<int>([] { return static_cast<CZoomSliderDlg*>(AfxModalStack().back())->slider.GetTicFreq(); }), 10);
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
  Host::Run([](Host&) {}, [&](Host& h) {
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

}  // namespace
