// The view's route state: the candidate roads of the route's ends and stops drawn over
// the map.
#include "frame/map_view.h"

namespace {
constexpr int kCandidatePenWidth = 5;
// COLORREF holds blue in the high byte and red in the low one, so these are magenta, green and
// red.
constexpr COLORREF kStopCandidates = 0xFF00FF;
constexpr COLORREF kOriginCandidates = 0x00FF00;
constexpr COLORREF kDestinationCandidates = 0x0000FF;
}  // namespace

// Packs two 16-bit fields into each of the last three words, the second shifted into the high
// half. A record that yields fewer than two points draws nothing.
void CMapView::DrawRecordPolyline(CDC* dc, const RouteRecord& r) {
  BinPoint* points = nullptr;
  const int count = TgxBinFeaturePoints(reader, r.ref.key, r.ref.source | static_cast<uint32_t>(r.ref.part) << 16,
                                        r.feature | static_cast<uint32_t>(r.firstPoint) << 16,
                                        r.lastPoint | static_cast<uint32_t>(r.flags) << 16, &points);
  if (count < 2 || !points) return;
  ProjectFeaturePoints(points, count, FALSE);
  dc->Polyline(screenPoints.data(), count);
}

void CMapView::DrawCandidateRoads(CDC* dc) {
  if (!reader) return;
  auto drawEnd = [&](const RouteEnd& end, COLORREF colour) {
    if (end.count <= 0) return;
    CPen pen(PS_SOLID, kCandidatePenWidth, colour);
    CPen* old = dc->SelectObject(&pen);
    for (int i = 0; i < std::min(end.count, kMaxCandidates); ++i) DrawRecordPolyline(dc, end.candidates[i]);
    // The old pen goes back before the local one is destroyed, as a pen still selected in a device
    // context must not be deleted.
    dc->SelectObject(old);
  };
  for (int i = 0; i < std::min(routeState.stopCount, kMaxStops); ++i) {
    const int stop = routeState.stopOrder[i];
    // Slots 10 and 11 of the order table hold the saved origin and destination, so only real stops
    // pass this test.
    if (stop >= 0 && stop < kMaxStops) drawEnd(routeState.stops[stop], kStopCandidates);
  }
  drawEnd(routeState.origin, kOriginCandidates);
  drawEnd(routeState.destination, kDestinationCandidates);
}
