#include <algorithm>
#include <cstdlib>

#include "corridor_search.h"

namespace pathwerk {

namespace {

inline constexpr int32_t kNoHeadingTest = -1;
inline constexpr int64_t kShareShiftLimit = 0x1fffff;
inline constexpr uint16_t kShareAtEnd = 1024;
// Distances are rounded square roots good to about 17 significant bits.
inline constexpr int32_t kRoundingShift = 14;
inline constexpr int64_t kRoundingUnits = 2;

struct Place {
  int32_t distance = 0;
  BinPoint at{};
  int32_t segment = -1;
};

// The distance of point from the polyline when it is below limit.
bool nearerThan(const BinPoint& point, const BinPoint* line, int32_t n, int32_t limit, BinPoint* nearest,
                int32_t* distance) {
  return FcPointToPolylineHeading(&point, line, n, limit, 1, 0, kNoHeadingTest, 0, nearest, distance) >= 0;
}

// The part of the line that can come nearer than limit to a box: the
// vertices first..last around every segment whose y range reaches the box's
// widened by the limit. Everything else lies farther than the limit in y
// alone (x distances only add), with room for the rounding of the distance.
// Empty (first > last) when nothing does.
struct LineWindow {
  int32_t first = 0;
  int32_t last = -1;
};

LineWindow lineWindow(const BinPoint* line, int32_t n, const BinRect& box, int32_t limit) {
  const int64_t reach = int64_t{limit} + (limit >> kRoundingShift) + kRoundingUnits;
  const int64_t lo = box.y0 - reach, hi = box.y1 + reach;
  LineWindow w{n, -1};
  for (int32_t i = 0; i < std::max(n - 1, 1); ++i) {
    const int32_t j = std::min(i + 1, n - 1);
    if (std::max(line[i].y, line[j].y) < lo || std::min(line[i].y, line[j].y) > hi) continue;
    w.first = std::min(w.first, i);
    w.last = j;
  }
  return w;
}

// The nearest place of the run (run[0..m]) to the line below limit: a
// crossing first (distance 0), else the nearest of the line's vertices
// projected on the run and the run's vertices measured against the line.
// The segment is the run's own index. Only the line's window takes part:
// the parts outside it can neither cross the run nor come within the limit,
// and the window keeps the line's order, so ties fall the same way.
bool nearestPlace(const CorridorSearch& s, const BinPoint* run, int32_t m, int32_t limit, Place* out) {
  if (limit < 1) return false;
  const BinRect runBox = boxOf(run, static_cast<size_t>(m));
  const LineWindow w = lineWindow(s.cx->line, s.cx->pointCount, runBox, limit);
  if (w.first > w.last) return false;
  const BinPoint* line = s.cx->line + w.first;
  const int32_t n = w.last - w.first + 1;
  const bool severalPoints = s.cx->pointCount >= 2;
  if (severalPoints && boxesOverlap(runBox, s.lineBox)) {
    for (int32_t i = 0; i + 1 < n; ++i)
      for (int32_t j = 0; j + 1 < m; ++j) {
        BinPoint meet{};
        if (FcSegmentIntersect(&line[i], &line[i + 1], &run[j], &run[j + 1], &meet) == 1) {
          *out = {0, meet, j};
          return true;
        }
      }
  }
  bool found = false;
  for (int32_t i = 0; i < n; ++i) {
    BinPoint at{};
    int32_t d = 0;
    const int32_t where = FcPointToPolylineHeading(&line[i], run, m, limit, 1, 0, kNoHeadingTest, 0, &at, &d);
    if (where < 0) continue;
    *out = {d, at, std::min(where / 2, m - 2)};
    limit = d;
    found = true;
  }
  if (!severalPoints) return found;
  for (int32_t j = 0; j < m; ++j) {
    int32_t d = 0;
    if (!nearerThan(run[j], line, n, limit, nullptr, &d)) continue;
    *out = {d, run[j], std::min(j, m - 2)};
    limit = d;
    found = true;
  }
  return found;
}

// Where place lies on the segment from a to b, in 1024ths.
uint16_t shareOf(const BinPoint& a, const BinPoint& b, const BinPoint& place) {
  if (place.x == a.x && place.y == a.y) return 0;
  if (place.x == b.x && place.y == b.y) return kShareAtEnd;
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const bool alongY = std::llabs(dy) > std::llabs(dx);
  const int64_t length = alongY ? dy : dx;
  if (length == 0) return 0;
  const int64_t d = alongY ? int64_t{place.y} - a.y : int64_t{place.x} - a.x;
  const int64_t share = std::llabs(d) < kShareShiftLimit ? (d << 10) / length : (d / length) << 10;
  return static_cast<uint16_t>(std::clamp<int64_t>(share, 0, kShareAtEnd));
}

// The hit of segment i of the feature at place.
BinFeatureHit segmentHit(const FeatureData& f, int32_t i, const Place& place) {
  BinFeatureHit hit{};
  hit.record = f.whole;
  hit.record.firstPoint = f.positions[i];
  hit.record.lastPoint = f.positions[i + 1];
  hit.record.flags = ROUTE_FLAG_SEGMENT | shareOf(f.points[i], f.points[i + 1], place.at);
  hit.distance = place.distance;
  hit.place = place.at;
  hit.openAgainst = f.openAgainst;
  hit.openAlong = f.openAlong;
  hit.headingAgainst = hit.headingAlong = 1;
  return hit;
}

void setHeadingBytes(const CorridorSearch& s, const FeatureData& f, int32_t i, BinFeatureHit* hit) {
  if (!s.headingMode()) return;
  const HeadingVerdict v = headingFilter(*s.cx, FcHeading(&f.points[i], &f.points[i + 1]));
  hit->headingAgainst = v.against;
  hit->headingAlong = v.along;
}

int32_t placeOnePoint(CorridorSearch* s, const FeatureData& f) {
  Place place;
  if (!nearLine(*s, f.points[0], s->cx->maxWidth, &place.at, &place.distance)) return 0;
  BinFeatureHit hit{};
  hit.record = f.whole;
  hit.distance = place.distance;
  hit.place = f.points[0];
  hit.openAgainst = f.openAgainst;
  hit.openAlong = f.openAlong;
  hit.headingAgainst = hit.headingAlong = 1;
  return s->hits->insert(hit);
}

}  // namespace

bool nearLine(const CorridorSearch& s, const BinPoint& point, int32_t limit, BinPoint* nearest, int32_t* distance) {
  const LineWindow w = lineWindow(s.cx->line, s.cx->pointCount, BinRect{point.x, point.y, point.x, point.y}, limit);
  return w.first <= w.last && nearerThan(point, s.cx->line + w.first, w.last - w.first + 1, limit, nearest, distance);
}

bool widenedBox(const BinRect& lineBox, int32_t width, BinRect* out) {
  const int64_t y0 = int64_t{lineBox.y0} - width, y1 = int64_t{lineBox.y1} + width;
  if (y0 <= -FC_QUARTER_TURN || y1 >= FC_QUARTER_TURN) return false;
  const int64_t far = std::max(std::llabs(y0), std::llabs(y1));
  const uint32_t c = static_cast<uint32_t>(FcSin(static_cast<BinAngle>(far + FC_QUARTER_TURN)));
  if (c == 0) return false;
  FcUx q{};
  const uint64_t scaled = (uint64_t{static_cast<uint32_t>(width)} << 32) + c / 2;
  FcQRDivUxUl(&q, nullptr, static_cast<uint32_t>(scaled), static_cast<uint32_t>(scaled >> 32), c);
  const int64_t dx = q.hi != 0 ? FC_FULL_TURN : int64_t{q.lo >> 4};
  *out = {static_cast<int32_t>(std::max<int64_t>(lineBox.x0 - dx, INT32_MIN)), static_cast<int32_t>(y0),
          static_cast<int32_t>(std::min<int64_t>(lineBox.x1 + dx, INT32_MAX)), static_cast<int32_t>(y1)};
  return true;
}

int32_t placeFeature(CorridorSearch* s, const FeatureData& f) {
  const int32_t n = static_cast<int32_t>(f.points.size());
  if (s->directionMode() && n < 2) return PATHWERK_ERR_ATTRIBUTES;
  if (n == 1) return placeOnePoint(s, f);
  const bool judged = !f.stretchMatch.empty();
  Place best;
  bool found = false;
  int32_t limit = s->cx->maxWidth;
  int32_t runStart = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool ends = i == n - 1;
    if (!ends) {
      const bool headingFails = s->headingMode() && [&] {
        const HeadingVerdict v = headingFilter(*s->cx, FcHeading(&f.points[i], &f.points[i + 1]));
        return !v.along && !v.against;
      }();
      const bool stretchFails = judged && f.stretchMatch[i] == 0;
      if (judged && f.stretchMatch[i] == 2) {
        Place own;
        if (nearestPlace(*s, &f.points[i], 2, s->cx->maxWidth, &own)) {
          BinFeatureHit hit = segmentHit(f, i, own);
          setHeadingBytes(*s, f, i, &hit);
          if (int32_t r = s->hits->insert(hit); r < 0) return r;
        }
      }
      if (!headingFails && !stretchFails) continue;
    }
    // The run is runStart..i (segments runStart..i-1); segment i, when it
    // failed, belongs to no run.
    Place place;
    if (i > runStart && nearestPlace(*s, &f.points[runStart], i - runStart + 1, limit, &place)) {
      place.segment += runStart;
      best = place;
      limit = place.distance;
      found = true;
    }
    runStart = i + 1;
  }
  if (!found) return 0;
  BinFeatureHit hit = segmentHit(f, best.segment, best);
  setHeadingBytes(*s, f, best.segment, &hit);
  hit.flags = PATHWERK_HIT_BEST;
  if (BinFeatureHit* same = s->hits->find(s->hits->identityOf(hit))) {
    same->flags |= PATHWERK_HIT_BEST;
    return 0;
  }
  return s->hits->insert(hit);
}

}  // namespace pathwerk
