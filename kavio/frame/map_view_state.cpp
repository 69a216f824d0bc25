// The map view's display state kept in line with the frame: the route simulation, clearing
// the view when the maps close, the screen areas that belong to the panel and the compass,
// the nearest roads to a point, the tap popup and the settings the frame hands down.
#include <algorithm>
#include <cstdlib>

#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/render_tables.h"
#include "frame/tap_feature_picker.h"
#include "resources/resource.h"

// Defined outside the unnamed namespace, so other sources can share it; ClearRouteState puts it
// back to 0 together with the route.
int theGuidanceWord = 0;

namespace {

// Taking WS_VISIBLE out leaves 0x4000000C: a child window that starts hidden and appears when
// ShowTapPopup has given it text and a place.
constexpr DWORD kPopupStyle = 0x5000000C & ~WS_VISIBLE;
constexpr DWORD kStatusLineStyle = 0x50800001 & ~WS_VISIBLE;
constexpr int kPopupStartSize = 10;
constexpr int kPopupHiddenSize = 4;
constexpr int kStatusLineBottom = 18;
constexpr COLORREF kStatusLineBack = 0xFFFFFF;
constexpr COLORREF kStatusLineFrame = 0x000000;
constexpr int kPopupGrow = 2;
constexpr int kPopupTextX = 6, kPopupTextY = 2;
constexpr int kTapStep = 3;
// The small corner compass and the rose: the boxes a tap on them falls in.
constexpr int kCornerCompassWidth = 33, kCornerCompassHeight = 32;
constexpr int kRoseBox = 50;
constexpr int kRoseLift = 20;
// Road features only: the line category and the digit of streets and roads.
constexpr int kLineCategory = 82;
constexpr const char* kStreetDigit = "7";
constexpr int kReverseRadius = 13;

// The popup: one line of text, white on navy, painted whenever the window is.
class CTapPopupWnd : public CWnd {
 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CString text;
    GetWindowText(text);
    CRect client;
    GetClientRect(client);
    dc.SetBkColor(CMapView::kPopupBack);
    dc.SetTextColor(CMapView::kPopupText);
    dc.SetBkMode(OPAQUE);
    // ETO_OPAQUE fills the whole client rectangle with the background colour in the same call that
    // draws the text, so no separate erase is needed. ETO_CLIPPED cuts off text that is wider than
    // the window.
    dc.ExtTextOut(kPopupTextX, kPopupTextY, ETO_OPAQUE | ETO_CLIPPED, client, text, nullptr);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTapPopupWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The status line: its text centred in black on white inside a one-pixel frame, painted
// whenever the window is.
class CStatusLineWnd : public CStatic {
 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CString text;
    GetWindowText(text);
    CRect client;
    GetClientRect(client);
    // The whole area is filled with the frame colour first; the white fill of the rectangle shrunk
    // by one pixel then leaves that colour standing as the border.
    dc.FillSolidRect(client, kStatusLineFrame);
    client.DeflateRect(1, 1);
    dc.FillSolidRect(client, kStatusLineBack);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kStatusLineFrame);
    dc.DrawText(text, client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStatusLineWnd, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

}  // namespace

void CMapView::UpdateSimulationCommand(CCmdUI* ui) {
  ui->Enable(routeState.routeCount > 0);
  ui->SetCheck(IsSimulating() ? 1 : 0);
}

void CMapView::ClearView() {
  ClearRouteState();
  // The popup has to go before the white fill below. HideTapPopup inverts the outline once more to
  // remove it, and on an already blank area that would draw the outline instead.
  HideTapPopup();
  HideStatusLine();
  ResetNavPanel();
  if (GetSafeHwnd()) {
    CClientDC dc(this);
    dc.PatBlt(proj.client.left, proj.client.top, proj.client.Width(), proj.client.Height(), WHITENESS);
    DrawStatusIcons(&dc, TRUE);
  }
  Invalidate();
}

void CMapView::ClearRouteState() {
  // The simulator drives over the route copy: it stops before the copy goes.
  if (IsSimulating()) OnSimulation();
  // Emptied before ResetMultiStops, which calls ClearRoute when it still finds a route; with the
  // array and the count both cleared it skips that call.
  routeState.route.clear();
  routeState.routeCount = 0;
  ResetMultiStops();
  if (auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument())) doc->markedPlace = BinPoint{0, 0};
  // An end counts as unset when its count is 0. StartRouteIfPossible and the button menus test the
  // count, so the candidate records themselves can stay in place.
  routeState.origin.count = 0;
  routeState.destination.point = BinPoint{0, 0};
  routeState.destination.count = 0;
  // From here on CanZoomIn and CanZoomOut answer no, and OnMapMenu posts the Maps menu instead of
  // opening the touch menu.
  mapsOpen = 0;
  guidanceRestart = 1;
  theGuidanceWord = 0;
}

// Route calculation calls it on both sides; nothing needs doing there yet.
void CMapView::EmptyRouteHook() {}

void CMapView::ClearDirectionTexts() { directionTexts.clear(); }

// Picks the road near the tap, puts its name in the popup and inverts an outline around it on the
// screen. With no reader, no feature in reach or no name it stops early, leaving the previous
// popup hidden.
void CMapView::ShowTapInfo(int x, int y) {
  // The old outline is removed by inverting the same points again, so this must run before
  // highlight is filled with new ones.
  HideTapPopup();
  if (!reader) return;
  BinPoint at;
  ScreenToMap(x, y, at, FALSE);
  CTapFeaturePicker picker(reader, proj.scale, TapTolerance(x, y));
  BinPoint p0{}, p1{};
  RouteRecord record{};
  if (!picker.PickFeatureByScale(at, p0, p1, record)) return;
  const CString text = picker.RoadNameText(record);
  if (text.IsEmpty()) return;
  const BinPoint foot = CTapFeaturePicker::FootOnLine(at, p0, p1);
  POINT anchor;
  MapToScreen(foot.x, foot.y, anchor);
  CSize extent;
  {
    // Neither this DC nor the one in CTapPopupWnd::OnPaint selects a font, so the measured size
    // fits the painted text. A font chosen in one place must be chosen in the other too.
    CClientDC dc(this);
    extent = dc.GetTextExtent(text);
  }
  // The height is passed before the width. Both include the text offset on two sides: a text of 80
  // by 16 pixels asks for a box 92 wide and 20 high.
  const BalloonLayout balloon = CTapFeaturePicker::LayoutBalloon(
      proj.client.Width(), anchor, extent.cy + 2 * kPopupTextY, extent.cx + 2 * kPopupTextX);
  ShowTapPopup(balloon.text, text);
  highlight.assign(std::begin(balloon.outline), std::end(balloon.outline));
  CClientDC dc(this);
  XorHighlight(&dc, highlight.data(), static_cast<int>(highlight.size()));
}

// R2_NOT inverts the pixels under the line whatever the pen's colour is, so drawing the same
// points twice restores the screen. ShowTapInfo makes the first call and HideTapPopup the second.
void CMapView::XorHighlight(CDC* dc, const POINT* points, int count) {
  CPen pen(PS_SOLID, 1, kHighlightColour);
  CPen* old = dc->SelectObject(&pen);
  dc->SetROP2(R2_NOT);
  dc->Polyline(points, count);
  dc->SetROP2(R2_COPYPEN);
  // The old pen goes back before the local one is destroyed, because GDI does not delete a pen
  // that is still selected into a DC.
  dc->SelectObject(old);
}

void CMapView::HideTapPopup() {
  // This test keeps the calls in pairs: a second hide without a show between would invert the
  // outline back onto the map.
  if (!tapPopupShown) return;
  tapPopupShown = 0;
  if (!highlight.empty() && GetSafeHwnd()) {
    CClientDC dc(this);
    XorHighlight(&dc, highlight.data(), static_cast<int>(highlight.size()));
  }
  highlight.clear();
  if (tapPopup) {
    tapPopup->ShowWindow(SW_HIDE);
    tapPopup->MoveWindow(1, 1, kPopupHiddenSize, kPopupHiddenSize);
  }
  // Paints what the popup uncovered at once instead of waiting for the message queue to run dry.
  if (GetSafeHwnd()) UpdateWindow();
}

// May be called again at any time: a window that exists is left alone. Without the view's own
// window there is no parent, and nothing is made.
void CMapView::CreateOverlayWindows() {
  if (!GetSafeHwnd()) return;
  if (!tapPopup) {
    tapPopup = std::make_unique<CTapPopupWnd>();
    tapPopup->Create(nullptr, u"", kPopupStyle, CRect(0, 0, kPopupStartSize, kPopupStartSize), this, kPopupId);
  }
  if (!statusLine) {
    statusLine = std::make_unique<CStatusLineWnd>();
    // A client width of 240 gives a line from 1 to 239. The lower bound of 1 keeps the rectangle
    // from turning inside out while the view has no width yet.
    statusLine->Create(u"STATIC", u"", kStatusLineStyle,
                       CRect(1, 1, std::max(proj.client.Width() - 1, 1), kStatusLineBottom), this, kStatusLineId);
  }
}

void CMapView::DestroyOverlayWindows() {
  for (std::unique_ptr<CWnd>* w : {&tapPopup, &statusLine}) {
    // The window is destroyed while its CWnd object is still whole, so the last messages reach the
    // derived class; only then is the object released.
    if (*w && (*w)->GetSafeHwnd()) (*w)->DestroyWindow();
    w->reset();
  }
  tapPopupShown = 0;
  highlight.clear();
  ResetNavPanel();
}

// Creates the popup on first use. The text and place are set while it is hidden, and it is painted
// before returning, so the outline ShowTapInfo draws next comes on top of a finished popup.
void CMapView::ShowTapPopup(const CRect& rect, const CString& text) {
  if (!tapPopup) CreateOverlayWindows();
  if (!tapPopup) return;
  tapPopup->SetWindowText(text);
  CRect grown = rect;
  // Adds two pixels on each side: a box of 92 by 20 becomes 96 by 24.
  grown.InflateRect(kPopupGrow, kPopupGrow);
  tapPopup->MoveWindow(grown);
  tapPopup->ShowWindow(SW_SHOW);
  tapPopup->Invalidate();
  tapPopup->UpdateWindow();
  tapPopupShown = 1;
}

BOOL CMapView::IsInCompassBox(int x, int y) const {
  POINT corner{proj.client.right, proj.client.bottom};
  AdjustForNavPanel(corner);
  // Style 1 sits in the top right corner. With the adjusted corner at x 240 and the top at 0, a
  // hit needs x from 208 to 239 and y from 1 to 31, since the bounds themselves are excluded.
  if (compassStyle == 1)
    return x > corner.x - kCornerCompassWidth && x < corner.x && y > proj.client.top &&
           y < proj.client.top + kCornerCompassHeight;
  // Other styles sit at the bottom right, lifted by 20 while naviMode is below 2. For a bottom of
  // 320 the box then ends at 299, and y from 250 to 298 is a hit, unless the panel moves the
  // corner.
  POINT box{proj.client.right, proj.client.bottom - 1 - (naviMode < 2 ? kRoseLift : 0)};
  AdjustForNavPanel(box);
  return x > box.x - kRoseBox && x < box.x && y > box.y - kRoseBox && y < box.y;
}

BOOL CMapView::IsInMapArea(int x, int y) const {
  POINT corner{proj.client.right, proj.client.bottom};
  AdjustForNavPanel(corner);
  return x > proj.client.left && x < corner.x && y > proj.client.top && y < corner.y;
}

int CMapView::SwapRouteEnds(BOOL keepOrigin, BOOL keepDestination) {
  // Both points are read before either end is set, because the second search needs the destination
  // as it was before the first step replaced it.
  const BinPoint oldDestination = GetFrameDestinationPoint();
  const BinPoint oldOrigin = FeatureListPoint(routeState.origin.candidates, routeState.origin.count);
  if (!FindNearestRoads(oldOrigin, kReverseRadius) || !SetDestinationFromPick()) return 0;
  if (keepOrigin && keepDestination) return 1;
  if (!FindNearestRoads(oldDestination, kReverseRadius) || !SetOriginFromPick(TRUE)) return 0;
  return 1;
}

BOOL CMapView::FindNearestRoads(const BinPoint& point, int radius) {
  // Zeroed first so that a return without a reader leaves an empty pick and not the one from an
  // earlier search.
  pickCount = 0;
  if (!reader) return FALSE;
  GeodexerCatFilter(reader, kLineCategory, kStreetDigit);
  int32_t aux = 0;
  const int found = TgxBinFeatureNearest(reader, point.x, point.y, radius, 0, -1, pickList, kMaxCandidates, &aux);
  // A negative result counts as nothing found, and the upper limit keeps later loops inside
  // pickList.
  pickCount = std::clamp(found, 0, kMaxCandidates);
  return pickCount > 0;
}

// The frame holds the wanted settings and the view its own copies; work is done where the two
// differ. With keepOthers set, the route option and the colours are left alone.
void CMapView::ApplyViewSettings(BOOL keepOthers) {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  BOOL changed = FALSE;
  if (frame->headingUp != proj.headingUp) {
    proj.headingUp = frame->headingUp;
    // The map turns against the heading: a heading of 30 gives a rotation of -30, and any mode
    // other than 1 gives 0.
    SetViewRotation(proj.headingUp == 1 ? -currentHeading : 0.0);
    changed = TRUE;
  }
  if (!keepOthers) {
    ApplyRouteOptionOfFrame(*frame);
    const int colourSet = frame->nightView ? 1 : 0;
    if (colourSet != nightColours) {
      nightColours = colourSet;
      background = RenderSchemeFor(nightColours).background;
      routeColour = RenderSchemeFor(nightColours).route;
      changed = TRUE;
    }
  }
  if (frame->birdView != proj.birdView) {
    proj.birdView = frame->birdView;
    ComputeBirdViewTables();
    SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
    Redraw();
    // This branch has already set the extents and redrawn, which covers the changes noted above,
    // so leaving here avoids a second redraw.
    return;
  }
  if (changed) {
    SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
    Redraw();
  }
}

// A held route was made under the old option: it is made again under the new one.
void CMapView::ApplyRouteOptionOfFrame(const CMainFrame& frame) {
  // The old modes are kept because ApplyRouteOption may overwrite them. FALSE below makes
  // OnNewRoute work without opening the stops dialog.
  const int mode = routeState.routeMode, extraMode = routeState.extraRouteMode;
  ApplyRouteOption(frame.routeOption);
  const bool changed = mode != routeState.routeMode || extraMode != routeState.extraRouteMode;
  if (changed && routeState.routeCount > 0) OnNewRoute(FALSE);
}

void CMapView::SetFrameDestinationPoint(const BinPoint& point, BOOL valid) {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  frame->destinationValid = valid ? 1 : 0;
  frame->destinationPoint = valid ? POINT{point.x, point.y} : POINT{0, 0};
}

BinPoint CMapView::GetFrameDestinationPoint() const {
  const CMainFrame* frame = GetMainFrame();
  // A missing frame and an invalid destination both come back as (0, 0), so the caller cannot tell
  // them apart from the point alone.
  if (!frame || !frame->destinationValid) return BinPoint{0, 0};
  return BinPoint{static_cast<int32_t>(frame->destinationPoint.x), static_cast<int32_t>(frame->destinationPoint.y)};
}

// Measures three pixels across and three down in map units, so the reach of a tap follows the
// zoom. At 10 units a pixel without rotation the result is 30 + 30 = 60.
int CMapView::TapTolerance(int x, int y) const {
  BinPoint a, b;
  ScreenToMap(x, y, a, FALSE);
  ScreenToMap(x + kTapStep, y + kTapStep, b, FALSE);
  return std::abs(b.x - a.x) + std::abs(b.y - a.y);
}
