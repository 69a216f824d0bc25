/*
 * Finds the grid cells that lie wholly inside areas and builds the features that mark them.
 * insideMarker judges one cell: an area counts when the cell's four corners are inside its ring,
 * no ring edge touches the cell and no matching hole reaches into it. addInsideCells samples an
 * area's box in steps, turns the points into cell keys and asks insideMarker about that one area,
 * adding an empty record where the answer is yes. markerBitSet later derives a marker's bits from
 * the texts that insideMarker packed into it.
 */
#include "area_inside.h"

#include <algorithm>

namespace townmap {

namespace {

constexpr int kInsideCellLevel = 1;
constexpr int32_t kLevelZeroCell = 4096;  // map units between cells of level 0
constexpr uint32_t kEveryPriority = 0x1F;

// Even-odd ray casting towards larger x. The first edge joins the last point to the first, so the
// ring closes here whether or not its first point is repeated; an empty ring gives false.
bool insideRing(double x, double y, const std::vector<BinPoint>& ring) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
    // Comparing both ends with the same strict test counts a vertex lying exactly at y once, and
    // it skips level edges, so yj - yi is not zero when the division runs.
    if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

// Whether the segment a-b meets the rectangle (parametric clipping).
bool segmentMeetsRect(const BinPoint& a, const BinPoint& b, const BinRect& r) {
  // t0 to t1 is the stretch of the segment still inside the sides handled so far. From (0,5) to
  // (10,5) against a square from 4 to 6, the left side raises t0 to 0.4 and the right side lowers
  // t1 to 0.6, so they meet.
  double t0 = 0, t1 = 1;
  const double ax = a.x, ay = a.y, dx = b.x - ax, dy = b.y - ay;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {ax - r.x0, r.x1 - ax, ay - r.y0, r.y1 - ay};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is either wholly outside it or not limited by it,
    // and dividing would fail.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    // Strict, so a segment that merely touches the rectangle's edge or corner counts as meeting
    // it.
    if (t0 > t1) return false;
  }
  return true;
}

// Joins consecutive points without a closing edge, so the ring has to repeat its first point at
// the end for that edge to be tested.
bool ringMeetsRect(const std::vector<BinPoint>& ring, const BinRect& r) {
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    if (segmentMeetsRect(ring[i], ring[i + 1], r)) return true;
  return false;
}

// Four inside corners are not enough, as a concave ring can cut in between them; hence the edge
// test as well.
bool rectInsideRing(const BinRect& r, const std::vector<BinPoint>& ring) {
  return insideRing(r.x0, r.y0, ring) && insideRing(r.x1, r.y1, ring) && insideRing(r.x0, r.y1, ring) &&
         insideRing(r.x1, r.y0, ring) && !ringMeetsRect(ring, r);
}

bool contains(const BinRect& outer, const BinRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

bool overlaps(const BinRect& a, const BinRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

std::optional<Feature> insideMarker(const BinRect& cell, const std::vector<AreaRing>& outers,
                                    const std::vector<AreaRing>& holes) {
  std::vector<std::string> texts;
  for (const AreaRing& a : outers) {
    if (!contains(a.box, cell) || !rectInsideRing(cell, a.feature->points)) continue;
    // A hole belongs to an area when value and second code character agree. Once its ring is known
    // not to meet the cell, one corner tells whether the whole cell lies in the hole.
    const bool holed = std::any_of(holes.begin(), holes.end(), [&](const AreaRing& h) {
      return h.feature->value == a.feature->value && h.feature->code[1] == a.feature->code[1] &&
             overlaps(h.box, cell) &&
             (ringMeetsRect(h.feature->points, cell) || insideRing(cell.x0, cell.y0, h.feature->points));
    });
    if (holed) continue;
    const std::string triple = a.feature->code + "|" + a.feature->name + "|" + a.feature->value;
    // The text goes in twice, as the pair a reader looks for. With areas A and B the list is A, A,
    // B, B: the first becomes the marker's own text and the other three its attributes.
    texts.insert(texts.end(), {triple, triple});
  }
  if (texts.empty()) return std::nullopt;
  const size_t bar = texts[0].find('|'), bar2 = texts[0].find('|', bar + 1);
  // The middle is worked out in 64 bits because the sum of two 32-bit coordinates can overflow.
  Feature marker{texts[0].substr(0, bar),
                 texts[0].substr(bar + 1, bar2 - bar - 1),
                 texts[0].substr(bar2 + 1),
                 std::vector<std::string>(texts.begin() + 1, texts.end()),
                 {BinPoint{static_cast<int32_t>((int64_t{cell.x0} + cell.x1) / 2),
                           static_cast<int32_t>((int64_t{cell.y0} + cell.y1) / 2)}}};
  return marker;
}

void addInsideCells(const std::vector<AreaRing>& outers, const std::vector<AreaRing>& holes,
                    std::map<uint32_t, std::vector<const Feature*>>* records, uint32_t* usedLevels) {
  for (const AreaRing& a : outers) {
    // Level 0 is tried only when no cell of level 1 fitted, so a large area is not covered at both
    // levels.
    for (int level = kInsideCellLevel; level >= 0; --level) {
      const int64_t step = int64_t{kLevelZeroCell} << level;
      bool found = false;
      // 64-bit counters let the last step pass the box's edge without overflow, even near the end
      // of the 32-bit range.
      for (int64_t y = a.box.y0; y <= a.box.y1; y += step) {
        for (int64_t x = a.box.x0; x <= a.box.x1; x += step) {
          const BinPoint p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
          const uint32_t key = QuadixF4(&p, level);
          BinRect cell;
          if (key == QUADIX_NO_KEY || QuadixF3(key, &cell) != 1 || !insideMarker(cell, {a}, holes)) continue;
          // Set before the lookup, so that a cell which already has a record still keeps the scan
          // from going down a level.
          found = true;
          if (records->count(key)) continue;
          (*records)[key];
          *usedLevels |= 1u << level;
        }
      }
      if (found) break;
    }
  }
}

uint32_t markerBitSet(const Feature& marker) {
  uint32_t bits = kEveryPriority | bitSetOf(marker.code);
  for (const std::string& t : marker.attributes) bits |= bitSetOf(t);
  return bits;
}

}  // namespace townmap
