// The nearest-feature search: a query over the square around the point finds
// the nearest piece of a road (phase 1); when the nearest place is a node,
// every segment that leaves that node is collected from the records around
// it (phase 2).
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "feature_walk.h"
#include "guard.h"
#include "handle.h"
#include "index_pages.h"
#include "map_source.h"
#include "query.h"
#include "travel_rules.h"

namespace geodex {

namespace {

constexpr int32_t kLowestPriority = 1;
constexpr int32_t kHighestPriority = 8;
constexpr int32_t kTopResolutionLevel = 7;  // level 8 holds no records
// Distances to pieces are planar map units, like the square the query
// covers: scaled by latitude, roads east or west of the point within the
// radius would lie outside the square.
constexpr int32_t kPlanarDistance = 0;
constexpr uint16_t kAtFirst = ROUTE_FLAG_SEGMENT;
constexpr uint16_t kAtLast = ROUTE_FLAG_SEGMENT | ROUTE_FLAG_WHOLE;
// Starting sizes of the phase-2 buffers (key ranges, features, places);
// each is enlarged once to what a call asks for.
constexpr size_t kStartRanges = 128 / sizeof(KeyRange);
constexpr size_t kStartFeatures = 64 / sizeof(int32_t);
constexpr size_t kStartPlaces = 1024 / sizeof(int32_t);

struct Search {
  Geodexer* handle;
  BinPoint at;
  int32_t radius;
  BinAngle heading;
  int32_t tolerance;
  bool withHeading;
  std::vector<RouteRecord> found;
};

// The nearest place of phase 1: the piece that holds it, the place (2i at
// vertex i, 2i + 1 inside segment i..i+1) and its code's side.
struct Hit {
  RouteRecord piece{};
  int32_t place = -1;
  BinPoint nearest{};
  int32_t side = 0;
};

// Puts back the caller's filters on every path out of the search.
class FilterGuard {
 public:
  explicit FilterGuard(Geodexer* handle) : handle_(handle), saved_(saveFilters(handle)) {}
  ~FilterGuard() { restoreFilters(handle_, saved_); }
  FilterGuard(const FilterGuard&) = delete;
  FilterGuard& operator=(const FilterGuard&) = delete;

 private:
  Geodexer* handle_;
  FilterBlock saved_;
};

int32_t clampToInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool withinRadius(const Search& s, const BinPoint& p) {
  const int32_t d = FcDistance(&p, &s.at);
  return d >= 0 && d <= s.radius;
}

int32_t sideOf(const char* code) {
  if (std::strlen(code) < 4) return 0;
  return code[3] == '+' ? 1 : code[3] == '-' ? -1 : 0;
}

// The query of the square around the point over the roads of the 'R' text.
int32_t setUpQuery(Search& s, int32_t lo, int32_t hi) {
  Geodexer* h = s.handle;
  const int32_t x0 = clampToInt(int64_t{s.at.x} - s.radius), x1 = clampToInt(int64_t{s.at.x} + s.radius);
  const int32_t y0 = clampToInt(int64_t{s.at.y} - s.radius), y1 = clampToInt(int64_t{s.at.y} + s.radius);
  const BinPoint square[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const int32_t sources = setPolygonLimit(h, square, 4);
  if (sources < 0) return sources;
  setPriorityLimit(h, lo, hi);
  clearResolution(h);
  char roads[kClassTextChars + 1];
  std::memcpy(roads, queryOf(h)->classes[kClassR].text, sizeof roads);
  setClassText(h, 2, "");
  setClassText(h, 0, "");
  setClassText(h, kClassB, "");
  setClassText(h, 1, roads);
  resetQuery(h);
  return 0;
}

// Phase 1: the nearest place over every piece of the query; the first of
// equally near pieces wins.
int32_t findNearestPiece(Search& s, Hit* hit) {
  int64_t best = int64_t{s.radius} + 1;
  for (;;) {
    Piece piece;
    const int32_t r = nextPiece(s.handle, &piece);
    if (r == 0) return 0;
    if (r == -1) continue;  // the end of a source's areas
    if (r < 0) return r;
    BinPoint nearest;
    int32_t distance = 0;
    const int32_t side = sideOf(piece.text.code);
    const int32_t place =
        FcPointToPolylineHeading(&s.at, piece.points, piece.count, clampToInt(best + 1), kPlanarDistance, s.heading,
                                 s.withHeading ? s.tolerance : -1, side, &nearest, &distance);
    if (place < 0 || distance >= best) continue;
    best = distance;
    *hit = Hit{piece.record, place, nearest, side};
  }
}

// A segment a..b (a < b as digitised) of the hit as a record in the
// direction of travel, or false when the heading or the code's side rules it
// out.
bool orientSegment(const Search& s, HeldRecord* record, int32_t a, int32_t b, int32_t side, RouteRecord* out) {
  *out = RouteRecord{record->ref, record->feature, static_cast<uint16_t>(a), static_cast<uint16_t>(b), 0};
  if (!s.withHeading) return true;
  const int32_t direction = segmentDirection(pointAt(record, a), pointAt(record, b), s.heading, s.tolerance);
  if (direction == 0 || (side > 0 && direction < 0) || (side < 0 && direction > 0)) return false;
  if (direction < 0) std::swap(out->firstPoint, out->lastPoint);
  return true;
}

// The position flags of a record whose position is the end at entry `end`.
uint16_t atEnd(const RouteRecord& rec, int32_t end) { return rec.firstPoint == end ? kAtFirst : kAtLast; }

// The fraction from the record's first point of a nearest place inside the
// segment, as a share of the segment's length.
uint16_t insideFlags(const RouteRecord& rec, HeldRecord* record, const BinPoint& nearest) {
  const BinPoint first = pointAt(record, rec.firstPoint), last = pointAt(record, rec.lastPoint);
  const int32_t length = FcDistance(&first, &last);
  const int32_t toLast = FcDistance(&nearest, &last);
  if (length <= 0 || toLast >= length) return kAtFirst;
  if (toLast <= 0) return kAtLast;
  FcUx q;
  // toLast / length as a 32-bit binary fraction, rounded.
  FcQRDivUxUl(&q, nullptr, static_cast<uint32_t>(length) / 2, static_cast<uint32_t>(toLast),
              static_cast<uint32_t>(length));
  return static_cast<uint16_t>(ROUTE_FLAG_SEGMENT | (ROUTE_FLAG_WHOLE - (q.lo >> 22)));
}

// Turns the phase-1 hit into its records; sets *node when the position is a
// segment end (phase 2 follows). False when the piece's record is gone.
bool recordsOfHit(Search& s, const Hit& hit, bool* atNode, BinPoint* node) {
  RecordHold hold(s.handle, hit.piece.ref);
  HeldRecord* record = hold.get();
  if (!hold.held() || !selectFeature(record, hit.piece.feature)) return false;
  // The piece's points are the feature's point entries from its first one.
  int32_t entry = hit.piece.firstPoint;
  for (int32_t i = 0; i < hit.place / 2 && entry >= 0; ++i)
    entry = nextPointPosition(record, hit.piece.feature, entry, 1);
  if (entry < 0 || !isPointAt(record, entry)) return false;
  const uint16_t headingBit = s.withHeading ? ROUTE_FLAG_ONE_WAY : 0;
  RouteRecord rec;
  if (hit.place % 2 == 0) {
    *atNode = true;
    *node = pointAt(record, entry);
    const int32_t before = nextPointPosition(record, hit.piece.feature, entry, -1);
    const int32_t after = nextPointPosition(record, hit.piece.feature, entry, 1);
    if (before >= 0 && orientSegment(s, record, before, entry, hit.side, &rec)) {
      rec.flags = atEnd(rec, entry) | headingBit;
      s.found.push_back(rec);
    }
    if (after >= 0 && orientSegment(s, record, entry, after, hit.side, &rec)) {
      rec.flags = atEnd(rec, entry) | headingBit;
      s.found.push_back(rec);
    }
    return true;
  }
  const int32_t next = nextPointPosition(record, hit.piece.feature, entry, 1);
  if (next < 0) return false;
  const BinPoint a = pointAt(record, entry), b = pointAt(record, next);
  *atNode = withinRadius(s, a) || withinRadius(s, b);
  if (*atNode) {
    const int32_t da = FcDistance(&a, &s.at), db = FcDistance(&b, &s.at);
    const int32_t end = db < da ? next : entry;
    *node = end == entry ? a : b;
    if (orientSegment(s, record, entry, next, hit.side, &rec)) {
      rec.flags = atEnd(rec, end) | headingBit;
      s.found.push_back(rec);
    }
    return true;
  }
  if (orientSegment(s, record, entry, next, hit.side, &rec)) {
    rec.flags = insideFlags(rec, record, hit.nearest) | headingBit;
    s.found.push_back(rec);
  }
  return true;
}

// Phase-2 records of one place p of the node in a feature: the segments
// from the previous point into the node and from the node to the next.
void addSegmentsAtNode(Search& s, HeldRecord* record, uint32_t feature, int32_t p) {
  const int32_t before = nextPointPosition(record, feature, p, -1);
  const int32_t after = nextPointPosition(record, feature, p, 1);
  const RouteRecord base{record->ref, static_cast<uint16_t>(feature), 0, 0, 0};
  const auto add = [&](int32_t first, int32_t last, uint16_t flags) {
    RouteRecord r = base;
    r.firstPoint = static_cast<uint16_t>(first);
    r.lastPoint = static_cast<uint16_t>(last);
    r.flags = flags;
    s.found.push_back(r);
  };
  if (!s.withHeading) {
    if (before >= 0) add(before, p, kAtLast);
    if (after >= 0) add(p, after, kAtFirst);
    return;
  }
  int32_t rule = 0;
  if (!travelDirections(s.handle, record, feature, &rule)) rule = 0;
  const BinPoint node = pointAt(record, p);
  const uint16_t headingBit = ROUTE_FLAG_ONE_WAY;
  // direction 1: travel from the lower entry to the higher one.
  const auto allowed = [&](int32_t direction) { return rule == 0 || rule == direction; };
  if (before >= 0) {
    const int32_t d = segmentDirection(pointAt(record, before), node, s.heading, s.tolerance);
    if (d > 0 && allowed(1)) add(before, p, kAtLast | headingBit);
    if (d < 0 && allowed(-1)) add(p, before, kAtFirst | headingBit);
  }
  if (after >= 0) {
    const int32_t d = segmentDirection(node, pointAt(record, after), s.heading, s.tolerance);
    if (d > 0 && allowed(1)) add(p, after, kAtFirst | headingBit);
    if (d < 0 && allowed(-1)) add(after, p, kAtLast | headingBit);
  }
}

// Fills buffer through call (which returns the count it needs), enlarging
// it once: the count, or -128 when it still does not fit.
template <typename T, typename Call>
int32_t fillOnce(std::vector<T>& buffer, Call call) {
  int32_t n = call(buffer.data(), static_cast<int32_t>(buffer.size()));
  if (n < 0 || static_cast<size_t>(n) <= buffer.size()) return n;
  buffer.resize(static_cast<size_t>(n));
  n = call(buffer.data(), static_cast<int32_t>(buffer.size()));
  return n >= 0 && static_cast<size_t>(n) <= buffer.size() ? n : GEODEX_ERR_INCONSISTENT;
}

struct NodeBuffers {
  std::vector<KeyRange> ranges = std::vector<KeyRange>(kStartRanges);
  std::vector<int32_t> features = std::vector<int32_t>(kStartFeatures);
  std::vector<int32_t> places = std::vector<int32_t>(kStartPlaces);
};

int32_t collectInPart(Search& s, HeldRecord* record, const BinPoint& node, NodeBuffers& b) {
  const int32_t index = fTgxRecFindPoint(record, &node);
  if (index < 0) return 0;
  const QueryState& q = *queryOf(s.handle);
  const uint32_t point = static_cast<uint32_t>(index);
  const int32_t features = fillOnce(b.features, [&](int32_t* out, int32_t max) {
    return fTgxRecFeaturesContainingPointWithFiltering(record, point, q.priorityMask, q.classes[1].mask, out, max);
  });
  if (features < 0) return features;
  const std::vector<int32_t> listed(b.features.begin(), b.features.begin() + features);
  for (int32_t i = 0; i < features; ++i) {
    if (i > 0 && listed[i] == listed[i - 1]) continue;  // listed once per place
    const uint32_t feature = static_cast<uint32_t>(listed[i]);
    const int32_t places = fillOnce(b.places, [&](int32_t* out, int32_t max) {
      return fTgxRecFindPointInFeature(record, feature, point, out, max);
    });
    if (places < 0) return places;
    for (int32_t k = 0; k < places; ++k) addSegmentsAtNode(s, record, feature, b.places[k]);
  }
  return 0;
}

// Phase 2: every segment that leaves the node, from the records of the keys
// around it at the query's levels.
int32_t collectAtNode(Search& s, const BinPoint& node) {
  Geodexer* h = s.handle;
  const QueryState& q = *queryOf(h);
  NodeBuffers buffers;
  for (int32_t index = 0; index < h->sourceCount; ++index) {
    if (!sourceTakesPart(h, index)) continue;
    TgxSource* source = h->sources[index];
    const std::vector<BinPoint>& ring = q.sources[static_cast<size_t>(index)].ring;
    uint32_t levelMask = 0;
    for (int32_t level = std::max(q.lo, 1); level <= std::min(q.hi, kTopResolutionLevel); ++level)
      levelMask |= source->header.levelMasks[level];
    if (levelMask == 0 || ring.empty()) continue;
    int32_t runs = 0;
    const int32_t ranges = fillOnce(buffers.ranges, [&](KeyRange* out, int32_t max) {
      return QuadixF7(ring.data(), static_cast<int32_t>(ring.size()), levelMask, out, max, &runs);
    });
    if (ranges < 0) return GEODEX_ERR_INCONSISTENT;
    for (int32_t r = 0; r < ranges; ++r) {
      const KeyRange range = buffers.ranges[static_cast<size_t>(r)];
      for (uint32_t key = TgxSrcF6(source, range.lo, 1); key != kNoKey && key <= range.hi;
           key = key == range.hi ? kNoKey : TgxSrcF6(source, key + 1, 1)) {
        for (uint16_t part = 0;; ++part) {
          RecordHold hold(h, RecordRef{key, static_cast<uint16_t>(index), part});
          if (!hold.held()) break;
          const int32_t result = collectInPart(s, hold.get(), node, buffers);
          if (result < 0) return result;
          if (!hold.morePartsFollow()) break;
        }
      }
    }
  }
  return 0;
}

int32_t searchNearest(Search& s, int32_t lo, int32_t hi) {
  FilterGuard guard(s.handle);
  const int32_t setUp = setUpQuery(s, lo, hi);
  if (setUp < 0) return setUp;
  Hit hit;
  const int32_t walked = findNearestPiece(s, &hit);
  if (walked < 0) return walked;
  if (hit.place < 0) return 0;
  bool atNode = false;
  BinPoint node{};
  if (!recordsOfHit(s, hit, &atNode, &node)) return 0;
  if (!atNode) return 0;
  s.found.clear();
  return collectAtNode(s, node);
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxBinFeaturePriNearest(Geodexer* handle, int32_t x, int32_t y, int32_t radius, int32_t heading,
                                int32_t tolerance, int32_t lo, int32_t hi, RouteRecord* out, int32_t capacity,
                                int32_t* overflow) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (!out || capacity < 1 || radius < 1 || lo < kLowestPriority || lo > kHighestPriority || hi < kLowestPriority ||
        hi > kHighestPriority)
      return fail(handle, GEODEX_ERR_ARGUMENT);
    if (!queryOf(handle)) return fail(handle, GEODEX_ERR_MEMORY);
    Search s{handle, BinPoint{x, y}, radius, heading, tolerance, tolerance >= 0, {}};
    const int32_t r = searchNearest(s, lo, hi);
    if (r < 0) return fail(handle, r);
    const int32_t n = static_cast<int32_t>(std::min(s.found.size(), static_cast<size_t>(capacity)));
    std::copy(s.found.begin(), s.found.begin() + n, out);
    if (overflow) *overflow = static_cast<int32_t>(s.found.size()) - n;
    return n;
  });
}

int32_t TgxBinFeatureNearest(Geodexer* handle, int32_t x, int32_t y, int32_t radius, int32_t heading, int32_t tolerance,
                             RouteRecord* out, int32_t capacity, int32_t* overflow) {
  return TgxBinFeaturePriNearest(handle, x, y, radius, heading, tolerance, kLowestPriority, kHighestPriority, out,
                                 capacity, overflow);
}

}  // extern "C"
