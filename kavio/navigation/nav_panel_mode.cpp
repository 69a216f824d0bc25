// The map view's choice of the navigation panel's mode. Laying out and filling the panel
// come with guidance.
#include "frame/main_frame.h"
#include "frame/map_view.h"

namespace {
constexpr int kStripMode = 1;
constexpr int kBoxMode = 2;
// The box does not fit a view this small: it becomes the strip.
constexpr int kBoxMinWidth = 240;
constexpr int kBoxMinHeight = 220;
}  // namespace

void CMapView::UpdateNavPanel(BOOL setMode, int mode) {
  if (setMode) {
    naviMode = mode;
    if (mode == 0) {
      ResetNavPanel();
      return;
    }
  }
  CRect client;
  GetClientRect(client);
  int shown = naviMode;
  if (shown == kBoxMode && client.Width() <= kBoxMinWidth && client.Height() <= kBoxMinHeight) shown = kStripMode;
  if (CMainFrame* frame = GetMainFrame()) frame->naviView = shown;
  AfxGetApp()->WriteProfileInt(u"Settings", u"NaviView", shown);
}

void CMapView::ResetNavPanel() { naviMode = 0; }
