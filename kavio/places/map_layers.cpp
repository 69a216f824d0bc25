// The places services' layers over the map: found places, traffic, the trip trace and
// the recorded trip points. The map draws a layer only while its shown flag is set; the
// drawing comes with each service.
#include "frame/map_view.h"
#include "places/trip_file.h"
#include "resources/resource.h"

namespace {
// Trace points closer than this on both axes to the last drawn one would only hide it.
constexpr int kTracePointGap = 10;
}  // namespace

void CMapView::DrawFoundPlaces(CDC*) {}
void CMapView::DrawTraffic(CDC*) {}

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
