// Picking the road under the stylus and making it a route end: the destination, the origin
// or a stop, with a pick that landed on ramps moved to the usable roads beside them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/map_view.h"
#include "frame/utility.h"
#include "navigation/route_ends.h"

namespace {

constexpr uint32_t kRoadFilter = 'R';
constexpr const char* kPickDigits = "457";
// The repick searches with this narrower filter, while the pick under the stylus uses the wider
// one above.
constexpr const char* kStreetDigit = "7";
// The length in pixels, on each axis, from which a pick derives its search distance.
constexpr int kPickStep = 24;
constexpr double kRepickRadiusDegrees = 0.03;
constexpr int kDestinationEnd = 0, kOriginEnd = 1;

// Reads the record as a row of 32-bit words; the index counts words, not bytes. The feature calls
// here take words 0 to 3.
uint32_t Word(const RouteRecord& r, int i) { return reinterpret_cast<const uint32_t*>(&r)[i]; }

// Rounds to the nearest unit instead of cutting off, so 10.6 becomes 11 and -10.6 becomes -11.
int32_t ToUnits(double degrees) { return static_cast<int32_t>(std::lround(MapUnitsFromDegrees(degrees))); }

}  // namespace

// Walks the road's attributes by index until the reader has no more or one matches. Without a
// reader no road counts as excluded.
BOOL CMapView::IsExcludedRoad(const RouteRecord& record) const {
  if (!reader) return FALSE;
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader, Word(record, 0), Word(record, 1), Word(record, 2), Word(record, 3),
                                       index, code, value, text);
    if (left < 1) return FALSE;
    // A match needs "71" as the second and third characters of the code and E or X as the second
    // character of the value: code "A71" with value "1E" excludes the road, value "1A" does not.
    // The lengths are tested first so that no character past the end is read.
    if (std::strlen(code) >= 3 && code[1] == '7' && code[2] == '1' && std::strlen(value) >= 2 &&
        (value[1] == 'E' || value[1] == 'X'))
      return TRUE;
  }
}

// Replaces the picks in up to four steps: a pick matching the searched street name, the roads
// around the first pick, the roads around the nearest vertex of the ramps found there, and last
// ScanNearbyFeatures.
void CMapView::RepickAvoidingExcludedRoads() {
  if (!reader || pickCount < 1) return;
  if (!address.searchText.IsEmpty()) {
    for (int i = 0; i < pickCount; ++i) {
      RouteRecord segment{};
      if (ReadStreetNameAttrs(pickList[i], address.searchText, segment)) {
        // The matching segment goes to the front and pickCount stays, so the other picks remain
        // behind it.
        pickList[0] = segment;
        return;
      }
    }
  }
  double* degrees = nullptr;
  // The first point of the first pick is the centre of the search. If it can't be read, the old
  // picks are kept.
  if (TgxFeaturePoints(reader, Word(pickList[0], 0), Word(pickList[0], 1), Word(pickList[0], 2), Word(pickList[0], 3),
                       &degrees) < 1 ||
      !degrees)
    return;
  double lon = degrees[0], lat = degrees[1];
  // Overwrites pickList and pickCount, and reports whether at least one road is not excluded;
  // excluded ones may stay in the list. It captures lon and lat by reference, so changing them
  // below moves the next search.
  auto nearestAround = [&]() {
    GeodexerCatFilter(reader, kRoadFilter, kStreetDigit);
    int32_t aux = 0;
    pickCount =
        std::clamp(TgxFeatureNearest(reader, lon, lat, kRepickRadiusDegrees, 0.0, -1.0, pickList, kMaxCandidates, &aux),
                   0, kMaxCandidates);
    for (int i = 0; i < pickCount; ++i)
      if (!IsExcludedRoad(pickList[i])) return true;
    return false;
  };
  if (nearestAround()) return;
  // Only ramps nearby: look again around the vertex of those ramps nearest to the point.
  const int32_t ux = ToUnits(lon), uy = ToUnits(lat);
  // Starts at the search point itself: if no ramp gives points, the second search is made at the
  // same place.
  BinPoint vertex{ux, uy};
  LONG best = -1;
  for (int i = 0; i < pickCount; ++i) {
    BinPoint* points = nullptr;
    const int n = TgxBinFeaturePoints(reader, Word(pickList[i], 0), Word(pickList[i], 1), Word(pickList[i], 2),
                                      Word(pickList[i], 3), &points);
    for (int k = 0; points && k < n; ++k) {
      const LONG d = MapDistance(ux, uy, points[k].x, points[k].y);
      // The comparison is strict, so the first of several equally near vertices is kept.
      if (best < 0 || d < best) {
        best = d;
        vertex = points[k];
      }
    }
  }
  lon = DegreesFromMapUnits(vertex.x);
  lat = DegreesFromMapUnits(vertex.y);
  if (nearestAround() || ScanNearbyFeatures(lon, lat)) return;
  // As a last resort the list is filled again with whatever lies around the vertex, excluded roads
  // included.
  nearestAround();
}

// Fills pickList for the methods below, which use it up. A failed pick leaves the list empty and
// the point at (0, 0), which stands for nothing found.
int CMapView::PickFeatureAtScreenPoint(int x, int y, BinPoint& out) {
  pickCount = 0;
  out = BinPoint{0, 0};
  if (!reader) return 0;
  BinPoint a, b;
  ScreenToMap(x, y, a, FALSE);
  ScreenToMap(x + kPickStep, y + kPickStep, b, FALSE);
  // The search distance is the sum of both axis lengths of a 24-pixel step. At 10 units per pixel
  // in an unrotated flat view that is 240 + 240 = 480.
  const int distance = std::abs(b.x - a.x) + std::abs(b.y - a.y);
  GeodexerCatFilter(reader, kRoadFilter, kPickDigits);
  int32_t aux = 0;
  // The distance is at least 1, and the result is clamped so that a negative return means no
  // picks.
  pickCount =
      std::clamp(TgxBinFeatureNearest(reader, a.x, a.y, std::max(distance, 1), 0, -1, pickList, kMaxCandidates, &aux),
                 0, kMaxCandidates);
  out = FeatureListPoint(pickList, pickCount);
  return out.x != 0 || out.y != 0 ? 1 : 0;
}

namespace {}  // namespace

// Needs a pick made beforehand. The old destination is dropped first, so a failure leaves none. On
// success the old route stops counting and a new one is marked as wanted.
int CMapView::SetDestinationFromPick() {
  routeState.destination.count = 0;
  if (!reader) return 0;
  for (int i = 0; i < pickCount; ++i) {
    if (IsExcludedRoad(pickList[i])) {
      RepickAvoidingExcludedRoads();
      // The repick rewrites the list this loop is reading, so one excluded road ends the loop.
      break;
    }
  }
  const int count = RouteEndRecords(reader, pickList, pickCount, false, routeState.destination);
  // The pick is used up whether it succeeded or not; another call needs a new one.
  pickCount = 0;
  if (count == 0) {
    SetFrameDestinationPoint(BinPoint{0, 0}, FALSE);
    return 0;
  }
  routeState.routeCount = 0;
  routeState.destination.point = FeatureListPoint(routeState.destination.candidates, count);
  SetFrameDestinationPoint(routeState.destination.point, TRUE);
  CopyRouteEnd(kDestinationEnd);
  routeState.routeWanted = 1;
  const RouteRecord& first = routeState.destination.candidates[0];
  BinPoint* points = nullptr;
  // Keeps the first two points of the first candidate; with fewer than two the earlier values
  // stay.
  if (TgxBinFeaturePoints(reader, Word(first, 0), Word(first, 1), Word(first, 2), Word(first, 3), &points) >= 2 &&
      points) {
    destinationHead[0] = points[0];
    destinationHead[1] = points[1];
  }
  return 1;
}

// Without usable records it returns before the origin's point or the saved leg is changed.
int CMapView::SetOriginFromPick(BOOL saveLeg) {
  if (!reader) return 0;
  const int count = RouteEndRecords(reader, pickList, pickCount, true, routeState.origin);
  pickCount = 0;
  if (count == 0) return 0;
  routeState.origin.point = FeatureListPoint(routeState.origin.candidates, count);
  if (saveLeg) CopyRouteEnd(kOriginEnd);
  return 1;
}

// A stop is both reached and left, so the same pick is read once for each direction and both must
// succeed. Local ends are used, so a failure adds no stop.
int CMapView::AddStopFromPick(const CString& placeText) {
  if (!reader) return 0;
  RouteEnd leaving;
  RouteEnd reaching;
  const bool found = RouteEndRecords(reader, pickList, pickCount, true, leaving) > 0 &&
                     RouteEndRecords(reader, pickList, pickCount, false, reaching) > 0;
  // Cleared only after both readings, since the second needs the same list.
  pickCount = 0;
  if (!found) return 0;
  leaving.point = FeatureListPoint(leaving.candidates, leaving.count);
  reaching.point = FeatureListPoint(reaching.candidates, reaching.count);
  return AddStop(reaching, leaving, placeText);
}

// Counts the segments in a first pass, then finds the feature where the running count passes half.
// For features of 2, 6 and 2 segments the half is 5 and the count goes 2, 8: the second feature is
// taken, and its segment at index 6 / 2 - 1 = 2. The result lies midway between that segment's
// first two points. If nothing can be read, out keeps its value.
void CMapView::GetFeaturesMidpoint(Geodexer* features, const RouteRecord* records, int count, BinPoint& out) {
  auto segmentsOf = [&](const RouteRecord& r, RouteRecord** table) {
    // A negative return counts as no segments, so it can't lower the total.
    return std::max(TgxFeatureSegmentIDs(features, r, table), 0);
  };
  int total = 0;
  for (int i = 0; i < count; ++i) {
    RouteRecord* table = nullptr;
    total += segmentsOf(records[i], &table);
  }
  int running = 0;
  for (int i = 0; i < count; ++i) {
    RouteRecord* table = nullptr;
    const int n = segmentsOf(records[i], &table);
    running += n;
    if (running <= total / 2 || !table || n == 0) continue;
    const RouteRecord segment = table[n / 2 > 0 ? n / 2 - 1 : 0];
    BinPoint* points = nullptr;
    if (TgxBinFeaturePoints(features, Word(segment, 0), Word(segment, 1), Word(segment, 2), Word(segment, 3),
                            &points) >= 2 &&
        points)
      out = BinPoint{(points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2};
    return;
  }
}
