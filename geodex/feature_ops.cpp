// Comparing, reversing and joining route records, and telling what kind of
// run a record names.
#include <algorithm>
#include <utility>

#include "feature_walk.h"
#include "handle.h"

namespace geodex {

namespace {

// Has to equal twice the segment bit plus 1024: taking away one segment bit and p then leaves one
// segment bit and 1024 - p, so p = 300 turns into 724.
constexpr uint16_t kReversedSegmentBase = 0x8400;

bool sameFeature(const RouteRecord& a, const RouteRecord& b) { return RouteRecordSameFeature(&a, &b) != 0; }

// The flags of a record run the other way. A segment position p becomes
// 1024 - p and keeps the segment and one-way bits; a fraction of the run
// changes the end it is counted from.
uint16_t reversedFlags(uint16_t flags) {
  if (!(flags & ROUTE_FLAG_SEGMENT)) return flags ^ ROUTE_FLAG_MIRROR;
  const uint16_t oneWay = flags & ROUTE_FLAG_ONE_WAY;
  return static_cast<uint16_t>((kReversedSegmentBase - (flags & ~ROUTE_FLAG_ONE_WAY)) | oneWay);
}

// A record as an interval over doubled coordinates: position p is 2p, and a
// place strictly inside a run p < q is the odd (p + q) | 1, told apart from
// other such places by its fraction.
struct Interval {
  int32_t start;
  int32_t end;
  uint32_t fraction;
  bool forward;
};

// Gives a forward interval whichever way the record runs: a backward one has its ends swapped and
// its flags reversed, and only the field forward remembers it. The run 3 to 5 becomes 6 to 10;
// with a fraction of 512 and no mirror flag it becomes 6 to 9.
Interval toInterval(const RouteRecord& rec) {
  const bool forward = rec.firstPoint <= rec.lastPoint;
  const int32_t lo = std::min(rec.firstPoint, rec.lastPoint), hi = std::max(rec.firstPoint, rec.lastPoint);
  const uint16_t flags = forward ? rec.flags : reversedFlags(rec.flags);
  uint32_t f = flags & ROUTE_FLAG_FRACTION_MASK;
  const int32_t inside = (lo + hi) | 1;
  Interval v{2 * lo, 2 * hi, f, forward};
  if (flags & ROUTE_FLAG_SEGMENT) {
    // Both ends stay even here, and fractions are compared only at odd coordinates, so a piece of
    // a segment compares as the whole segment.
    v.fraction = flags & ROUTE_FLAG_POSITION_MASK;
  } else if (flags & ROUTE_FLAG_MIRROR) {
    // A mirrored share is counted from the high end, so its inner edge lies 1024 - f from the low
    // end: f = 256 gives 768. Both kinds of share are thus measured from lo and can be compared.
    v.fraction = kFullShare - f;
    if (f != kFullShare) v.start = inside;
  } else if (f == 0) {
    v.end = 2 * lo;
  } else if (f != kFullShare) {
    v.end = inside;
  }
  if (lo == hi) v.start = v.end = 2 * lo;  // a run of no length has no inside
  return v;
}

bool isExact(int32_t coordinate) { return (coordinate & 1) == 0; }

// Places b's start against a: 1 before it, 5 at its start, 8 inside, 10 at its end, 11 past it.
// The gaps leave room for the 0 to 4 of endClass, so that each possible pair of places has its own
// sum.
int32_t startClass(const Interval& a, const Interval& b) {
  if (b.start < a.start) return 1;
  if (b.start == a.start) {
    if (isExact(b.start) || b.fraction == a.fraction) return 5;
    return b.fraction < a.fraction ? 1 : 8;
  }
  if (b.start < a.end) return 8;
  if (b.start == a.end) {
    if (isExact(b.start) || b.fraction == a.fraction) return 10;
    // The edges share one odd coordinate, so the fraction decides. If a is the first half of run 3
    // to 4 and b its last quarter, both edges are 7 and 768 > 512 puts b past a.
    return b.fraction > a.fraction ? 11 : 8;
  }
  return 11;
}

// Places b's end on the same plan: 0 before a's start, 1 at it, 2 inside, 3 at a's end, 4 past it.
int32_t endClass(const Interval& a, const Interval& b) {
  if (b.end > a.end) return 4;
  if (b.end == a.end) {
    if (isExact(b.end) || b.fraction == a.fraction) return 3;
    return a.fraction > b.fraction ? 2 : 4;
  }
  if (b.end > a.start) return 2;
  if (b.end == a.start) {
    if (isExact(b.end) || b.fraction == a.fraction) return 1;
    return b.fraction >= a.fraction ? 2 : 0;
  }
  return 0;
}

// The code of b's place seen from a backward a, by a's forward code.
constexpr int32_t kBackwardCodes[16] = {0, 15, 14, 12, 9, 5, 13, 11, 8, 4, 10, 7, 3, 6, 2, 1};
constexpr int32_t kOppositeDirections = 15;

// With a from 2 to 6 (4 to 12 doubled) and b from 4 to 8 (8 to 16), b starts inside and ends past
// a: 8 + 4 = 12. With a written 6 to 2 the table turns 12 into 3, and the opposite directions make
// it 18.
int32_t relationship(const RouteRecord& a, const RouteRecord& b) {
  const Interval ia = toInterval(a), ib = toInterval(b);
  int32_t code = startClass(ia, ib) + endClass(ia, ib);
  if (!ia.forward) code = kBackwardCodes[code];
  if (ia.forward != ib.forward) code += kOppositeDirections;
  return code;
}

// Concatenation takes runs whose ends are points: segment pieces, or runs
// counted whole.
bool endsAtPoints(const RouteRecord& r) {
  return (r.flags & ROUTE_FLAG_SEGMENT) || (r.flags & ROUTE_FLAG_FRACTION_MASK) == kFullShare;
}

enum class RecordKind : int32_t {
  kMirroredFraction = 0,
  kFraction = 1,
  kSegmentPosition = 2,
  kWholeSegment = 3,
  kSeveralSegments = 4
};

int32_t recordKind(Geodexer* handle, const RouteRecord& rec) {
  const uint32_t f = RouteRecordFraction(&rec);
  if (rec.ref.key == 0 || f > kFullShare || rec.firstPoint == rec.lastPoint) return GEODEX_ERR_UNRESOLVED;
  const int32_t step = rec.firstPoint < rec.lastPoint ? 1 : -1;
  int32_t next;
  {
    RecordHold hold(handle, rec.ref);
    HeldRecord* record = hold.get();
    if (!hold.held() || !selectFeature(record, rec.feature)) return GEODEX_ERR_UNRESOLVED;
    if (!isPointAt(record, rec.firstPoint) || !isPointAt(record, rec.lastPoint)) return GEODEX_ERR_UNRESOLVED;
    // The next point tells one segment from several: it equals lastPoint only when no point lies
    // between. A result of -1 cannot match, as lastPoint has passed isPointAt.
    next = nextPointPosition(record, rec.feature, rec.firstPoint, step);
  }
  const uint16_t top = rec.flags & ROUTE_FLAG_TOP_BITS;
  if (next == rec.lastPoint) {
    if (top == ROUTE_FLAG_SEGMENT) return static_cast<int32_t>(RecordKind::kSegmentPosition);
    if (f == kFullShare) return static_cast<int32_t>(RecordKind::kWholeSegment);
    if (top == 0) return static_cast<int32_t>(RecordKind::kFraction);
    if (top == ROUTE_FLAG_MIRROR) return static_cast<int32_t>(RecordKind::kMirroredFraction);
    return GEODEX_ERR_UNRESOLVED;
  }
  if (f == kFullShare && (top == 0 || top == ROUTE_FLAG_MIRROR))
    return static_cast<int32_t>(RecordKind::kSeveralSegments);
  return GEODEX_ERR_UNRESOLVED;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxFeatureReverse(Geodexer* handle, RouteRecord rec, RouteRecord* out) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  if (rec.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  if (!out) return fail(handle, GEODEX_ERR_ARGUMENT);
  std::swap(rec.firstPoint, rec.lastPoint);
  rec.flags = reversedFlags(rec.flags);
  *out = rec;
  return 1;
}

// Compares the records as written, not the stretch they cover: a whole run with the mirror flag
// differs from one without it.
int32_t TgxFeatureSame(Geodexer* handle, RouteRecord a, RouteRecord b) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  if (a.ref.key == 0 || b.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  return sameFeature(a, b) && a.feature == b.feature && a.firstPoint == b.firstPoint && a.lastPoint == b.lastPoint &&
         a.flags == b.flags;
}

// Joins b to the end of a, in that order: 2 to 5 and 5 to 9 give 2 to 9, while the swapped call
// gives 0. A pair that does not join returns 0 without setting an error.
int32_t TgxFeatureConcatenate(Geodexer* handle, RouteRecord a, RouteRecord b, RouteRecord* out) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  if (!out) return fail(handle, GEODEX_ERR_ARGUMENT);
  if (a.ref.key == 0 || b.ref.key == 0 || !RouteRecordFlagsValid(&a) || !RouteRecordFlagsValid(&b))
    return fail(handle, GEODEX_ERR_UNRESOLVED);
  if (!endsAtPoints(a) || !endsAtPoints(b) || a.firstPoint == a.lastPoint || b.firstPoint == b.lastPoint) return 0;
  if (!sameFeature(a, b) || a.feature != b.feature) return 0;
  const bool aForward = a.firstPoint < a.lastPoint, bForward = b.firstPoint < b.lastPoint;
  if (aForward != bForward || a.lastPoint != b.firstPoint) return 0;
  *out = RouteRecord{a.ref, a.feature, a.firstPoint, b.lastPoint, kWholeRunFlags};
  return 1;
}

int32_t TgxFeatureRelationship(Geodexer* handle, RouteRecord a, RouteRecord b) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  if (a.ref.key == 0 || b.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  if (!RouteRecordFlagsValid(&a) || !RouteRecordFlagsValid(&b)) return fail(handle, GEODEX_ERR_ARGUMENT);
  // 0 stands for records of different features; the codes of relationship start at 1.
  if (!sameFeature(a, b) || a.feature != b.feature) return 0;
  return relationship(a, b);
}

int32_t TgxFeatureType(Geodexer* handle, RouteRecord rec) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  const int32_t kind = recordKind(handle, rec);
  return kind < 0 ? fail(handle, kind) : kind;
}

}  // extern "C"
