// A rectangle against the corridor of a given distance around a polyline.
#include <algorithm>

#include "geometry.h"

namespace fixcalc {

namespace {

// Widening that stands for the whole map width when d / cos does not fit.
constexpr int64_t kWholeWidth = FC_FULL_TURN;
constexpr int64_t kPole = kQuarterTurn;  // latitude of the north pole

// Outcodes of a point against the rectangle.
constexpr uint32_t kLeft = 1;
constexpr uint32_t kRight = 2;
constexpr uint32_t kBelow = 4;
constexpr uint32_t kAbove = 8;

BinRect boxOf(const BinPoint* points, int32_t count) {
  BinRect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < count; ++i) {
    box.x0 = std::min(box.x0, points[i].x);
    box.y0 = std::min(box.y0, points[i].y);
    box.x1 = std::max(box.x1, points[i].x);
    box.y1 = std::max(box.y1, points[i].y);
  }
  return box;
}

bool spansOverlap(int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) { return lo1 <= hi2 && lo2 <= hi1; }

bool boxesOverlap(const BinRect& a, const BinRect& b) {
  return spansOverlap(a.x0, a.x1, b.x0, b.x1) && spansOverlap(a.y0, a.y1, b.y0, b.y1);
}

// The distance in map x units at the latitude: d / cos(latitude).
int64_t longitudeWidening(int64_t distance, int64_t latitude) {
  const int64_t ratio = cosine(static_cast<BinAngle>(latitude));  // 1.0 = 2^28
  if (ratio <= 0) return kWholeWidth;
  const uint64_t quotient =
      ((static_cast<uint64_t>(distance) << 32) + static_cast<uint64_t>(ratio / 2)) / static_cast<uint64_t>(ratio);
  return quotient > UINT32_MAX ? kWholeWidth : static_cast<int64_t>(quotient >> 4);
}

// Whether the rectangle may reach the corridor at all: it must meet box2, or
// else the polyline's box widened by the distance.
bool nearBox(const BinRect& box, int64_t distance, const BinRect* box2, const BinRect& rect) {
  if (box2 != nullptr) return boxesOverlap(ordered(*box2), rect);
  const int64_t south = box.y0 - distance;
  const int64_t north = box.y1 + distance;
  if (!spansOverlap(south, north, rect.y0, rect.y1)) return false;
  const int64_t latitude = std::max(south < 0 ? -south : south, north < 0 ? -north : north);
  if (latitude >= kPole) return true;  // the box reaches a pole: any longitude
  const int64_t widening = longitudeWidening(distance, latitude);
  return spansOverlap(box.x0 - widening, box.x1 + widening, rect.x0, rect.x1);
}

uint32_t outcode(const BinPoint& p, const BinRect& rect) {
  return (p.x < rect.x0 ? kLeft : p.x > rect.x1 ? kRight : 0) | (p.y < rect.y0 ? kBelow : p.y > rect.y1 ? kAbove : 0);
}

bool segmentMeetsRect(const BinPoint& a, const BinPoint& b, const BinRect& rect) {
  const uint32_t codeA = outcode(a, rect);
  const uint32_t codeB = outcode(b, rect);
  if (codeA == 0 || codeB == 0) return true;
  const uint32_t both = codeA | codeB;
  if (both == (kLeft | kRight) || both == (kBelow | kAbove)) return true;
  if ((codeA & codeB) != 0) return false;  // both beyond one side
  const BinPoint segment[2] = {a, b};
  return classifyRectPolygon(segment, 2, rect) > 0;
}

bool polylineMeetsRect(const BinPoint* points, int32_t count, const BinRect& rect) {
  if (count == 1) return contains(rect, points[0]);
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (segmentMeetsRect(points[i], points[i + 1], rect)) return true;
  }
  return false;
}

bool vertexNearOutline(const BinPoint* points, int32_t count, int32_t distance, const BinRect& rect) {
  const BinPoint outline[5] = {
      {rect.x0, rect.y0}, {rect.x1, rect.y0}, {rect.x1, rect.y1}, {rect.x0, rect.y1}, {rect.x0, rect.y0}};
  for (int32_t i = 0; i < count; ++i) {
    if (nearestOnPolyline(points[i], outline, 5, distance, true, HeadingWindow(), nullptr, nullptr) >= 0) return true;
  }
  return false;
}

// Every point of the rectangle lies within half its diagonal of a corner, so
// with all corners within the distance the rectangle is inside when the
// farthest corner plus half the diagonal stays within it.
bool insideByCorners(int64_t farthestCorner, int32_t distance, const BinRect& rect) {
  const uint64_t width = static_cast<uint64_t>(int64_t{rect.x1} - rect.x0);
  const uint64_t height = static_cast<uint64_t>(int64_t{rect.y1} - rect.y0);
  const int64_t room = distance - farthestCorner;
  if (room < 0 || width >= (uint64_t{1} << 31) || height >= (uint64_t{1} << 31)) return false;
  // (diagonal / 2)^2 <= room^2, in integers.
  return width * width + height * height <= 4 * static_cast<uint64_t>(room) * static_cast<uint64_t>(room);
}

}  // namespace

int32_t classifyRectCorridor(const BinPoint* points, int32_t count, const BinRect& polylineBox, int32_t distance,
                             const BinRect* box2, const BinRect& rect) {
  const BinRect r = ordered(rect);
  if (!nearBox(polylineBox, distance, box2, r)) return kNoOverlap;

  const BinPoint corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  int32_t within = 0;
  int64_t farthestCorner = 0;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t length = 0;
    if (nearestOnPolyline(corners[i], points, count, distance, true, HeadingWindow(), nullptr, &length) >= 0) {
      ++within;
      farthestCorner = std::max<int64_t>(farthestCorner, length);
    }
    if (within > 0 && within <= i) return kPartial;  // one corner in, another out
  }

  if (within == 4) {
    // The corridor of a single segment or point is convex: its corners decide.
    if (count < 3) return kInside;
    return insideByCorners(farthestCorner, distance, r) ? kInside : kPartial;
  }

  // No corner within: the corridor can still reach in where the polyline
  // crosses the rectangle or passes near its outline.
  if (boxesOverlap(polylineBox, r) && polylineMeetsRect(points, count, r)) return kPartial;
  return vertexNearOutline(points, count, distance, r) ? kPartial : kNoOverlap;
}

}  // namespace fixcalc

extern "C" FIXCALC_API int32_t FcPolylineDistOverlapRect(const BinPoint* points, int32_t count, const BinRect* bbox,
                                                         int32_t distance, const BinRect* box2, const BinRect* rect) {
  if (points == nullptr || count < 1 || rect == nullptr || distance < 0) return -2;
  if (bbox != nullptr && (bbox->x0 > bbox->x1 || bbox->y0 > bbox->y1)) return -2;
  return fixcalc::classifyRectCorridor(points, count, bbox != nullptr ? *bbox : fixcalc::boxOf(points, count), distance,
                                       box2, *rect);
}
