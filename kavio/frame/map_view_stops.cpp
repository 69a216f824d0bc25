// The map view's multi-stop routes: the stops added and arranged, their order, and the
// routes through them, either one leg at a time or all legs joined into one route.
#include <algorithm>
#include <new>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "navigation/multi_stop_dlg.h"
#include "navigation/stop_order.h"
#include "resources/resource.h"

namespace {

constexpr int kSnapLimit = 500;
constexpr int kDestinationEnd = 0, kOriginEnd = 1;
constexpr const char16_t* kRouteReady = u"Alarm2.wav";
constexpr const char16_t* kNoMemory = u"Insufficient memory";
constexpr const char16_t* kStopLimit = u"Maximum multi-stop is %d.\r\nPlease delete some of them and then try again.";
constexpr const char16_t* kStopsTitle = u"Multi-stop";
constexpr const char16_t* kRouteTitle = u"Multi-stop Route";
constexpr double kStopFitFactor = 5.0;

// The fields of a place text: street, city and further ones, separated by '!'.
CString PlaceField(const CString& text, int field) {
  int start = 0;
  for (int i = 0; i < field; ++i) {
    const int bang = text.Find(u'!', start);
    if (bang < 0) return CString();
    start = bang + 1;
  }
  const int end = text.Find(u'!', start);
  return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

}  // namespace

void CMapView::ResetMultiStops() {
  for (int slot = 0; slot < kStopSlots; ++slot) {
    routeState.stops[slot] = RouteEnd{};
    routeState.stopDepartures[slot] = RouteEnd{};
    routeState.stopTexts[slot].Empty();
    // Each place in the order starts by naming its own slot, the two saved slots included.
    // RestoreRouteEnd depends on that when it is given a saved slot as an order index.
    routeState.stopOrder[slot] = slot;
  }
  routeState.stopCount = 0;
  routeState.multiStopMode = 0;
  routeState.ordering = kOrderingOneLeg;
  FreeLegs();
  if (routeState.routeCount > 0 || !routeState.route.empty()) ClearRoute(FALSE);
}

int CMapView::AddStopFromPick(const RouteRecord* records, int count, BinPoint point, const CString& placeText) {
  // The upper limit keeps the copy below inside the fixed candidate array.
  count = std::clamp(count, 0, kMaxCandidates);
  if (count < 1) return 0;
  RouteEnd end;
  std::copy(records, records + count, end.candidates);
  end.count = count;
  end.point = point;
  // A picked place is reached and left by the same roads, so one end serves both ways.
  return AddStop(end, end, placeText);
}

// Returns 1 when the stop was added, and 0 when an end has no candidates, the list is full or the
// same stop is already there.
int CMapView::AddStop(const RouteEnd& reaching, const RouteEnd& leaving, const CString& placeText) {
  if (reaching.count < 1 || leaving.count < 1) return 0;
  if (routeState.stopCount >= kMaxStops) {
    ReportMultiStopLimit();
    return 0;
  }
  for (int i = 0; i < routeState.stopCount; ++i) {
    const RouteEnd& earlier = routeState.stops[routeState.stopOrder[i]];
    // Two stops are the same when the number of candidates, the first candidate's feature and the
    // point all agree; the further candidates are not compared.
    if (earlier.count == reaching.count && RouteRecordSameFeature(&earlier.candidates[0], &reaching.candidates[0]) &&
        earlier.point.x == reaching.point.x && earlier.point.y == reaching.point.y)
      return 0;
  }
  // The first stop keeps the route's ends as they are now: every leg is routed between
  // slots, and the route's own ends come back from these two.
  if (routeState.stopCount == 0) {
    CopyRouteEnd(kDestinationEnd);
    CopyRouteEnd(kOriginEnd);
  }
  // The free slot comes from the order and not from the count, because ordering shuffles the
  // slots. With order 2, 0, 1, 3 and two stops, the new one takes slot 1 and those in 2 and 0 stay
  // untouched.
  const int slot = routeState.stopOrder[routeState.stopCount++];
  routeState.stops[slot] = reaching;
  routeState.stopDepartures[slot] = leaving;
  routeState.stopTexts[slot] = placeText;
  return 1;
}

void CMapView::ReportMultiStopLimit() {
  CString text;
  text.Format(kStopLimit, kMaxStops);
  // A yes opens the editor so that room can be made, but AddStop still returns 0: the stop that
  // met the limit is not added afterwards.
  if (AskYesNo(text, 0) == kYes) OnMultiStopEditor();
}

// Saves one end of the whole trip in its reserved slot, with its text, so that legs can overwrite
// the current ends and RestoreRouteEnd can bring them back.
void CMapView::CopyRouteEnd(int which) {
  const int slot = which == kDestinationEnd ? kSavedDestinationSlot : kSavedOriginSlot;
  const RouteEnd& end = which == kDestinationEnd ? routeState.destination : routeState.origin;
  routeState.stops[slot] = end;
  routeState.stopDepartures[slot] = end;
  routeState.stopTexts[slot] = which == kDestinationEnd ? address.destinationText : routeState.originText;
}

// Takes a place in the driving order, not a slot, and ignores one out of range. The saved slots
// may be passed too, since the order maps each of them to itself.
void CMapView::RestoreRouteEnd(int which, int orderIndex) {
  if (orderIndex < 0 || orderIndex >= kStopSlots) return;
  const int slot = routeState.stopOrder[orderIndex];
  if (which != kDestinationEnd) {
    // A stop is left by its departure end but reached by its arrival end, which is why the
    // destination below reads the other array.
    routeState.origin = routeState.stopDepartures[slot];
    routeState.originText = routeState.stopTexts[slot];
    return;
  }
  routeState.destination = routeState.stops[slot];
  const CString& text = routeState.stopTexts[slot];
  address.destinationText = text;
  for (int line = 0; line < 3; ++line) address.destinationLines[line] = PlaceField(text, line);
  // The frame keeps its own copy of the destination, which GetFrameDestinationPoint reads, so it
  // has to change along with the view's.
  if (CMainFrame* frame = GetMainFrame()) {
    frame->destinationPoint = POINT{routeState.destination.point.x, routeState.destination.point.y};
    frame->destinationValid = routeState.destination.count > 0 ? 1 : 0;
  }
}

// Rearranges the order alone; the stops stay in their slots. Returns FALSE with the order
// unchanged when the GPS position cannot be snapped to a road.
BOOL CMapView::OrderStops() {
  if (IsGpsOn() && routeState.gpsIsRouteStart) {
    if (!SnapPositionToRoad(routeState.gpsPosition.x, routeState.gpsPosition.y, kSnapLimit)) return FALSE;
    // Saved before the points are collected, so that the ordering starts from the present position
    // and not from an older origin.
    CopyRouteEnd(kOriginEnd);
  }
  BinPoint points[kStopSlots];
  for (int slot = 0; slot < kStopSlots; ++slot) points[slot] = routeState.stops[slot].point;
  // The points are indexed by slot, as the entries of the order are, and the count limits the
  // sorting to places that hold stops.
  OrderStopSlots(routeState.stopOrder, std::clamp(routeState.stopCount, 0, kMaxStops), points, points[kSavedOriginSlot],
                 points[kSavedDestinationSlot]);
  return TRUE;
}

void CMapView::AnnounceNewRoute(BOOL saveDestination) {
  // SND_ASYNC returns at once, so the sound does not hold up the drawing of the route.
  sndPlaySound(kRouteReady, SND_ASYNC);
  if (saveDestination) SaveRecentDestination();
  routeState.arrivalArmed = 1;
}

// Routes the leg that legIndex names and leaves the index as it is. With stops A and B, leg 0 runs
// from the origin to A, leg 1 from A to B, and leg 2 from B to the final destination.
BOOL CMapView::RouteNextLeg() {
  const int leg = routeState.legIndex, count = routeState.stopCount;
  if (leg <= 0) {
    RestoreRouteEnd(kDestinationEnd, 0);
    RestoreRouteEnd(kOriginEnd, kSavedOriginSlot);
  } else if (leg < count) {
    RestoreRouteEnd(kDestinationEnd, leg);
    RestoreRouteEnd(kOriginEnd, leg - 1);
  } else {
    RestoreRouteEnd(kDestinationEnd, kSavedDestinationSlot);
    RestoreRouteEnd(kOriginEnd, count - 1);
  }
  const BOOL gpsStart = IsGpsOn() && routeState.gpsIsRouteStart;
  const BOOL found =
      CalculateRoute(IsGpsOn(), routeState.gpsIsRouteStart, routeState.gpsPosition.x, routeState.gpsPosition.y);
  if (found) AnnounceNewRoute(TRUE);
  // On the first leg from a GPS start the current origin is saved before the restore below, which
  // would otherwise bring back an older one.
  if (gpsStart && leg <= 0) CopyRouteEnd(kOriginEnd);
  // The origin returns to the start of the whole trip, while the destination stays at the end of
  // this leg.
  RestoreRouteEnd(kOriginEnd, kSavedOriginSlot);
  return found;
}

void CMapView::ContinueToNextStop() { RouteNextLeg(); }

void CMapView::StayAtStop() {
  RestoreRouteEnd(kDestinationEnd, kSavedDestinationSlot);
  RestoreRouteEnd(kOriginEnd, kSavedOriginSlot);
  // Steps back to the leg before, but not below the first: 2 becomes 1 and 0 stays 0.
  routeState.legIndex = std::max(routeState.legIndex - 1, 0);
}

void CMapView::FreeLegs() {
  routeState.legs.records.clear();
  // Clearing alone would keep the capacity; this asks for the memory of a possibly long joined
  // route to be given back.
  routeState.legs.records.shrink_to_fit();
  routeState.legs.ends.clear();
}

// The joined array grows into new room first, so that a growth that fails leaves it and the
// legs counted so far as they were.
BOOL CMapView::AppendLeg() {
  JoinedLegs& legs = routeState.legs;
  // The smaller of the count and the real array size is used, so the copy cannot run past the end
  // of the route.
  const size_t added = std::min(static_cast<size_t>(std::max(routeState.routeCount, 0)), routeState.route.size());
  try {
    legs.records.reserve(legs.records.size() + added);
    legs.ends.reserve(legs.ends.size() + 1);
  } catch (const std::bad_alloc&) {
    ShowMessageBox(kNoMemory, 1, 0, 0);
    return FALSE;
  }
  legs.records.insert(legs.records.end(), routeState.route.begin(), routeState.route.begin() + added);
  // Ends are running totals: legs of 40 and 25 records give 40 and 65.
  legs.ends.push_back(static_cast<int>(legs.records.size()));
  return TRUE;
}

void CMapView::TakeJoinedRoute() {
  // Copied and not moved, so the joined legs stay complete beside the route in use.
  routeState.route = routeState.legs.records;
  routeState.routeCount = static_cast<int>(routeState.route.size());
  routeState.lastStopEntry = -1;
}

// Legs from the next stop on: a route that is made again on the way (the leg index past 0)
// starts at the stop ahead, not at the first one.
BOOL CMapView::RouteAllLegs(BOOL showDialog) {
  FreeLegs();
  const int count = routeState.stopCount;
  const int first = std::clamp(routeState.legIndex, 0, std::max(count - 1, 0));
  // The loop includes count, because n stops make n + 1 legs: two stops from index 0 give origin
  // to first, first to second, and second to destination. With no stops one plain leg remains.
  for (int leg = first; leg <= count; ++leg) {
    RestoreRouteEnd(kDestinationEnd, leg < count ? leg : kSavedDestinationSlot);
    RestoreRouteEnd(kOriginEnd, leg == 0 ? kSavedOriginSlot : leg - 1);
    // Only the first leg made here can begin at the vehicle; later ones begin at a stop.
    const BOOL gps = leg == first && IsGpsOn();
    const BOOL gpsStart = leg == first && routeState.gpsIsRouteStart;
    if (!CalculateRoute(gps, gpsStart, routeState.gpsPosition.x, routeState.gpsPosition.y) || !AppendLeg()) {
      FreeLegs();
      ClearRoute(FALSE);
      RestoreRouteEnd(kDestinationEnd, kSavedDestinationSlot);
      RestoreRouteEnd(kOriginEnd, kSavedOriginSlot);
      return FALSE;
    }
  }
  RestoreRouteEnd(kOriginEnd, kSavedOriginSlot);
  // Until this call the route holds just the last leg, so the directions have to be built after
  // it.
  TakeJoinedRoute();
  BuildDirections(1);
  AnnounceNewRoute(showDialog);
  return TRUE;
}

std::vector<int> CMapView::JoinedStopRecords() const {
  const std::vector<int>& ends = routeState.legs.ends;
  if (ends.size() < 2) return {};
  // The last end is the destination and is left out. Ends of 40, 65 and 90 give 40 and 65, the
  // places in the joined route where a stop falls.
  return std::vector<int>(ends.begin(), ends.end() - 1);
}

// Shows the dialog until it ends with a way of driving: 1 with the view's mode set, 0 when
// it was left otherwise.
BOOL CMapView::ChooseStopsDriving() {
  RestoreRouteEnd(kDestinationEnd, kSavedDestinationSlot);
  RestoreRouteEnd(kOriginEnd, kSavedOriginSlot);
  int changed = 0;
  for (;;) {
    CMultiStopDlg dialog(this, routeState);
    dialog.title = kRouteTitle;
    const INT_PTR result = dialog.DoModal();
    // Gathered over all rounds, because each pass builds a new dialog whose own flag starts
    // afresh.
    changed |= dialog.stopsChanged;
    if (result != IDOK) {
      if (changed) Redraw();
      return FALSE;
    }
    if (dialog.choice != CMultiStopDlg::kChoiceOrder) {
      if (IsSimulating()) OnSimulation();
      // The dialog works on the same route state and may have emptied the list, so without stops
      // the plain mode is taken whatever was chosen.
      routeState.multiStopMode = dialog.choice == CMultiStopDlg::kChoicePlain || routeState.stopCount == 0 ? 0 : 1;
      if (routeState.multiStopMode) routeState.ordering = dialog.choice;
      routeState.legIndex = 0;
      return TRUE;
    }
    // Ordering does not end the choice: the loop shows the dialog again with the new sequence.
    if (routeState.stopCount > 1) OrderStops();
  }
}

void CMapView::OnNewRoute(BOOL showDialog) {
  if (naviMode != 0) UpdateNavPanel(TRUE, 0);
  if (routeState.stopCount > 0 && showDialog && !ChooseStopsDriving()) return;
  // Read after the dialog, which may have stopped the simulation; RestartSimulation is then told
  // that none was running.
  const BOOL wasSimulating = IsSimulating();
  routeState.routeWanted = 0;
  ResetGuidanceState();
  const BOOL gpsStart = IsGpsOn() && routeState.gpsIsRouteStart;
  if (routeState.multiStopMode == 0) {
    if (CalculateRoute(IsGpsOn(), routeState.gpsIsRouteStart, routeState.gpsPosition.x, routeState.gpsPosition.y))
      AnnounceNewRoute(showDialog);
    // A route asked for by the user saves its GPS start as the trip's origin. One made again on
    // the way brings the saved origin back instead, so the trip keeps its first start.
    if (gpsStart && showDialog)
      CopyRouteEnd(kOriginEnd);
    else if (gpsStart)
      RestoreRouteEnd(kOriginEnd, kSavedOriginSlot);
  } else if (routeState.ordering == kOrderingOneLeg) {
    RouteNextLeg();
  } else {
    RouteAllLegs(showDialog);
  }
  RestartSimulation(wasSimulating);
  if (showDialog && gpsStart && routeState.routeCount > 0) {
    proj.birdView = 0;
    // The frame's setting changes with the view's own, or the next ApplyViewSettings would see a
    // difference and turn bird view on again.
    if (CMainFrame* frame = GetMainFrame()) frame->birdView = 0;
    ComputeBirdViewTables();
  }
  Redraw();
}

// Needs a start: either the receiver on and chosen as the start, or an origin with candidates. The
// result tells that routing was begun, not that a route was found.
BOOL CMapView::StartRouteIfPossible() {
  if (!((IsGpsOn() && routeState.gpsIsRouteStart) || routeState.origin.count > 0)) return FALSE;
  OnNewRoute(TRUE);
  return TRUE;
}

void CMapView::OnMultiStopEditor() {
  if (routeState.stopCount < 1) return;
  CMultiStopDlg dialog(this, routeState);
  dialog.title = kStopsTitle;
  dialog.editMode = 1;
  const INT_PTR result = dialog.DoModal();
  // The dialog may have deleted the last stop; the reset then also clears the saved ends and any
  // route through the stops.
  if (result == IDOK && routeState.stopCount == 0) {
    ResetMultiStops();
    Redraw();
    return;
  }
  const int chosen = dialog.selected;
  if (result == IDOK && chosen >= 0 && chosen < routeState.stopCount) {
    // The selection is a place in the driving order, so it passes through stopOrder to reach the
    // slot.
    const RouteEnd& stop = routeState.stops[routeState.stopOrder[chosen]];
    if (stop.count > 0) {
      ZoomToFeatures(stop.candidates, stop.count, kStopFitFactor);
      Redraw();
      return;
    }
  }
  if (dialog.stopsDeleted) Redraw();
}
