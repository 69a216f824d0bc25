// The places services' layers over the map: found places, traffic, the trip trace and
// the recorded trip points. The map draws a layer only while its shown flag is set; the
// drawing comes with each service.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "frame/map_view.h"
#include "places/trip_file.h"
#include "resources/resource.h"

namespace {
// Trace points closer than this on both axes to the last drawn one would only hide it.
constexpr int kTracePointGap = 10;

// Traffic: map units per 0.00001 degree, and the reverse.
constexpr double kMapUnitsPerTrafficUnit = 7.456540444444444;
constexpr double kTrafficUnitsPerMapUnit = 0.1341104507446289;
// Closer in than this the icons would hide the streets they report on.
constexpr int kTrafficMinScale = 20;
// Fast traffic is thinned out when zoomed out: skipped when closer to the previous report
// than the scale divided by these, above these speeds.
constexpr int kFastSpeed = 45, kFastGapDivisor = 2;
constexpr int kMediumSpeed = 30, kMediumGapDivisor = 8;
constexpr int kSlowSpeed = 15;
// The icon sits this far beside the road, on the side of the travel direction: one offset
// per eighth of a turn, direction 1 to 8.
constexpr int kDirections = 8;
constexpr std::array<POINT, kDirections> kDirectionOffsets = {
    {{5, 0}, {4, -4}, {0, -5}, {-4, -4}, {-5, 0}, {-4, 4}, {0, 5}, {4, 4}}};

UINT SpeedIcon(int speed) {
  if (speed <= kSlowSpeed) return IDI_TRAFFIC_STOPPED;
  if (speed <= kMediumSpeed) return IDI_TRAFFIC_SLOW;
  if (speed <= kFastSpeed) return IDI_TRAFFIC_MEDIUM;
  return IDI_TRAFFIC_FAST;
}

int32_t TrafficToMapUnits(int32_t units) { return static_cast<int32_t>(units * kMapUnitsPerTrafficUnit + 0.5); }

// The visible area in 0.00001 degree units.
struct TrafficBox {
  int64_t minLon = std::numeric_limits<int64_t>::max(), maxLon = std::numeric_limits<int64_t>::min();
  int64_t minLat = std::numeric_limits<int64_t>::max(), maxLat = std::numeric_limits<int64_t>::min();
  void Add(const BinPoint& p) {
    const auto lon = static_cast<int64_t>(p.x * kTrafficUnitsPerMapUnit + 0.5);
    const auto lat = static_cast<int64_t>(p.y * kTrafficUnitsPerMapUnit + 0.5);
    minLon = std::min(minLon, lon);
    maxLon = std::max(maxLon, lon);
    minLat = std::min(minLat, lat);
    maxLat = std::max(maxLat, lat);
  }
  bool Holds(const kavio::TrafficSegment& s) const {
    return s.lon >= minLon && s.lon <= maxLon && s.lat >= minLat && s.lat <= maxLat;
  }
};

// Fast traffic close to the report before it adds nothing at this scale.
bool IsThinnedOut(const kavio::TrafficSegment& s, const kavio::TrafficSegment& previous, int scale) {
  const int64_t gap =
      std::llabs(static_cast<int64_t>(s.lon) - previous.lon) + std::llabs(static_cast<int64_t>(s.lat) - previous.lat);
  return (gap < scale / kFastGapDivisor && s.speed > kFastSpeed) ||
         (gap < scale / kMediumGapDivisor && s.speed > kMediumSpeed);
}

// Found POIs: the icon's top-left corner lies this far up and left of the point.
constexpr int kPoiIconHalf = 8;

// A box in map units that grows to hold the points added.
struct MapBox {
  int32_t minX = std::numeric_limits<int32_t>::max(), maxX = std::numeric_limits<int32_t>::min();
  int32_t minY = std::numeric_limits<int32_t>::max(), maxY = std::numeric_limits<int32_t>::min();
  void Add(const BinPoint& p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  bool Holds(int32_t x, int32_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

}  // namespace

// Only the POIs inside the visible area (widened by an icon's half) are projected: a set may
// hold many thousands, most of them off the screen.
void CMapView::DrawFoundPois(CDC* dc) {
  const CRect& c = proj.client;
  MapBox box;
  for (const POINT corner :
       {POINT{c.left - kPoiIconHalf, c.top - kPoiIconHalf}, POINT{c.right + kPoiIconHalf, c.bottom + kPoiIconHalf},
        POINT{c.right + kPoiIconHalf, c.top - kPoiIconHalf}, POINT{c.left - kPoiIconHalf, c.bottom + kPoiIconHalf}}) {
    BinPoint at;
    ScreenToMap(corner.x, corner.y, at, FALSE);
    box.Add(at);
  }
  const std::vector<PoiCategory>& categories = places.pois.categories;
  for (size_t i = 0; i < categories.size(); ++i) {
    const FoundPoiSet& set = places.pois.sets[i];
    if (!set.shown) continue;
    const HICON icon = AfxLoadIcon(categories[i].icon);
    const PoiList& pois = set.pois;
    for (size_t k = 0; k < pois.names.size(); ++k) {
      if (!box.Holds(pois.longitudes[k], pois.latitudes[k])) continue;
      POINT p;
      MapToScreen(pois.longitudes[k], pois.latitudes[k], p);
      dc->DrawIcon(p.x - kPoiIconHalf, p.y - kPoiIconHalf, icon);
    }
  }
}

POINT CMapView::TrafficSegmentScreenPoint(int index) {
  const kavio::TrafficSegment& s = places.trafficSegments[static_cast<size_t>(index)];
  POINT p;
  MapToScreen(TrafficToMapUnits(s.lon), TrafficToMapUnits(s.lat), p);
  // A code beyond the eight directions names none.
  if (s.direction == 0 || s.direction > kDirections) return p;
  int d = s.direction - proj.rotationOctant;
  if (d < 1) d += kDirections;
  p.x += kDirectionOffsets[static_cast<size_t>(d - 1)].x;
  p.y += kDirectionOffsets[static_cast<size_t>(d - 1)].y;
  return p;
}

// Every segment is drawn: the first has no report before it and so is never thinned out.
void CMapView::DrawTraffic(CDC* dc) {
  if (proj.scale < kTrafficMinScale) return;
  const CRect& v = proj.extents;
  TrafficBox box;
  for (const POINT corner :
       {POINT{v.left, v.top}, POINT{v.right, v.bottom}, POINT{v.right, v.top}, POINT{v.left, v.bottom}}) {
    BinPoint at;
    ScreenToMap(corner.x, corner.y, at, FALSE);
    box.Add(at);
  }
  const std::vector<kavio::TrafficSegment>& segments = places.trafficSegments;
  for (size_t i = 0; i < segments.size(); ++i) {
    const kavio::TrafficSegment& s = segments[i];
    if (!box.Holds(s) || s.speed < 0) continue;
    if (i > 0 && IsThinnedOut(s, segments[i - 1], proj.scale)) continue;
    const POINT p = TrafficSegmentScreenPoint(static_cast<int>(i));
    DrawIconAt(dc, p.x, p.y, SpeedIcon(s.speed));
  }
  for (const POINT& incident : places.incidentPoints) {
    POINT p;
    MapToScreen(incident.x, incident.y, p);
    DrawIconAt(dc, p.x, p.y, IDI_TRAFFIC_INCIDENT);
  }
  for (const TrafficCamera& camera : places.cameras) {
    POINT p;
    MapToScreen(camera.point.x, camera.point.y, p);
    DrawIconAt(dc, p.x, p.y, IDI_TRAFFIC_CAMERA);
  }
}

void CMapView::DrawTracePoints(CDC* dc, const BinPoint* points, size_t count) {
  std::vector<POINT> screen(count);
  for (size_t i = 0; i < count; ++i) MapToScreen(points[i].x, points[i].y, screen[i]);
  for (const POINT& p : kavio::ThinTracePoints(screen, kTracePointGap)) DrawIconAt(dc, p.x, p.y, IDI_TRIP_POINT);
}

void CMapView::DrawTripTrace(CDC* dc) {
  const std::vector<BinPoint>& points = places.tripTrace.points;
  DrawTracePoints(dc, points.data(), points.size());
}

void CMapView::DrawTripPoints(CDC* dc) {
  const TripRecording& trip = places.trip;
  DrawTracePoints(dc, trip.ring.data(), trip.wrapped ? trip.ring.size() : static_cast<size_t>(trip.nextSlot));
}
