// The map view's route calculation: the request and its rules, the driver that checks the
// ends and runs the engine, the route commands and the fits to the route's features.
#include <algorithm>
#include <cmath>

#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "navigation/nmea_receiver.h"
#include "navigation/reference_route.h"
#include "navigation/route_driver.h"
#include "navigation/route_ends.h"

namespace {

// Option numbers as the caller passes them; ApplyRouteOption turns them into the different mode
// numbers below.
constexpr int kShortestOption = 1, kNoHighwayOption = 2;
constexpr int kShortestMode = 2, kNoHighwayMode = 4, kFastestMode = 0;
constexpr int kAvoidTollsMode = 6;
constexpr int kSnapLimit = 500;
constexpr int kDestinationEnd = 0, kOriginEnd = 1;
constexpr double kCentreFactor = 5.0;
constexpr double kFullRouteFactor = 1.2;
constexpr double kMapFitFactor = 1.0;
// A factor from here upward centres without changing the scale, which is how kCentreFactor works.
constexpr double kScaleFitLimit = 2.0;
// The box starts inside out, with its minimum above its maximum, so the first point read sets both
// sides.
constexpr int32_t kEmptyBoxX = 1 << 27, kEmptyBoxY = 1 << 26;
constexpr int kNothingToZoom = 0x8000000;
constexpr const char16_t* kRouteReady = u"Alarm2.wav";
constexpr const char16_t* kCalculating = u"Calculating Route...";
constexpr const char16_t* kNotNearRoad = u"GPS position is not near any road\r\nPlease drive to a road and try again";
constexpr const char16_t* kNoStart = u"Please enable GPS\r\nor pick a starting point";

// The count is clamped before it is used as the end of the array. A view without this kind of
// document gives an empty list.
std::vector<CString> MapPaths(const CView& view) {
  const auto* doc = dynamic_cast<const CKavio6Doc*>(view.GetDocument());
  if (!doc) return {};
  const int count = std::clamp(doc->mapCount, 0, kMaxListedMaps);
  return std::vector<CString>(doc->mapPaths, doc->mapPaths + count);
}

// Counts a calculation as running from its start to its every return.
class CalculationScope {
 public:
  explicit CalculationScope(int& depth) : depth_(depth) { ++depth_; }
  ~CalculationScope() { --depth_; }
  // A copy would count down a second time for a single count up.
  CalculationScope(const CalculationScope&) = delete;
  CalculationScope& operator=(const CalculationScope&) = delete;

 private:
  int& depth_;
};

// The counts are capped at kMaxCandidates before they are passed on as array lengths.
RouteEnds EndsOf(const RouteState& state) {
  return RouteEnds{state.origin.candidates, std::min(state.origin.count, kMaxCandidates), state.destination.candidates,
                   std::min(state.destination.count, kMaxCandidates)};
}

}  // namespace

// Turns the chosen option into request modes and installs them at once. Avoiding tolls joins only
// the fastest route; the other two options leave the extra mode at 0. A configured vehicle also
// switches toll avoidance on in the frame, where it stays on.
void CMapView::ApplyRouteOption(int option) {
  CMainFrame* frame = GetMainFrame();
  if (routeState.vehicle.configured && frame) frame->avoidTolls = 1;
  // Reset first, or the toll mode of an earlier fastest route would carry over to the new option.
  routeState.extraRouteMode = 0;
  if (option == kShortestOption) {
    routeState.routeMode = kShortestMode;
  } else if (option == kNoHighwayOption) {
    routeState.routeMode = kNoHighwayMode;
  } else {
    routeState.routeMode = kFastestMode;
    if (frame && frame->avoidTolls) routeState.extraRouteMode = kAvoidTollsMode;
  }
  ApplyRouteRules();
}

// Fills the request from the route state. The end flags go back to 0 here, so a CheckRouteEnds
// call must follow before ApplyControlEdits can use them.
void CMapView::SetUpRouteRequest() {
  RouteRequest& request = routeState.request;
  const VehicleSettings& vehicle = routeState.vehicle;
  request.endFlags = 0;
  request.mode = routeState.routeMode;
  request.extraMode = routeState.extraRouteMode;
  RenewRequestParser(request, reader);
  // Without a vehicle the route is a car's: one-way streets, turn bans, motorways and the route
  // option all count. The default configuration would route a walker (every road both ways at
  // walking pace, no motorways) and set aside the route option's pricing.
  request.config[0] = vehicle.configured ? kConfigVehicle : kConfigNoRestrictions;
  request.configCount = 1;
  request.vehicleWord = vehicle.configured ? vehicle.word : 1;
  request.vehicleValue = vehicle.configured ? vehicle.value : 0;
  request.vehicleClass = vehicle.configured ? vehicle.classCharacter : ' ';
}

// The request is refilled even without a reader or an engine route; only the installing needs
// both.
void CMapView::ApplyRouteRules() {
  SetUpRouteRequest();
  if (reader && route) InstallRouteRules(reader, route, routeState.request);
}

// With FALSE the ends stay, so that CalculateRoute can clear the old route and build a new one
// between them. With TRUE the origin, destination, stops and the frame's destination are forgotten
// too.
void CMapView::ClearRoute(BOOL clearEnds) {
  // The simulator drives on the route copy: it lets go before the copy is freed.
  if (IsSimulating()) OnSimulation();
  routeState.route.clear();
  routeState.routeCount = 0;
  FreeDirections();
  if (!clearEnds) return;
  routeState.origin = RouteEnd{};
  routeState.destination = RouteEnd{};
  routeState.routeWanted = 0;
  ResetMultiStops();
  if (CMainFrame* frame = GetMainFrame()) frame->destinationValid = 0;
}

// Clears the old route, settles the start, checks the ends, applies the control edits and then
// runs the engine. Since the old route goes first, a return of FALSE leaves none. With the GPS as
// start the origin is replaced by the road nearest the given position; otherwise an origin must
// already be set.
BOOL CMapView::CalculateRoute(BOOL gpsOn, BOOL gpsAsStart, int32_t gpsX, int32_t gpsY) {
  const CalculationScope scope(routeCalculating);
  ClearRoute(FALSE);
  CWaitCursor wait;
  RouteNotices notices;
  if (gpsOn && gpsAsStart) {
    if (!SnapPositionToRoad(gpsX, gpsY, kSnapLimit)) {
      notices.Beep();
      notices.Show(kNotNearRoad);
      return FALSE;
    }
  } else if (routeState.origin.count < 1) {
    notices.Beep();
    notices.Show(kNoStart);
    return FALSE;
  }
  if (!reader || !route) return FALSE;
  // Ends within the arrival distance are an arrival, not a route: the car is there already.
  if (routeState.multiStopMode == 0 && StartIsAtDestination()) {
    ArriveAtDestination();
    return FALSE;
  }
  ShowStatusLine(kCalculating);
  const std::vector<CString> maps = MapPaths(*this);
  // The global function is meant, as the member of the same name hides it. It writes the end flags
  // that the control edits read next, so the two calls can't change places.
  if (!::CheckRouteEnds(reader, routeState.origin, routeState.destination, maps, notices,
                        &routeState.request.endFlags)) {
    HideStatusLine();
    return FALSE;
  }
  ::ApplyControlEdits(routeState.request.endFlags, routeState.request, route, maps);
  RouteEngine engine(route);
  // The fallback search is handed over as a callback and works on the same request and ends.
  routeState.route = FindRouteWithRetries(engine, EndsOf(routeState), notices, [this] { return FindReferenceRoute(); });
  // Kept equal to the size of the route, because other methods test the count and not the list.
  routeState.routeCount = static_cast<int>(routeState.route.size());
  // Without a route there are no rows to build: ClearRoute freed the old ones.
  const bool legByLeg = routeState.multiStopMode == 0 || routeState.ordering == kOrderingOneLeg;
  if (routeState.routeCount > 0 && legByLeg) BuildDirections(0);
  HideStatusLine();
  return routeState.routeCount > 0;
}

// Runs the reference search with its own engine object and notices, then puts the normal rules
// back for whatever is calculated next.
std::vector<RouteRecord> CMapView::FindReferenceRoute() {
  RouteEngine engine(route);
  RouteNotices notices;
  std::vector<RouteRecord> records;
  {
    // The block makes the reference object end before ApplyRouteRules refills the request it was
    // given.
    CReferenceRoute reference(routeState.request, EndsOf(routeState), reader, engine, notices);
    records = reference.FindRouteWithFallback();
  }
  ApplyRouteRules();
  return records;
}

// Looks for a road near the position, also passing on the speed and course of the latest fix. The
// origin changes only when one is found.
int CMapView::SnapPositionToRoad(int32_t x, int32_t y, int limit) {
  if (!reader) return 0;
  GeodexerCatFilter(reader, kRoadFilterSelector, kRoadFilterText);
  const GpsFix fix = theNmeaReceiver.Snapshot();
  RouteEnd origin;
  const int found = OriginAtFix(reader, BinPoint{x, y}, limit, fix.speed, fix.course, routeState.snapHits, origin);
  // The former filter returns before the result is tested, so a failed search doesn't leave the
  // snap filter in place.
  GeodexerCatFilter(reader, kRoadFilterSelector, routeState.roadFilter[0] ? routeState.roadFilter : nullptr);
  if (found < 1) return 0;
  const int taken = SetOriginFromPick(origin.candidates, found);
  // Set after the call above, which resets the whole origin and would wipe the point.
  routeState.origin.point = origin.point;
  return taken;
}

// Takes the given records, not pickList. They must not lie in routeState.origin, because that is
// cleared before the copy. The point is left for the caller to set.
int CMapView::SetOriginFromPick(const RouteRecord* records, int count) {
  count = std::clamp(count, 0, kMaxCandidates);
  routeState.origin = RouteEnd{};
  std::copy(records, records + count, routeState.origin.candidates);
  routeState.origin.count = count;
  return count;
}

int CMapView::CheckRouteEnds() {
  RouteNotices notices;
  return ::CheckRouteEnds(reader, routeState.origin, routeState.destination, MapPaths(*this), notices,
                          &routeState.request.endFlags);
}

CString CMapView::GetFeaturePlaceCode(const RouteRecord& record) { return FeaturePlaceCode(reader, record); }

void CMapView::ApplyControlEdits() {
  ::ApplyControlEdits(routeState.request.endFlags, routeState.request, route, MapPaths(*this));
}

// Builds a box around the points of the records and shows it. No records gives kNothingToZoom;
// otherwise the return is 1, even when no point could be read and the view stayed as it was.
int CMapView::ZoomToFeatures(const RouteRecord* records, int count, double factor) {
  if (count < 1) return kNothingToZoom;
  int32_t minX = kEmptyBoxX, maxX = -kEmptyBoxX, minY = kEmptyBoxY, maxY = -kEmptyBoxY;
  bool any = false;
  for (int i = 0; i < count && reader; ++i) {
    const RouteRecord& r = records[i];
    BinPoint* points = nullptr;
    // Two 16-bit fields share each of the last three words, the second in the upper half: source 3
    // with part 2 gives 3 + 2 * 65536 = 131075.
    const int n = TgxBinFeaturePoints(reader, r.ref.key, r.ref.source | static_cast<uint32_t>(r.ref.part) << 16,
                                      r.feature | static_cast<uint32_t>(r.firstPoint) << 16,
                                      r.lastPoint | static_cast<uint32_t>(r.flags) << 16, &points);
    for (int k = 0; k < n && points; ++k) {
      minX = std::min(minX, points[k].x);
      maxX = std::max(maxX, points[k].x);
      minY = std::min(minY, points[k].y);
      maxY = std::max(maxY, points[k].y);
      any = true;
    }
  }
  if (any) ZoomToRect(minX, minY, maxX, maxY, factor);
  return 1;
}

void CMapView::ZoomToRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double factor) {
  // The sum is made in 64 bits, since two large coordinates of the same sign could overflow 32.
  const int32_t midX = static_cast<int32_t>((static_cast<int64_t>(x0) + x1) / 2);
  const int32_t midY = static_cast<int32_t>((static_cast<int64_t>(y0) + y1) / 2);
  SetCenter(midX, midY);
  if (factor < kScaleFitLimit) FitScaleToBox(x1 - static_cast<double>(x0), y1 - static_cast<double>(y0), factor);
  // Called after the scale is set, because the centre it works out depends on the projection.
  ShowInUncovered(midX, midY);
}

// The scale at which a box of these map extents, grown by the factor and turned with the
// view, fits the uncovered rectangle.
void CMapView::FitScaleToBox(double width, double height, double factor) {
  const CRect uncovered = UncoveredRect(proj);
  // An area without size, or a box of one point, gives no scale to fit: the scale stays.
  if (uncovered.Width() <= 0 || uncovered.Height() <= 0 || (width == 0 && height == 0)) return;
  // The width is shortened by cosLat, so that both extents are in the same measure before they are
  // turned.
  const double across = std::fabs(width) * factor * proj.cosLat, down = std::fabs(height) * factor;
  const double c = std::fabs(proj.rotCos), s = std::fabs(proj.rotSin);
  // The sides of the upright rectangle around the turned box, each divided by the pixels
  // available. A box of 20000 by 10000 turned by 90 degrees in a 240 by 320 area needs 10000 / 240
  // = 41.7 across and 20000 / 320 = 62.5 down, so the scale becomes 63.
  const double byWidth = (across * c + down * s) / uncovered.Width();
  const double byHeight = (across * s + down * c) / uncovered.Height();
  // Rounded up, as a smaller scale would cut the box off, and capped before the cast to int.
  SetScale(static_cast<int>(std::min(std::ceil(std::max(byWidth, byHeight)), static_cast<double>(INT32_MAX))));
}

// The centre is first put on the point itself, then moved so that the point shows in the part of
// the view left uncovered.
void CMapView::ShowInUncovered(int32_t x, int32_t y) {
  SetCenter(x, y);
  const BinPoint centre = CentreShowingInUncovered(proj, x, y);
  SetCenter(centre.x, centre.y);
}

// Swaps the ends with their texts, saves both and calculates again as a single route without
// stops. If the ends can't be swapped, nothing is changed.
void CMapView::ReverseRoute() {
  // Read before the calculation, because ClearRoute stops a running simulation.
  const BOOL wasSimulating = IsSimulating();
  if (!SwapRouteEnds(IsGpsOn(), routeState.gpsIsRouteStart)) return;
  std::swap(routeState.originText, address.destinationText);
  CopyRouteEnd(kDestinationEnd);
  CopyRouteEnd(kOriginEnd);
  ResetGuidanceState();
  routeState.multiStopMode = 0;
  const BOOL found =
      CalculateRoute(IsGpsOn(), routeState.gpsIsRouteStart, routeState.gpsPosition.x, routeState.gpsPosition.y);
  if (found) sndPlaySound(kRouteReady, SND_ASYNC);
  RestartSimulation(wasSimulating);
  Redraw();
}

void CMapView::OnReverseRoute() { ReverseRoute(); }

void CMapView::OnClearRoute() {
  if (IsSimulating()) OnSimulation();
  ClearRoute(TRUE);
  Redraw();
}

void CMapView::OnClearMultiStops() {
  ResetMultiStops();
  Redraw();
}

// The centre factor is above the fit limit, so this moves the view to the destination and keeps
// the scale.
void CMapView::OnZoomDestination() {
  HoldAskedView();
  ZoomToFeatures(routeState.destination.candidates, std::min(routeState.destination.count, kMaxCandidates),
                 kCentreFactor);
  Redraw();
}

void CMapView::OnZoomOrigin() {
  HoldAskedView();
  ZoomToFeatures(routeState.origin.candidates, std::min(routeState.origin.count, kMaxCandidates), kCentreFactor);
  Redraw();
}

void CMapView::OnFullRoute() {
  HoldAskedView();
  // Raised only around the fit, which works from proj; the redraw afterwards already sees it
  // lowered.
  proj.fittingRoute = 1;
  // The factor leaves a margin: a route 10000 units wide is fitted as if it were 12000.
  ZoomToFeatures(routeState.route.data(), routeState.routeCount, kFullRouteFactor);
  proj.fittingRoute = 0;
  Redraw();
}

// A view asked for while the position is followed (the GPS or the simulation) would be undone
// by the next fix: it holds, as a pan does, until the target button follows the car again.
// Guidance and its voice go on under it.
void CMapView::HoldAskedView() {
  if (IsGpsOn()) followGps = 0;
}

void CMapView::OnZoomMaps() {
  // Factor 1.0 fits the map rectangle without a margin.
  ZoomToRect(mapRect.x0, mapRect.y0, mapRect.x1, mapRect.y1, kMapFitFactor);
  Redraw();
}

void CMapView::OnUpdateNewRoute(CCmdUI* ui) {
  // Matches what CalculateRoute needs to begin: a destination, and a start that is either picked
  // or taken from the GPS.
  ui->Enable(routeState.destination.count > 0 &&
             (routeState.origin.count > 0 || (IsGpsOn() && routeState.gpsIsRouteStart)));
}

void CMapView::OnUpdateRouteHeld(CCmdUI* ui) { ui->Enable(routeState.routeCount > 0); }

void CMapView::OnUpdateDestination(CCmdUI* ui) { ui->Enable(routeState.destination.count > 0); }

void CMapView::OnUpdateOrigin(CCmdUI* ui) { ui->Enable(routeState.origin.count > 0); }

void CMapView::OnUpdateMapsOpen(CCmdUI* ui) { ui->Enable(mapsOpen != 0); }
