// The map view's side of the navigation panel: the mode shown, the panel filled from the
// rows and the tracker, the mode cycle, and the view's keys.
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/profile_settings.h"
#include "navigation/directions_builder.h"
#include "resources/resource.h"

namespace {
constexpr int kHidden = 0;
constexpr int kStripMode = 1;
constexpr int kBoxMode = 2;
constexpr int kWholeMode = 3;
// The box does not fit a view this small: it becomes the strip.
constexpr int kBoxMinWidth = 240;
constexpr int kBoxMinHeight = 220;
constexpr int kWholeScale = 8;
constexpr int kBoxScale = 36;
constexpr COLORREF kStripDistanceColour = 0x007000;
constexpr COLORREF kToGoColour = 0x0000FF;

constexpr UINT kKeyReplayPrompt = 0xFFF6;
constexpr UINT kKeyColourSet = 0xFFF7;
constexpr UINT kKeyHeadingUp = 0xFFF8;
constexpr UINT kKeyRecentDestinations = 0xFFF9;
constexpr UINT kKeyCycle = 0xFFFB;
constexpr UINT kKeyZoomOut = 0xFFFC;
constexpr UINT kKeyZoomIn = 0xFFFD;
constexpr UINT kKeyRefresh = 0xFFFF;
constexpr int kZoomFactor = 2;
}  // namespace

bool CMapView::IsSmallView() const {
  CRect client;
  GetClientRect(client);
  return client.Width() <= kBoxMinWidth && client.Height() <= kBoxMinHeight;
}

void CMapView::UpdateNavPanel(BOOL setMode, int mode) {
  if (setMode) {
    const int before = naviMode;
    naviMode = mode;
    if (mode == kHidden) {
      ResetNavPanel();
      return;
    }
    if (mode != before) MoveCentreOutOfPanel();
  }
  int shown = naviMode;
  if (shown == kBoxMode && IsSmallView()) shown = kStripMode;
  CMainFrame* frame = GetMainFrame();
  // Each write rewrites the settings file: the mode is written when it changes, not each tick.
  if (frame && frame->naviView != shown) {
    frame->naviView = shown;
    AfxGetApp()->WriteProfileInt(kSettings, u"NaviView", shown);
  }
  ActiveDirections.currentRow = currentDirectionRow;
  if (shown == kHidden) return;

  if (!navPanel.Created()) {
    navPanel.Init(this);
    navPanel.CreateControls();
  }
  navPanel.metric = frame ? frame->nonUsLocale : 0;
  BOOL nameChanged = routeTracker.HasNextStreet();
  if (setMode || currentDirectionRow == 1 || navPanel.Mode() != shown) {
    if (shown != kStripMode) {
      wantedScale = shown == kWholeMode ? kWholeScale : kBoxScale;
      SetScale(wantedScale);
    }
    CRect client;
    GetClientRect(client);
    navPanel.Layout(shown, client);
    navPanel.MarkAllDirty();
    nameChanged = TRUE;
  }
  const RouteSegmentRow* row = ActiveDirections.Current();
  if (row == nullptr) return;
  const std::vector<CString>& names = directions.names;
  auto name = [&names](int index) {
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : CString();
  };
  if (currentDirectionRow == 0) {
    // Before the first match the car stands at the route's start: each figure from the first
    // row's start (its to-go figures count from its end and left its own length out).
    navPanel.ShowManeuver(row->toManeuverMiles, MilesFromRowStart(*row), SecondsFromRowStart(*row), row->turn, name(1),
                          nameChanged, name(0));
  } else {
    navPanel.ShowManeuver(routeTracker.MilesToManeuver(), routeTracker.MilesToDestination(),
                          routeTracker.SecondsToDestination(), routeTracker.Turn(), routeTracker.NextStreet(),
                          nameChanged, StreetOfEntryName(name(row->entryIndex)));
  }
  navPanel.Paint(kStripDistanceColour, kToGoColour);
}

// The screen centre, where the position is drawn, follows the panel's new mode at once:
// left where it was, the car would be drawn under the panel until the view next follows it.
void CMapView::MoveCentreOutOfPanel() {
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  needsRender = 1;
  Invalidate(FALSE);
}

// The map area grows back over the panel's place: the buttons go down with it and the
// centre moves into the new uncovered rectangle.
void CMapView::ResetNavPanel() {
  const bool wasShown = naviMode != kHidden;
  naviMode = kHidden;
  navPanel.HideControls();
  if (wasShown) MoveCentreOutOfPanel();
}

bool CMapView::CanCycleNaviView() const {
  const CMainFrame* frame = GetMainFrame();
  return routeState.routeCount > 0 && frame && frame->gpsOn && followGps;
}

void CMapView::OnCycleNaviView() {
  int next = kStripMode;
  if (naviMode == kStripMode) {
    next = kWholeMode;
  } else if (naviMode == kWholeMode) {
    next = IsSmallView() ? kStripMode : kBoxMode;
  }
  UpdateNavPanel(TRUE, next);
  // The map's centre moves out of the panel of the new mode.
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  Invalidate();
}

void CMapView::OnUpdateCycleNaviView(CCmdUI* cmd) { cmd->Enable(CanCycleNaviView() ? TRUE : FALSE); }

bool CMapView::CanReplayPrompt() const {
  const RouteSegmentRow* row = ActiveDirections.Current();
  const CMainFrame* frame = GetMainFrame();
  const bool guided = IsSimulating() || (frame && frame->gpsOn && followGps);
  return routeState.routeCount > 0 && row && currentDirectionRow < directions.rowCount - 1 && guided;
}

BOOL CMapView::HandleViewKey(UINT key) {
  if (key < kKeyReplayPrompt || !AfxModalStack().empty()) return FALSE;
  CMainFrame* frame = GetMainFrame();
  if (!frame || frame->currentView != kMapViewIndex) return FALSE;
  HideTapPopup();
  switch (key) {
    case kKeyReplayPrompt:
      if (!CanReplayPrompt()) return FALSE;
      PlayManeuverPrompt();
      return TRUE;
    case kKeyColourSet:
      frame->nightView = frame->nightView ? 0 : 1;
      ApplyViewSettings();
      return TRUE;
    case kKeyHeadingUp: frame->SendMessage(WM_COMMAND, ID_HEADING_UP); return TRUE;
    case kKeyRecentDestinations: OpenRecentDestinations(); return TRUE;
    case kKeyCycle:
      if ((naviMode != kStripMode && naviMode != kWholeMode) || !CanReplayPrompt()) return FALSE;
      OnCycleNaviView();
      return TRUE;
    case kKeyZoomOut:
    case kKeyZoomIn: {
      const bool out = key == kKeyZoomOut;
      if (out ? proj.scale >= kMaxScale : proj.scale <= kMinScale) return FALSE;
      SetScale(out ? proj.scale * kZoomFactor : proj.scale / kZoomFactor);
      wantedScale = proj.scale;
      SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
      Redraw();
      return TRUE;
    }
    case kKeyRefresh:
      // The frame still asks whether to exit.
      if (!refreshKeySeen) {
        refreshKeySeen = 1;
        SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
        Redraw();
      }
      return FALSE;
    default: return FALSE;
  }
}
