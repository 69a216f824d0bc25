// Origins and targets as the first labels of a search, and routes that stay
// on the feature of an origin and a target.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "held_record_guard.h"
#include "internal_error.h"
#include "route_attributes.h"
#include "search.h"

namespace pathwerk {

namespace {

constexpr uint32_t kMaxSeedPosition = 8191;
constexpr int32_t kSeedTime = 1000;
constexpr int32_t kSeedIterations = 2;
constexpr uint32_t kShareBit = 0x8000;

uint32_t highWord(uint64_t product) { return static_cast<uint32_t>(product >> 32); }

// The part of a length that a share in 1024ths counts.
int32_t shareOf(int32_t length, uint32_t share) {
  return static_cast<int32_t>(highWord(static_cast<uint64_t>(length) * (static_cast<uint64_t>(share) << 22)));
}

int32_t pointAt(HeldRecord* record, uint32_t feature, uint32_t position, BinPoint* out) {
  const int32_t entry = fTgxRecFeaturePoint(record, feature, position);
  if (entry < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(entry))) return internalError();
  return fTgxRecPoint(record, entry, out) == 1 ? 1 : internalError();
}

// How an endpoint's run of points is seeded. The run may span several
// segments and pass nodes; the seed stands for one segment of it, so that it
// has the identity of the network's link through that segment: an origin
// its last segment (the route leaves the run at its last point), a target
// its first (the route enters the run at its first point).
struct SeedSegment {
  uint32_t from = 0, to = 0;  // the seed segment's points, in travel order
  BinPoint end{};             // the position of its last point
  int32_t segment = 0;        // its length
  int32_t run = 0;            // the length of the whole run
};

uint64_t segmentLength(const BinPoint& from, const BinPoint& to) {
  const uint32_t dx = static_cast<uint32_t>(std::llabs(int64_t{to.x} - from.x));
  const uint32_t dy = static_cast<uint32_t>(std::llabs(int64_t{to.y} - from.y));
  uint32_t a, b, c, d;
  FcDistCoeff(to.y, &a, &b, &c, &d);
  return dx >= dy ? uint64_t{highWord(uint64_t{dx} * a)} + highWord(uint64_t{dy} * b)
                  : uint64_t{highWord(uint64_t{dx} * c)} + highWord(uint64_t{dy} * d);
}

// Walks the endpoint's run back from its last point to its first, each
// segment measured at its own last point (where travel along it arrives), as
// node expansion measures links: 1 with *out, or a negative code. A run that
// does not lead back to its first point is -128.
int32_t measureRun(HeldRecord* record, const RouteRecord& endpoint, bool origin, SeedSegment* out) {
  const uint32_t feature = endpoint.feature & ROUTE_FEATURE_MASK;
  const bool along = endpoint.firstPoint < endpoint.lastPoint;
  const int32_t first = endpoint.firstPoint;
  if (endpoint.firstPoint == endpoint.lastPoint) return internalError();
  BinPoint at;
  const int32_t placed = pointAt(record, feature, endpoint.lastPoint, &at);
  if (placed != 1) return placed;
  uint64_t run = 0, segment = 0;
  for (int32_t position = endpoint.lastPoint; position != first;) {
    int32_t found = -1;
    const int32_t back = fTgxRecFeatureNextPointSegDesc(record, feature, position, along ? -1 : 1, &found, nullptr);
    BinPoint before;
    if (back < 0 || (along ? found < first : found > first) || fTgxRecPoint(record, back, &before) != 1)
      return internalError();
    const uint64_t length = segmentLength(before, at);
    run += length;
    if ((origin && position == endpoint.lastPoint) || (!origin && found == first)) {
      out->from = static_cast<uint32_t>(found);
      out->to = static_cast<uint32_t>(position);
      out->end = at;
      segment = length;
    }
    at = before;
    position = found;
  }
  if (run > 0x7fffffff) return PATHWERK_ERR_OVERFLOW;
  out->run = static_cast<int32_t>(run);
  out->segment = static_cast<int32_t>(segment);  // a part of the run
  return 1;
}

// The seed's condition list: the manoeuvre items of the stretch from its
// segment's first point, as node expansion would give them, so that the
// other side can meet it there. 0 or a negative code.
int32_t seedConditions(RouteContext* ctx, HeldRecord* record, const RouteRecord& endpoint, uint32_t from,
                       SearchMemory* memory, ConditionEntry** list) {
  const uint32_t feature = endpoint.feature & ROUTE_FEATURE_MASK;
  const bool along = endpoint.firstPoint < endpoint.lastPoint;
  auto scratch = std::make_unique<AttributeScratch>();
  const int32_t read = readStretchRestrictions(ctx, record, feature, from, along ? 1 : -1, scratch.get());
  if (read < 0) return read;
  const SegmentRestrictions& r = scratch->restrictions;
  const RestrictionEntry* items = along ? r.along : r.against;
  const int32_t count = std::clamp(along ? r.alongCount : r.againstCount, 0, PATHWERK_MAX_RESTRICTIONS);
  for (int32_t i = 0; i < count; ++i)
    if (ConditionListInsert(searchAllocHook, memory, items[i].identifier, items[i].kind, list) < 0)
      return PATHWERK_ERR_MEMORY;
  return 0;
}

// The seed's factors and packed word from the attributes of its direction.
void seedAttributes(const TravelHalf& half, bool origin, bool timeMode, Successor* entry) {
  entry->packed = (static_cast<uint32_t>(half.level & 15) << kPackedLevelShift);
  if (!origin || (half.flags & PATHWERK_TRAVEL_RESTRICTED)) entry->packed |= kPackedRestricted;
  entry->costA = half.costA;
  if (timeMode) {
    entry->costB = half.costB;
    if (half.flags & PATHWERK_TRAVEL_TIMED) entry->packed |= kPackedTimed;
    if (half.flags & PATHWERK_TRAVEL_TIMED2) entry->packed |= kPackedTimed2;
    entry->packed |= kPackedTimedB2;
  }
}

// The seed's length, cost and time cost. An origin counts its share of the
// run (time: as evaluated); a target takes off what its seed segment holds
// beyond its share of the run, since the backward side adds the whole link
// through that segment and so arrives at the cost up to the target. When
// the share reaches past the seed segment (a run of several segments) the
// seed adds the rest. 0 or -15.
int32_t seedCosts(RouteContext* ctx, const TravelHalf& half, bool origin, int32_t segment, int32_t shareLength,
                  int32_t evaluatedTime, Successor* entry, int32_t* cost, int32_t* timeCost) {
  const int32_t shift = ctx->costShift;
  int32_t seedTime = 0;
  if (origin) {
    entry->length = shareLength;
    *cost = linkCost(shift, shareLength, half.costA);
    if (!costFits(*cost)) return PATHWERK_ERR_OVERFLOW;
    seedTime = evaluatedTime;
  } else {
    const int32_t beyond = segment - shareLength;
    const int32_t sign = beyond < 0 ? 1 : -1;
    const int32_t magnitude = beyond < 0 ? -beyond : beyond;
    entry->length = -beyond;
    const int32_t costBeyond = linkCost(shift, magnitude, half.costA);
    const int32_t timeBeyond = inTimeMode(ctx) ? linkCost(shift, magnitude, half.costB) : 0;
    if (!costFits(costBeyond) || !costFits(timeBeyond)) return PATHWERK_ERR_OVERFLOW;
    *cost = sign * costBeyond;
    seedTime = sign * timeBeyond;
  }
  if (timeCost) *timeCost = seedTime;
  return 0;
}

}  // namespace

int32_t SeedEndpoint(RouteContext* ctx, const RouteRecord& record, bool origin, bool* usable, Successor* entry,
                     int32_t* cost, int32_t* timeCost, SearchMemory* memory) {
  if (!usable || !entry || !cost) return internalError();
  *usable = false;
  const uint32_t feature = record.feature & ROUTE_FEATURE_MASK;
  const bool along = record.firstPoint < record.lastPoint;
  if (record.lastPoint > kMaxSeedPosition) return internalError();
  HeldRecordGuard held(ctx->reader, record.ref);
  if (!held) return internalError();
  SeedSegment seed;
  const int32_t measured = measureRun(held.get(), record, origin, &seed);
  if (measured < 0) return measured;
  *entry = Successor{};
  entry->ref = record.ref;
  entry->linkWord = feature | (seed.to << kLinkPositionShift) | (along ? kLinkAlong : 0) | kLinkSeed;
  entry->flagWord = kFlagExempt;
  entry->departure = record.firstPoint;
  entry->end = seed.end;
  // An origin counts from its position to the run's end, a target from the
  // run's start to its position.
  const uint32_t share = record.flags & ROUTE_SHARE_MASK;
  int32_t shareLength = seed.run;
  if (share < ROUTE_SHARE_WHOLE) {
    if (origin != ((record.flags & kShareBit) != 0)) return internalError();
    shareLength = shareOf(seed.run, share);
  }

  TravelHalf half;
  int32_t time = kSeedTime;
  const int32_t evaluated =
      EvaluateLink(ctx, held.get(), feature, along, shareLength, time, kSeedIterations, &half, &time);
  if (evaluated != 0) return evaluated;
  if (half.level < 0) return 0;
  *usable = true;
  if (memory) {
    const int32_t listed = seedConditions(ctx, held.get(), record, seed.from, memory, &entry->conditions);
    if (listed < 0) return listed;
  }
  seedAttributes(half, origin, inTimeMode(ctx), entry);
  return seedCosts(ctx, half, origin, seed.segment, shareLength, time, entry, cost, timeCost);
}

int32_t PolylineCost(HeldRecord* record, uint32_t feature, int32_t from, int32_t to) {
  if (from == to) return 0;
  const int32_t step = to > from ? 1 : -1;
  BinPoint first, previous;
  if (pointAt(record, feature, static_cast<uint32_t>(from), &first) != 1) return internalError();
  previous = first;
  uint64_t majorX = 0, minorY = 0, minorX = 0, majorY = 0;
  for (int32_t position = from; position != to;) {
    int32_t found = -1;
    const int32_t point = fTgxRecFeatureNextPointSegDesc(record, feature, position, step, &found, nullptr);
    BinPoint next;
    if (point < 0 || (found - to) * step > 0 || fTgxRecPoint(record, point, &next) != 1) return internalError();
    const uint64_t dx = static_cast<uint64_t>(std::llabs(int64_t{next.x} - previous.x));
    const uint64_t dy = static_cast<uint64_t>(std::llabs(int64_t{next.y} - previous.y));
    if (dx >= dy) {
      majorX += dx;
      minorY += dy;
    } else {
      minorX += dx;
      majorY += dy;
    }
    previous = next;
    position = found;
  }
  uint32_t a, b, c, d;
  FcDistCoeff(static_cast<int32_t>((int64_t{first.y} + previous.y) / 2), &a, &b, &c, &d);
  const uint64_t length = ((majorX * a) >> 32) + ((minorY * b) >> 32) + ((minorX * c) >> 32) + ((majorY * d) >> 32);
  return length > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(length);
}

int32_t directRoutes(SearchState& s, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                     int32_t targetCount) {
  RouteContext* ctx = s.ctx;
  for (int32_t t = 0; t < targetCount; ++t) {
    const RouteRecord& target = targets[t];
    if (target.flags & kShareBit) return PATHWERK_ERR_DIRECTION;
    const bool along = target.firstPoint < target.lastPoint;
    const int32_t step = along ? 1 : -1;
    int32_t kept = -1, keptDistance = 0;
    for (int32_t o = 0; o < originCount; ++o) {
      const RouteRecord& origin = origins[o];
      if (!RouteRecordSameFeature(&origin, &target)) continue;
      ctx->flags |= kFlagOriginOnTargetLink;
      if ((origin.firstPoint < origin.lastPoint) != along) continue;
      const int32_t distance = (target.lastPoint - origin.lastPoint) * step;
      if (distance < 0) continue;
      // Runs of several segments may overlap without sharing their start
      // (seeding has refused any other record whose start differs at the
      // same end): the route then leaves the origin's run past the target's
      // start and has to come back to it over the network.
      const bool overlapping = (target.firstPoint - origin.lastPoint) * step < 0;
      if (distance > 0 && overlapping) continue;
      if (distance == 0 && origin.firstPoint != target.firstPoint) continue;
      if (origin.flags != ROUTE_SHARE_WHOLE && !(origin.flags & kShareBit)) return PATHWERK_ERR_DIRECTION;
      if (distance == 0) {
        if ((origin.flags & ROUTE_SHARE_MASK) + (target.flags & ROUTE_SHARE_MASK) < ROUTE_SHARE_WHOLE) continue;
      }
      if (kept < 0 || distance < keptDistance ||
          (distance == keptDistance && (origin.flags & ROUTE_SHARE_MASK) < (origins[kept].flags & ROUTE_SHARE_MASK))) {
        kept = o;
        keptDistance = distance;
      }
    }
    if (kept < 0) continue;

    const RouteRecord& origin = origins[kept];
    const uint32_t feature = target.feature & ROUTE_FEATURE_MASK;
    HeldRecordGuard held(ctx->reader, target.ref);
    if (!held) return internalError();
    const uint32_t originShare = origin.flags & ROUTE_SHARE_MASK;
    const uint32_t targetShare = target.flags & ROUTE_SHARE_MASK;
    auto part = [](int64_t length, uint32_t share) {
      return share < ROUTE_SHARE_WHOLE ? length * share / 1024 : length;
    };
    int64_t length;
    if (keptDistance > 0) {
      const int32_t originSpan = PolylineCost(held.get(), feature, origin.firstPoint, origin.lastPoint);
      const int32_t between = PolylineCost(held.get(), feature, origin.lastPoint, target.firstPoint);
      const int32_t targetSpan = PolylineCost(held.get(), feature, target.firstPoint, target.lastPoint);
      if (originSpan < 0 || between < 0 || targetSpan < 0) return internalError();
      length = part(originSpan, originShare) + between + part(targetSpan, targetShare);
    } else {
      const int32_t span = PolylineCost(held.get(), feature, target.firstPoint, target.lastPoint);
      if (span < 0) return internalError();
      length = part(span, originShare + targetShare - ROUTE_SHARE_WHOLE);
    }
    if (length > 0x7fffffff) return PATHWERK_ERR_OVERFLOW;
    TravelHalf half;
    int32_t time = 0;
    const int32_t evaluated =
        EvaluateLink(ctx, held.get(), feature, along, static_cast<int32_t>(length), 0, kSeedIterations, &half, &time);
    if (evaluated != 0) return evaluated;
    if (half.level < 0) continue;
    const int32_t cost = linkCost(ctx->costShift, static_cast<int32_t>(length), half.costA);
    if (!costFits(cost)) return PATHWERK_ERR_OVERFLOW;
    if (cost < s.best) {
      s.best = cost;
      s.direct = true;
      s.directOrigin = kept;
      s.directTarget = t;
      s.meeting[0] = s.meeting[1] = nullptr;
    }
  }
  return 0;
}

}  // namespace pathwerk
