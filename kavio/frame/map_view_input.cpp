// The map under the stylus and the keys: the on-screen buttons, a tap that names the road, a
// hold that pans, drags that zoom, a double tap that makes a road a route end, and the arrow,
// zoom and rotation keys.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <platform/shell.h>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/profile_settings.h"
#include "navigation/road_info.h"
#include "resources/resource.h"

namespace {

// In this naviMode value the lift of the stylus changes nothing on the map, and the bottom buttons
// and the follow button are not tested at all.
constexpr int kWholeViewPanel = 3;
// A move of up to this many pixels on both axes still counts as holding still.
constexpr int kStillPixels = 3;
constexpr int kBottomBarRise = 46, kBottomBarHeight = 44;
constexpr int kMenuButtonLeft = 1, kMenuButtonRight = 59;
constexpr int kSaveButtonLeft = 61, kSaveButtonRight = 119;
constexpr int kFollowButtonRight = 39, kFollowButtonBottom = 31;
constexpr int kScaleBarHeight = 19;
// From this scale upward an upward drag no longer zooms out.
constexpr int kUpwardZoomMaxScale = 600;
constexpr int kMinZoomOutFactor = 2, kMaxZoomOutFactor = 8;
constexpr double kRotationStep = 5.0;
constexpr int kTrafficPixels = 6;
constexpr int kCameraMessageMs = 3000;
constexpr UINT kPlaceModeAsk = 8;
constexpr int kCustomVoiceStyle = 2, kStandardVoiceStyle = 1;
constexpr const char16_t* kCustomVoiceFolder = u"\\Program Files\\Kavio\\Custom\\";
constexpr const char16_t* kStandardVoiceFolder = u"\\Program Files\\Kavio\\";
constexpr const char16_t* kCameraHeading = u"\r\nTraffic Camera at:\r\n\r\n";
// The player takes stream links only; a file or program link is never handed on.
constexpr const char16_t* kStreamSchemes[] = {u"http://", u"https://", u"rtsp://", u"mms://"};

// The command is queued, not run here, so the calling handler finishes first. Without a main
// window it is dropped.
void PostToMain(UINT command) {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, command);
}

// Compares a lower-cased copy, so the case of the link doesn't matter. A scheme counts only at
// position 0; one found further inside the text is refused.
bool IsStreamLink(const CString& link) {
  CString lower = link;
  lower.MakeLower();
  for (const char16_t* scheme : kStreamSchemes)
    if (lower.Find(scheme) == 0) return true;
  return false;
}

}  // namespace

// Starts a press. The buttons are asked first: a press they use returns before stylusCaptured, the
// tap point and the hold timer are set, so the moves after it draw no box. Any other press leaves
// three outcomes open, settled later by OnStylusHeld, OnMouseMove and OnLButtonUp: a plain tap, a
// pan or a box.
void CMapView::OnLButtonDown(UINT, CPoint point) {
  const int x = point.x, y = point.y;
  if (HandleScreenButtons(1, x, y)) return;
  dragRect = CRect(x, y, x, y);
  dragRectShown = 0;
  tapOnMap = IsInMapArea(x, y) ? 1 : 0;
  if (tapOnMap) {
    ShowTapInfo(x, y);
  } else if (routeState.routeCount > 0 && routeState.currentIndex < routeState.routeCount - 1 &&
             (IsSimulating() || (IsGpsOn() && routeState.gpsIsRouteStart))) {
    // A tap on the panel along a route shows its next display mode and says the manoeuvre again.
    PostToMain(ID_CYCLE_NAVI_VIEW);
    // The view command above is only queued, so this call is made before the panel changes.
    PlayManeuverPrompt();
  }
  stylusCaptured = 1;
  boxDrag = 0;
  panDrag = 0;
  // The anchor for what follows: the still test, the pan offset and the box corner are all
  // measured from here.
  tapPoint = POINT{x, y};
  // The hold test: a stylus kept still for kHoldMs pans, one moved before drags a box.
  holdPending = 1;
  SetTimer(kHoldTimer, kHoldMs);
}

// Ends the hold test. What lies under the stylus goes before panning: places first, then cameras,
// then incidents. When one of them is shown panDrag stays 0, so a later move draws a box instead.
void CMapView::OnStylusHeld() {
  // A window timer repeats until it is killed, and one hold must be handled once.
  KillTimer(kHoldTimer);
  // Killing a timer doesn't remove a timer message already in the queue, so one can still arrive
  // after a drag has begun. The flag turns it away.
  if (!holdPending) return;
  holdPending = 0;
  HideTapPopup();
  if (places.pois.shown && ShowPoisAtScreenPoint(tapPoint.x, tapPoint.y)) return;
  if (places.trafficShown && places.trafficCity >= 0 &&
      (TapTrafficItem(tapPoint.x, tapPoint.y, TRUE) || TapTrafficItem(tapPoint.x, tapPoint.y, FALSE)))
    return;
  panDrag = 1;
}

void CMapView::OnMouseMove(UINT flags, CPoint point) {
  if (!mapsOpen || !(flags & MK_LBUTTON) || (point.x == tapPoint.x && point.y == tapPoint.y)) return;
  // A stylus that trembles within a few pixels still holds still.
  if (!panDrag && !boxDrag && std::abs(point.x - tapPoint.x) <= kStillPixels &&
      std::abs(point.y - tapPoint.y) <= kStillPixels)
    return;
  // Moving before the timer fires settles the press as a box drag; OnStylusHeld can no longer turn
  // it into a pan.
  if (holdPending) {
    holdPending = 0;
    KillTimer(kHoldTimer);
  }
  CClientDC dc(this);
  // While panning, the finished picture in backBuffer is only shifted over a white ground. The map
  // centre stays as it was until OnLButtonUp calls PanBy.
  if (panDrag) {
    dc.PatBlt(proj.client.left, proj.client.top, proj.client.Width(), proj.client.Height(), WHITENESS);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&backBuffer);
    dc.BitBlt(point.x - tapPoint.x, point.y - tapPoint.y, proj.client.Width(), proj.client.Height(), &memory, 0, 0,
              SRCCOPY);
    // The bitmap must leave this device context before it is destroyed, since a bitmap can be
    // selected into only one at a time.
    memory.SelectObject(old);
    return;
  }
  if (!stylusCaptured) return;
  // Set before the direction test below: an upward drag draws no rectangle, yet OnLButtonUp needs
  // the flag to zoom out.
  boxDrag = 1;
  if (point.x <= tapPoint.x || point.y <= tapPoint.y) return;
  // The rectangle inverts what is under it: drawn again it is gone.
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  dc.SetROP2(R2_NOT);
  // Erases the previous outline. Without the flag the first move would draw a stray one at the tap
  // point.
  if (dragRectShown) dc.Rectangle(dragRect);
  dragRect = CRect(tapPoint.x, tapPoint.y, point.x, point.y);
  dc.Rectangle(dragRect);
  dragRectShown = 1;
  dc.SetROP2(R2_COPYPEN);
  if (oldBrush) dc.SelectObject(static_cast<CBrush*>(oldBrush));
}

// Finishes the press. The timer and the drag flags are cleared before the first return, so the
// next press starts clean even with no map open or in the whole-view panel.
void CMapView::OnLButtonUp(UINT, CPoint point) {
  KillTimer(kHoldTimer);
  holdPending = 0;
  stylusCaptured = 0;
  dragRectShown = 0;
  const BYTE pan = panDrag, box = boxDrag;
  panDrag = boxDrag = 0;
  if (!mapsOpen || naviMode == kWholeViewPanel) return;
  const int x = point.x, y = point.y;
  // A hold lifted where it began moves nothing and keeps following the position.
  if (pan && (x != tapPoint.x || y != tapPoint.y)) PanBy(tapPoint.x - x, tapPoint.y - y);
  if (!box) return;
  HideTapPopup();
  const CRect& c = proj.client;
  // Down and to the right zooms in on the box. Upward, straight or to the right, zooms out while
  // the scale is below the limit. Any other direction just repaints.
  if (x > tapPoint.x && y > tapPoint.y) {
    ZoomToScreenBox(tapPoint.x, tapPoint.y, x, y);
  } else if (y < tapPoint.y && x >= tapPoint.x && proj.scale < kUpwardZoomMaxScale) {
    // The shorter the drag, the stronger the zoom. In a window 320 high, 100 pixels up gives 3, 20
    // pixels gives 16 cut to 8, and 300 pixels gives 1 raised to 2. The branch condition keeps the
    // divisor above zero.
    const int k = std::clamp(c.Height() / (tapPoint.y - y), kMinZoomOutFactor, kMaxZoomOutFactor);
    SetScale(proj.scale * k);
  } else {
    // Up and to the left: only the rectangle goes.
    Invalidate(FALSE);
    return;
  }
  SetExtents(c.left, c.top, c.right, c.bottom);
  Redraw();
  wantedScale = proj.scale;
}

// The buttons get the double tap first, with act 0. Otherwise the normal press runs, to set the
// anchor for a drag, and its hold test is cancelled again before the road is picked.
void CMapView::OnLButtonDblClk(UINT flags, CPoint point) {
  if (HandleScreenButtons(0, point.x, point.y)) return;
  OnLButtonDown(flags, point);
  // A double tap never pans.
  KillTimer(kHoldTimer);
  holdPending = 0;
  BinPoint found;
  if (!PickFeatureAtScreenPoint(point.x, point.y, found)) return;
  HideTapPopup();
  foundPlaceText = CRoadInfo(reader).DescribeRoad(pickList[0]) + u"!" + FormatPointText(found);
  SetPlaceAs(kPlaceModeAsk, found);
}

// Returns 1 when the tap is used up, 0 when the caller should treat it as a tap on the map. act is
// 1 for a single tap and 0 for a double one. The tests run in a fixed order, and the first area
// that takes the tap wins.
int CMapView::HandleScreenButtons(int act, int x, int y) {
  if (!mapsOpen) {
    PostToMain(ID_FILE_OPEN_MAP);
    return 1;
  }
  const CRect& c = proj.client;
  if (naviMode != kWholeViewPanel) {
    // With a client bottom of 320 the bar covers rows 274 to 318, before AdjustForNavPanel
    // corrects the corner for the panel.
    POINT bar{c.right, c.bottom - kBottomBarRise};
    AdjustForNavPanel(bar);
    if (y >= bar.y && y <= bar.y + kBottomBarHeight) {
      if (x >= kMenuButtonLeft && x <= kMenuButtonRight) {
        if (act) PostToMain(ID_MAP_BUTTON_MENU);
        return 1;
      }
      if (x >= kSaveButtonLeft && x <= kSaveButtonRight && act) {
        PostToMain(ID_SAVE_A_PLACE);
        return 1;
      }
    }
    if (x >= 1 && x <= kFollowButtonRight && y >= 1 && y <= kFollowButtonBottom && act) {
      // While the position is followed the button switches the GPS; after a pan it first brings
      // following back.
      if (followGps) {
        PostToMain(ID_GPS_ON_OFF);
      } else {
        followGps = 1;
        SetExtents(c.left, c.top, c.right, c.bottom);
        Redraw();
      }
      return 1;
    }
  }
  if (IsInCompassBox(x, y)) {
    // A double tap changes the compass style. A single one asks for heading up, except in the bird
    // view, where it is used up without effect.
    if (!act) {
      compassStyle = compassStyle ? 0 : 1;
      SetExtents(c.left, c.top, c.right, c.bottom);
      Redraw();
    } else if (!proj.birdView) {
      PostToMain(ID_HEADING_UP);
    }
    return 1;
  }
  POINT corner{c.right - 1, c.bottom - 1};
  AdjustForNavPanel(corner);
  CMainFrame* frame = GetMainFrame();
  if (naviMode < 2 && x >= corner.x - scaleBarPixels && x <= corner.x && y >= corner.y - kScaleBarHeight &&
      y <= corner.y) {
    if (act && frame) {
      frame->nonUsLocale = frame->nonUsLocale ? 0 : 1;
      // Voice style 0 is left alone; any other style switches its folder and number together with
      // the locale.
      if (frame->voiceStyle != 0) {
        frame->voiceFolder = frame->nonUsLocale == 1 ? kCustomVoiceFolder : kStandardVoiceFolder;
        frame->voiceStyle = frame->nonUsLocale == 1 ? kCustomVoiceStyle : kStandardVoiceStyle;
      }
      Redraw();
      if (routeState.routeCount > 0) {
        // The texts are built again after the switch, and the panel is refreshed only when the GPS
        // is the route start.
        BuildDirectionTexts();
        if (IsGpsOn() && routeState.gpsIsRouteStart) UpdateNavPanel(FALSE, naviMode);
      }
    }
    return 1;
  }
  // A tap above the horizon in the bird view, single or double, returns to the flat view and
  // stores that choice in the profile.
  if (proj.birdView && y < proj.horizonRows && x < corner.x && frame) {
    frame->birdView = 0;
    AfxGetApp()->WriteProfileInt(kSettings, u"BirdView", 0);
    ApplyViewSettings(TRUE);
    return 1;
  }
  return 0;
}

// Converts the tap and a point 6 pixels right and below it, and takes the difference. The reach in
// map units therefore grows with the scale while staying the same on the screen.
void CMapView::GetTapTolerance(int x, int y, int& tx, int& ty) const {
  BinPoint a, b;
  ScreenToMap(x, y, a, FALSE);
  ScreenToMap(x + kTrafficPixels, y + kTrafficPixels, b, FALSE);
  tx = std::abs(b.x - a.x);
  ty = std::abs(b.y - a.y);
}

// Takes the first item in list order within reach, not the nearest, and returns 1 once it has been
// shown.
int CMapView::TapTrafficItem(int x, int y, BOOL cameras) {
  BinPoint at;
  ScreenToMap(x, y, at, FALSE);
  int tx = 0, ty = 0;
  GetTapTolerance(x, y, tx, ty);
  auto near = [&](const POINT& p) { return std::abs(p.x - at.x) <= tx && std::abs(p.y - at.y) <= ty; };
  if (!cameras) {
    // Texts and points are parallel lists; the shorter one sets the limit, so an index is valid in
    // both.
    const size_t n = std::min({places.incidentTexts.size(), places.incidentPoints.size(), size_t{kMaxTrafficItems}});
    for (size_t i = 0; i < n; ++i) {
      if (!near(places.incidentPoints[i])) continue;
      ShowMessageBox(places.incidentTexts[i], 1, 1, 0);
      return 1;
    }
    return 0;
  }
  const size_t n = std::min(places.cameras.size(), size_t{kMaxTrafficItems});
  for (size_t i = 0; i < n; ++i) {
    const TrafficCamera& camera = places.cameras[i];
    if (!near(camera.point)) continue;
    ShowMessageBox(CString(kCameraHeading) + camera.name, 1, 0, kCameraMessageMs);
    if (IsStreamLink(camera.link)) platform::StartProcess("wmplayer.exe", {camera.link.ToUtf8()});
    return 1;
  }
  return 0;
}

// Finds the map units per pixel the box needs on each axis and takes the larger, so that both
// sides fit. In a 240 by 320 window a box of 24000 by 16000 units gives 100 and 50, hence scale
// 100 where cosLat is 1.
void CMapView::ZoomToScreenBox(int x0, int y0, int x1, int y1) {
  BinPoint a, b;
  // Both corners are converted before SetScale and SetCenter change the projection they are read
  // through.
  ScreenToMap(x0, y0, a, FALSE);
  ScreenToMap(x1, y1, b, FALSE);
  const int width = std::max(proj.client.Width(), 1), height = std::max(proj.client.Height(), 1);
  int64_t ux = std::abs(static_cast<int64_t>(b.x) - a.x) / width;
  int64_t uy = std::abs(static_cast<int64_t>(b.y) - a.y) / height;
  if (proj.birdView && height > proj.horizonRows) {
    // The bird view is corrected by where the box begins. With height 320, horizon 80, y0 200 and
    // ux 100 this gives 600 * 100 / 240 = 250, then 62. The test above keeps the divisor positive.
    ux = ((3LL * y0 - 4LL * proj.horizonRows + height) * ux / (height - proj.horizonRows)) / 4;
    uy /= 3;
  }
  SetScale(static_cast<int>(std::max<int64_t>(static_cast<int64_t>(ux * proj.cosLat), uy)));
  SetCenter(static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
            static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2));
}

// Following is switched off first, or the next position would take the view back.
void CMapView::PanBy(int dx, int dy) {
  followGps = 0;
  MoveCenterBy(dx, dy);
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  Redraw();
}

// Only the edge being moved towards limits the centre, so a centre already beyond the opposite
// edge is not pulled in by that axis. Map y grows upward: a positive dy moves down the screen and
// is held at y0.
void CMapView::MoveCenterBy(int dx, int dy) {
  BinPoint centre;
  ScreenToMap(proj.screenCentreX + dx, proj.screenCentreY + dy, centre, FALSE);
  if (dx < 0) centre.x = std::max(centre.x, mapRect.x0);
  if (dx > 0) centre.x = std::min(centre.x, mapRect.x1);
  if (dy > 0) centre.y = std::max(centre.y, mapRect.y0);
  if (dy < 0) centre.y = std::min(centre.y, mapRect.y1);
  SetCenter(centre.x, centre.y);
}

// Control is remembered even with no map open; other keys need one.
void CMapView::OnKeyDown(UINT key, UINT repeat, UINT) {
  if (key == VK_CONTROL) {
    controlHeld = 1;
    return;
  }
  if (mapsOpen) HandleMapKey(key, repeat, controlHeld);
}

void CMapView::OnKeyUp(UINT key, UINT, UINT) {
  if (key == VK_CONTROL) controlHeld = 0;
}

// Returns 1 for a key that belongs to the map, even when a zoom limit or a missing destination
// leaves it without effect.
int CMapView::HandleMapKey(UINT key, UINT, int modifiers) {
  switch (key) {
    case VK_LEFT:
      if (modifiers)
        RotateViewBy(kRotationStep);
      else
        PanBy(-proj.panStepX, 0);
      return 1;
    case VK_RIGHT:
      if (modifiers)
        RotateViewBy(-kRotationStep);
      else
        PanBy(proj.panStepX, 0);
      return 1;
    case VK_UP: PanBy(0, -proj.panStepY); return 1;
    case VK_DOWN: PanBy(0, proj.panStepY); return 1;
    case VK_OEM_PLUS:
    case VK_NEXT:
      if (CanZoomIn()) OnZoomIn();
      return 1;
    case VK_OEM_MINUS:
    case VK_PRIOR:
      if (CanZoomOut()) OnZoomOut();
      return 1;
    case VK_RETURN:
      // Away from the position, Enter acts as a double tap at the middle of the view. While
      // following, it asks for a route if a destination is set.
      if (!followGps) {
        tapSource = 1;
        // A double tap at the centre crosshair.
        OnLButtonDblClk(0, ViewMiddle(proj));
      } else if (routeState.destination.count > 0) {
        // The first route asks about the stops; a route held is only made again.
        OnNewRoute(routeState.routeCount == 0);
      }
      return 1;
    default: return 0;
  }
}
