// The map view's guidance: the once-a-second tick, the matching step with its prompts and
// re-routing, the arrival, the simulated drive's start and stop, and the automatic opening
// of the map under the position.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/utility.h"
#include "navigation/auto_open.h"
#include "navigation/nmea_receiver.h"
#include "navigation/route_ends.h"
#include "navigation/route_tracker.h"
#include "resources/resource.h"

namespace {

// The automatic map opening: tried when the count reaches this with no route; the count
// while a try runs, and where it starts again after a failed and a successful try.
constexpr int kAutoOpenDue = 30;
constexpr int kAutoOpenRunning = -600;
constexpr int kAutoOpenAfterFailure = 0;
constexpr int kAutoOpenAfterSuccess = -30;

constexpr unsigned kMaxGuidedTicks = 60000;
// The arrival is near the end: fewer than this many rows remain after the current one.
constexpr int kArrivalRowsLeft = 3;
constexpr int kArrivalMessageMs = 20000;
// A start at the destination has no time to go: only the distance decides.
constexpr int kNoSecondsFigure = INT_MAX;
// Ordering 2 passes a stop when its row is among the last rows of its entry.
constexpr int kStopPassedRows = 3;
constexpr int kOrderingAllStops = 2;
constexpr int kZoomScale = 8;
constexpr int kWholePanel = 3;
constexpr int kStripPanel = 1;

constexpr const char16_t* kDestinationSound = u"dest.wav";
constexpr const char16_t* kNoTrackingList = u"Creating tracking list failed.";
constexpr const char16_t* kExitChime = u"Alarm2.wav";
constexpr const char16_t* kArriveAtDestination = u"Arrive at Destination";
constexpr const char16_t* kNoMapForPosition =
    u"Due to precision of the map data and accuracy of GPS position Kavio may not be able to automatically open "
    u"some maps if you are near the boundary.";
constexpr int kNoMapMessageMs = 5000;
constexpr const char16_t* kHighwayMapMark = u"Hwy_";
constexpr const char16_t* kHighwayMapFolderMark = u"\\Hwy_";
// The road search of IsPointOnOpenRoadMap: radii in steps of this many map units, below the limit.
constexpr int kRoadSearchStep = 80;
constexpr int kRoadSearchLimit = 1000;
constexpr int kRoadSearchRoom = 8;

CString FileNameOf(const CString& path) {
  const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return path.Mid(cut + 1);
}

const CKavio6Doc* DocumentOf(const CView& view) { return dynamic_cast<const CKavio6Doc*>(view.GetDocument()); }

bool IsMapOpen(const CView& view, const CString& name) {
  const CKavio6Doc* doc = DocumentOf(view);
  if (!doc) return false;
  const CString wanted = FileNameOf(name);
  for (int i = 0; i < std::clamp(doc->mapCount, 0, kMaxListedMaps); ++i)
    if (FileNameOf(doc->mapPaths[i]).CompareNoCase(wanted) == 0) return true;
  return false;
}

// Leaves the tick's flag set for exactly as long as the tick runs.
class TickGuard {
 public:
  explicit TickGuard(int& flag) : flag_(flag) { flag_ = 1; }
  ~TickGuard() { flag_ = 0; }
  TickGuard(const TickGuard&) = delete;
  TickGuard& operator=(const TickGuard&) = delete;

 private:
  int& flag_;
};

}  // namespace

// A tick that comes while an earlier one has not returned (its messages run modal loops in
// which the timers go on) is skipped: it would guide over a route the first is changing.
void CMapView::OnTimer(UINT_PTR id) {
  if (id == kHoldTimer) {
    OnStylusHeld();
    return;
  }
  // A route being calculated holds the route handle across its messages: the tick, which may
  // open maps and so renew that handle, waits for the next second.
  if (id != kGuidanceTimer || tickRunning || routeCalculating) return;
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  TickGuard guard(tickRunning);
  GuidanceTick(*frame);
}

void CMapView::GuidanceTick(CMainFrame& frame) {
  // The frame's state follows the document's maps, which the view takes only when it attaches.
  const CKavio6Doc* doc = DocumentOf(*this);
  if (doc && doc->mapsOpen > 0) {
    frame.PostMessage(WM_COMMAND, ID_GPS_STATE);
  } else {
    frame.SetClockFromFix(theNmeaReceiver.Snapshot());
  }
  if (IsSimulating() && routeState.routeCount > 0) {
    if (directions.rowCount < 1) {
      StopSimulationWithoutRows();
      return;
    }
    if (!routeSimulator.Step()) {
      OnSimulation();
      return;
    }
    CRouteSimulator::SetFixTimeFromClock();
    currentDirectionRow = static_cast<int>(theNmeaReceiver.simulationPoints);
  }
  if (!IsGpsOn()) return;
  const GpsFix fix = theNmeaReceiver.Snapshot();
  if (fix.status != 'A') {
    if (!mapsOpen) return;
    routeState.gpsIsRouteStart = 0;
    Invalidate(FALSE);
    if (naviMode != 0) {
      ResetNavPanel();
      Redraw();
    }
    return;
  }
  const int wasRouteStart = routeState.gpsIsRouteStart;
  routeState.gpsIsRouteStart = 1;
  const POINT position{static_cast<LONG>(MapUnitsFromDegrees(fix.longitude)),
                       static_cast<LONG>(MapUnitsFromDegrees(fix.latitude))};
  routeState.gpsPosition = BinPoint{position.x, position.y};
  // The receiver keeps the course only above walking speed: a standing vehicle keeps its heading.
  currentHeading = fix.course;

  if (autoOpenCounter >= kAutoOpenDue && routeState.routeCount == 0) {
    autoOpenCounter = kAutoOpenRunning;
    const int opened = OpenMapsForPoint(position.x, position.y, TRUE);
    autoOpenCounter = opened ? kAutoOpenAfterSuccess : kAutoOpenAfterFailure;
    return;
  }
  ++autoOpenCounter;
  if (!mapsOpen) return;
  // A destination picked before there was a start gets its route from the first fix.
  if (!wasRouteStart && RouteIfPending()) return;
  RecordTripPoint(fix);

  if (routeState.routeCount > 0 && !routeEnded) {
    if (currentDirectionRow < directions.rowCount) {
      GuidanceStep(position, fix.course, fix.speed, static_cast<float>(fix.hdop));
      AdvancePassedStop();
    }
    if (currentDirectionRow >= directions.rowCount) routeEnded = 1;
    // The route is drawn from the record under the car.
    routeState.currentIndex = RecordOfRow(currentDirectionRow);
  }
  FollowPosition(position);
  if (routeState.routeCount > 0 && IsGpsOn() && routeState.gpsIsRouteStart) {
    guidedTicks = static_cast<int>(std::min<unsigned>(static_cast<unsigned>(guidedTicks) + 1, kMaxGuidedTicks));
    if (guidedTicks == 1 || naviMode == 0) {
      Redraw();
      UpdateNavPanel(TRUE, frame.naviView);
    } else {
      UpdateNavPanel(FALSE, naviMode);
    }
  }
  CheckArrival();
}

// Ordering 2 drives all stops in one route: passing a stop's row moves the leg on.
void CMapView::AdvancePassedStop() {
  if (routeState.multiStopMode == 0 || routeState.ordering != kOrderingAllStops) return;
  const RouteSegmentRow* row = ActiveDirections.Row(currentDirectionRow);
  if (!row || row->turn != kTurnStop || row->entryIndex == routeState.lastStopEntry ||
      row->rowInEntry < row->entryRows - kStopPassedRows)
    return;
  routeState.lastStopEntry = row->entryIndex;
  if (++routeState.legIndex > routeState.stopCount) routeState.legIndex = 0;
}

void CMapView::FollowPosition(POINT position) {
  POINT screen;
  MapToScreen(position.x, position.y, screen);
  if (!IsGpsCursorCentred() && followGps) {
    SetCenter(position.x, position.y);
    Redraw();
  } else if (screen.x != cursorPoint.x || screen.y != cursorPoint.y ||
             theNmeaReceiver.Snapshot().course != lastArrowHeading) {
    // A car turning where it stands (a roundabout, a slow tick) turns on the screen too.
    cursorPoint = screen;
    Invalidate(FALSE);
  }
}

void CMapView::CheckArrival() {
  const bool simulated = IsSimulating() != FALSE;
  if (routeState.routeCount < 1 || directions.rowCount < 1 ||
      !ArrivalIsDue(routeTracker.MilesToDestination(), routeTracker.SecondsToDestination(), simulated) ||
      directions.rowCount - 1 - currentDirectionRow >= kArrivalRowsLeft || !routeState.arrivalArmed ||
      currentDirectionRow <= 0)
    return;
  routeState.arrivalArmed = 0;
  PlayVoicePrompt(kDestinationSound, TRUE);
  if (simulated) EndSimulatedDrive();
  if (routeState.multiStopMode && routeState.ordering == kOrderingOneLeg) {
    if (++routeState.legIndex > routeState.stopCount) routeState.legIndex = 0;
  } else {
    routeState.legIndex = 0;
  }
  if (routeState.legIndex == 0) {
    if (!simulated) ShowArrivalAndClearRoute();
    return;
  }
  const int stop = routeState.legIndex;
  const CString& street = address.destinationLines[0];
  const CString& city = address.destinationLines[1];
  if (AskYesNo(ArrivalAtStopText(stop, routeState.stopCount, street, city), 0) == kYes) {
    ContinueToNextStop();
  } else {
    StayAtStop();
  }
}

// No car is drawn once the drive stops: a followed map moves to show the destination in the
// uncovered rectangle, where the drive ended (the last position may lie at its edge).
void CMapView::EndSimulatedDrive() {
  OnSimulation();
  if (!followGps) return;
  ShowInUncovered(routeState.destination.point.x, routeState.destination.point.y);
  Redraw();
}

void CMapView::ShowArrivalAndClearRoute() {
  const CString& street = address.destinationLines[0];
  const CString& city = address.destinationLines[1];
  ShowMessageBox(CString(kArriveAtDestination) + u"\r\n\r\n" + street + u"\r\n" + city, 1, 0, kArrivalMessageMs);
  ClearRoute(TRUE);
  Redraw();
}

// A route asked for where the car already stands has nothing to drive: the engine would
// refuse its ends (they lie on one record), so the user meets the arrival instead.
bool CMapView::StartIsAtDestination() const {
  const RouteEnd& destination = routeState.destination;
  if (destination.count < 1 || (destination.point.x == 0 && destination.point.y == 0)) return false;
  // Only a car can be somewhere: an origin picked on the map near the destination is routed.
  if (!IsGpsOn() || !routeState.gpsIsRouteStart) return false;
  const BinPoint& start = routeState.gpsPosition;
  const auto near = [&](const BinPoint& p) {
    return ArrivalIsDue(MilesBetween(POINT{start.x, start.y}, p.x, p.y), kNoSecondsFigure, IsSimulating() != FALSE);
  };
  return near(destination.point) ||
         std::any_of(destination.candidates, destination.candidates + destination.count, [&](const RouteRecord& r) {
           const std::optional<BinPoint> end = SharedEndPoint(r);
           return end && near(*end);
         });
}

// Where a route to the destination ends: the point that a destination record shares with
// another (the destination's flag may stand half a record away from it).
std::optional<BinPoint> CMapView::SharedEndPoint(const RouteRecord& record) const {
  const RouteEnd& destination = routeState.destination;
  const std::vector<BinPoint> own = RecordEnds(record);
  for (const RouteRecord& other : std::span(destination.candidates, static_cast<size_t>(destination.count))) {
    if (&other == &record) continue;
    for (const BinPoint& p : RecordEnds(other))
      for (const BinPoint& q : own)
        if (p.x == q.x && p.y == q.y) return p;
  }
  return std::nullopt;
}

std::vector<BinPoint> CMapView::RecordEnds(const RouteRecord& r) const {
  BinPoint* points = nullptr;
  const int n = reader ? TgxBinFeaturePoints(reader, r.ref.key, r.ref.source | static_cast<uint32_t>(r.ref.part) << 16,
                                             r.feature | static_cast<uint32_t>(r.firstPoint) << 16,
                                             r.lastPoint | static_cast<uint32_t>(r.flags) << 16, &points)
                       : 0;
  if (n < 1 || !points) return {};
  return {points[0], points[n - 1]};
}

void CMapView::ArriveAtDestination() {
  PlayVoicePrompt(kDestinationSound, TRUE);
  ShowArrivalAndClearRoute();
}

void CMapView::GuidanceStep(POINT position, double course, double speed, float hdop) {
  if (theNmeaReceiver.simulationRestart == 1) {
    theNmeaReceiver.simulationRestart = 0;
    ResetGuidanceState();
  }
  currentDirectionRow = matchedRow;
  routeTracker.MatchPosition(position.x, position.y, course, speed, currentDirectionRow);
  const int offRoute = routeTracker.CheckOffRoute(matchedRow, hdop);
  const CMainFrame* frame = GetMainFrame();
  const int autoRoute = frame ? frame->autoRoute : 0;
  if (!IsSimulating()) {
    if (offRoute && autoRoute >= 0) RouteAgainFromPosition();
  } else {
    const TrackerEvents& events = routeTracker.Events();
    if (events.offRoute) {
      PlaySimulationPrompt(kSimOffRoute);
    } else if (events.backOnRoute) {
      routeTracker.ClearPromptEvents();
    } else if (events.approachingOffRoute) {
      PlaySimulationPrompt(kSimApproachingOffRoute);
    }
  }
  routeTracker.RememberPosition(position);
  SpeakDuePrompt();
  AutoZoom(position);
}

void CMapView::RouteAgainFromPosition() {
  OnNewRoute(FALSE);
  routeState.arrivalArmed = 1;
  currentDirectionRow = 0;
  matchedRow = 0;
}

void CMapView::SpeakDuePrompt() {
  if (!routeTracker.Events().promptDue) return;
  const RouteSegmentRow* row = ActiveDirections.Row(currentDirectionRow);
  if (!row) return;
  ResetPromptCounters();
  const int stage = routeTracker.Stage();
  if (stage == kStageFirstWarning || stage == kStageSecondWarning) {
    if (row->roadKind != kRoadRoundabout || row->nextRoadKind == kRoadRoundabout)
      PlayManeuverPrompt(currentDirectionRow);
    routeTracker.SetStage(kStageSpoken);
  } else if (stage == kStageExit) {
    routeTracker.SetStage(kStageNone);
    if (row->turn == kTurnRoundabout && row->nextRoadKind == kRoadRoundabout) {
      PlayVoicePrompt(kExitChime, FALSE);
      PlayExitNumberPrompt(currentDirectionRow);
    } else {
      PlayVoicePrompt(kExitChime, TRUE);
    }
  }
}

void CMapView::AutoZoom(POINT position) {
  if (naviMode == kWholePanel) return;
  const TrackerEvents& events = routeTracker.Events();
  if (events.zoomIn) {
    if (naviMode == kStripPanel) {
      zoomedIn = 1;
      savedScale = proj.scale;
      if (proj.scale != kZoomScale && followGps) {
        SetScale(kZoomScale);
        SetCenter(position.x, position.y);
        Redraw();
      }
    }
  } else if (events.zoomOut) {
    zoomedIn = 0;
    if (proj.scale != savedScale && savedScale > 0 && followGps) {
      SetScale(savedScale);
      SetCenter(position.x, position.y);
      Redraw();
    }
  }
  routeTracker.ClearZoomEvents();
}

void CMapView::ResetGuidanceState() {
  currentDirectionRow = 0;
  routeState.currentIndex = 0;
  matchedRow = 0;
  routeEnded = 0;
  guidedTicks = 0;
  zoomedIn = 0;
  routeState.lastStopEntry = -1;
  routeTracker.ClearPromptEvents();
  routeTracker.ClearZoomEvents();
  routeTracker.ClearPromptStage();
  routeTracker.ResetTracking();
  ResetPromptCounters();
}

void CMapView::ResetPromptCounters() { promptCounters.Reset(); }

void CMapView::PlayVoicePrompt(LPCTSTR file, BOOL async) {
  const CMainFrame* frame = GetMainFrame();
  if (!frame || frame->voiceStyle == 0) return;
  sndPlaySound(frame->voiceFolder + file, async ? SND_ASYNC : SND_SYNC);
}

void CMapView::PlayManeuverPrompt() { PlayManeuverPrompt(currentDirectionRow); }

void CMapView::PlayManeuverPrompt(int row) {
  const RouteSegmentRow* r = ActiveDirections.Row(row);
  if (!r) return;
  auto firstRowOf = [this, row](int entry) -> const RouteSegmentRow* {
    for (int i = row; i < directions.rowCount; ++i) {
      const RouteSegmentRow* candidate = ActiveDirections.Row(i);
      if (candidate && candidate->entryIndex == entry) return candidate;
    }
    return nullptr;
  };
  for (const VoicePrompt& p :
       ManeuverPrompt(*r, firstRowOf(r->entryIndex + 1), firstRowOf(r->entryIndex + 2), routeTracker.Stage()))
    PlayVoicePrompt(p.file, p.synchronous ? FALSE : TRUE);
}

// The manoeuvre text of the roundabout lies three lines after the entry's; a route whose
// text lines end sooner has no exit number to say.
void CMapView::PlayExitNumberPrompt(int row) {
  const RouteSegmentRow* r = ActiveDirections.Row(row);
  if (!r) return;
  const size_t line = static_cast<size_t>(r->entryIndex) + 3;
  if (r->entryIndex < 0 || line >= directionTexts.size()) return;
  if (const char16_t* file = ExitNumberFile(directionTexts[line])) PlayVoicePrompt(file, TRUE);
}

void CMapView::PlaySimulationPrompt(int kind) {
  routeTracker.ClearPromptEvents();
  const CMainFrame* frame = GetMainFrame();
  const char16_t* file =
      SimulationPrompt(static_cast<SimulationEvent>(kind), frame ? frame->autoRoute : 0, promptCounters);
  if (file) PlayVoicePrompt(file, TRUE);
}

// The frame opens the map while the command is sent, so its answer is there when the send
// returns; an answer still pending counts as not opened.
int CMapView::RequestMapOpen(const CString& name) {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return 0;
  mapOpenResult = -1;
  pendingMapName = name;
  frame->SendMessage(WM_COMMAND, ID_OPEN_MAP_BY_NAME);
  return mapOpenResult > 0 ? 1 : 0;
}

int CMapView::OpenMapsForPoint(int32_t x, int32_t y, BOOL skipHighwayMaps) {
  std::vector<CString> names;
  FindMapsAtPoint(DegreesFromMapUnits(x), DegreesFromMapUnits(y), names);
  auto openable = [this](const CString& name) { return FileExistsOnStorage(name) && !IsMapOpen(*this, name); };
  if (!skipHighwayMaps) {
    for (const CString& name : names)
      if (name.Find(kHighwayMapMark) >= 0 && openable(name)) RequestMapOpen(name);
  }
  if (IsPointOnOpenRoadMap(x, y)) return 1;
  if (names.empty()) {
    ShowMessageBox(kNoMapForPosition, 1, 0, kNoMapMessageMs);
    return 0;
  }
  for (const CString& name : names) {
    if (name.Find(kHighwayMapMark) >= 0 || !openable(name)) continue;
    RequestMapOpen(name);
    if (IsPointOnOpenRoadMap(x, y)) return 1;
  }
  return 0;
}

int CMapView::IsPointOnOpenRoadMap(int32_t x, int32_t y) {
  if (!reader || !mapsOpen || x < mapRect.x0 || x > mapRect.x1 || y < mapRect.y0 || y > mapRect.y1) return 0;
  const CKavio6Doc* doc = DocumentOf(*this);
  if (!doc) return 0;
  GeodexerCatFilter(reader, kRoadFilterSelector, kRoadFilterText);
  RouteRecord found[kRoadSearchRoom] = {};
  int count = 0;
  for (int radius = kRoadSearchStep; radius < kRoadSearchLimit && count < 1; radius += kRoadSearchStep) {
    int32_t overflow = 0;
    count = TgxBinFeatureNearest(reader, x, y, radius, 0, -1, found, kRoadSearchRoom, &overflow);
  }
  GeodexerCatFilter(reader, kRoadFilterSelector, routeState.roadFilter[0] ? routeState.roadFilter : nullptr);
  for (int i = 0; i < std::min(count, kRoadSearchRoom); ++i) {
    uint32_t source = 0, key = 0, part = 0, feature = 0;
    if (TgxFeatureIDExport(reader, found[i], &source, &key, &part, &feature) < 1) continue;
    if (source < 1 || static_cast<int>(source) > std::min(doc->mapCount, kMaxListedMaps)) continue;
    if (doc->mapPaths[source - 1].Find(kHighwayMapFolderMark) < 0) return 1;
  }
  return 0;
}

// Without rows there is nothing to guide along and nothing to arrive at: the drive ends
// with the reason instead of a false arrival.
void CMapView::StopSimulationWithoutRows() {
  OnSimulation();
  ShowMessageBox(kNoTrackingList, 1, 0, 0);
}

void CMapView::RestartSimulation(BOOL wasSimulating) {
  if (!wasSimulating || IsSimulating() || routeState.routeCount < 1 || directions.rowCount < 1) return;
  OnSimulation();
  Redraw();
}

BOOL CMapView::RouteIfPending() {
  if (routeState.destination.count < 1 || routeState.routeCount > 0 || !routeState.routeWanted) return FALSE;
  OnNewRoute(TRUE);
  return TRUE;
}

// ID_SIMULATION. Stopping hands the simulator's records back before anything frees them.
void CMapView::OnSimulation() {
  ResetGuidanceState();
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  if (!IsSimulating()) {
    if (routeState.routeCount < 1) return;
    if (frame->gpsOn) frame->StopGps();
    routeState.arrivalArmed = 1;
    naviMode = frame->naviView;
    routeSimulator.Start(reader, routeState.route.data(), routeState.routeCount);
    frame->simulationOn = 1;
    frame->gpsOn = 1;
    theNmeaReceiver.simulation = 1;
    frame->StartGpsTimer();
    MoveCentreOutOfPanel();
    return;
  }
  routeSimulator.Stop();
  frame->simulationOn = 0;
  frame->gpsOn = 0;
  theNmeaReceiver.simulation = 0;
  routeState.gpsIsRouteStart = 0;
  theNmeaReceiver.SetStatus('0');
  frame->StopGpsTimer();
  Invalidate();
}
