#include "navigation/sat_info_view.h"

#include <algorithm>

#include "frame/main_frame.h"
#include "navigation/gps_view_common.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"

namespace {
constexpr UINT kChildId = 65535;
constexpr int kInitialChildSize = 10;
constexpr int kWideViewWidth = 240;
}  // namespace

// PRN, azimuth, elevation, used, signal-to-noise ratio.
const GpsSatellite kDemoSkies[2][kDemoSkySize] = {
    {{2, 45, 75, 1, 44},
     {5, 120, 40, 1, 38},
     {9, 200, 20, 1, 31},
     {12, 300, 60, 1, 42},
     {15, 10, 10, 0, 22},
     {18, 80, 30, 1, 35},
     {21, 160, 50, 1, 40},
     {25, 250, 15, 0, 27},
     {26, 330, 5, 0, 16},
     {29, 220, 35, 1, 36},
     {31, 100, 25, 0, 24},
     {14, 30, 45, 1, 39}},
    {{2, 47, 74, 1, 45},
     {5, 122, 41, 1, 37},
     {9, 202, 21, 1, 30},
     {12, 302, 59, 1, 43},
     {15, 12, 11, 0, 20},
     {18, 82, 31, 1, 36},
     {21, 162, 49, 1, 41},
     {25, 252, 14, 0, 25},
     {26, 332, 6, 0, 18},
     {29, 222, 36, 1, 34},
     {31, 102, 26, 1, 29},
     {14, 32, 44, 1, 38}},
};

IMPLEMENT_DYNCREATE(CSatInfoView, CView)

BEGIN_MESSAGE_MAP(CSatInfoView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CSatInfoView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  const CRect small(0, 0, kInitialChildSize, kInitialChildSize);
  const DWORD style = WS_CHILD | WS_VISIBLE;
  if (!skyPlot.Create(nullptr, CSkyPlotWnd::kWindowName, style, small, this, kChildId)) return -1;
  return signalBars.Create(nullptr, CSignalBarWnd::kWindowName, style, small, this, kChildId) ? 0 : -1;
}

// Wider than the portrait screen: the plot a square of the view's whole height on the left
// (at most three fifths of the width), the bars beside it; else the plot on the top two
// thirds, the bars below.
void CSatInfoView::OnSize(UINT, int cx, int cy) {
  if (cx > kWideViewWidth) {
    const int split = std::min(cy, cx * 3 / 5);
    skyPlot.MoveWindow(0, 0, split, cy);
    signalBars.MoveWindow(split, 0, cx - split, cy);
  } else {
    const int split = cy * 2 / 3;
    skyPlot.MoveWindow(0, 0, cx, split);
    signalBars.MoveWindow(0, split, cx, cy - split);
  }
}

void CSatInfoView::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(client);
  dc->FillSolidRect(client, kButtonFaceColour);
}

void CSatInfoView::OnTimer(UINT_PTR id) {
  if (id == kGuidanceTimer) ShowReceiverState();
}

// The receiver's last cycle stays in its snapshot after the GPS is turned off: it is not a
// sky that the receiver sees now.
void CSatInfoView::ShowReceiverState() {
  const CMainFrame* frame = GetMainFrame();
  if (frame && frame->simulationOn) {
    ShowSatellites(kDemoSkies[demoSky], kDemoSkySize);
    demoSky = 1 - demoSky;
    return;
  }
  if (!frame || !frame->gpsOn) {
    ShowSatellites(nullptr, 0);
    return;
  }
  const GpsFix fix = theNmeaReceiver.Snapshot();
  ShowSatellites(fix.satellites, std::clamp(fix.satellitesInView, 0, kMaxSatellites));
}

// Entries past the count are cleared, so that no satellite of an earlier cycle stays, and
// so are entries with a value out of range: they are not shown, as for no data.
void CSatInfoView::ShowSatellites(const GpsSatellite* satellites, int count) {
  const auto shown = [&](int i) { return i < count && SatelliteInRange(satellites[i]); };
  for (int i = 0; i < CSkyPlotWnd::kEntries; ++i) {
    if (shown(i)) {
      skyPlot.SetEntry(i, satellites[i]);
    } else {
      skyPlot.ClearEntry(i);
    }
  }
  for (int i = 0; i < kMaxSatellites; ++i) {
    if (shown(i)) {
      signalBars.SetChannel(i, satellites[i].prn, satellites[i].snr, satellites[i].used);
    } else {
      signalBars.SetChannel(i, 0, 0, 0);
    }
  }
  signalBars.UpdateScale();
  skyPlot.Refresh();
  signalBars.Invalidate(FALSE);
}

void CSatInfoView::OnLButtonDown(UINT, CPoint) {
  if (CMainFrame* frame = GetMainFrame()) frame->SendMessage(WM_COMMAND, ID_VIEW_GPS_INFO);
}
