// The record array of a found route, built from the two predecessor chains
// that meet, or from a direct route on one feature.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "held_record_guard.h"
#include "internal_error.h"
#include "search.h"

namespace pathwerk {

namespace {

RouteRecord wholeRecord(const RecordRef& ref, uint32_t feature, uint32_t first, uint32_t last) {
  return RouteRecord{ref, static_cast<uint16_t>(feature), static_cast<uint16_t>(first), static_cast<uint16_t>(last),
                     ROUTE_SHARE_WHOLE};
}

// The record of a label's link. Seeds keep the index of their origin or
// target in their entry; other labels the position their link departs from.
RouteRecord recordOf(const Label& label, const RouteRecord* endpoints) {
  const PredecessorEntry& p = *label.pred[0];
  const uint32_t first = p.parent ? (p.packed & kPredPointMask) : endpoints[p.packed & kPredPointMask].firstPoint;
  return wholeRecord(label.id.ref, label.feature(), first, label.position());
}

// The origin or target index of the seed at the end of a chain of at most
// limit labels, or -1.
int32_t seedIndexOf(const Label* label, int32_t limit) {
  for (int32_t steps = 0; label && steps <= limit; ++steps) {
    const PredecessorEntry* p = label->pred[0];
    if (!p) return -1;
    if (!p->parent) return static_cast<int32_t>(p->packed & kPredPointMask);
    label = p->parent;
  }
  return -1;
}

// The position of point on target's feature at or behind the target's first
// point (against its travel direction) into *position: 1, or -128 when the
// feature does not pass the point there.
int32_t positionBehind(Geodexer* reader, const RouteRecord& target, const BinPoint& point, int32_t* position) {
  HeldRecordGuard held(reader, target.ref);
  if (!held) return internalError();
  const uint32_t feature = target.feature & ROUTE_FEATURE_MASK;
  const int32_t step = target.firstPoint < target.lastPoint ? -1 : 1;
  int32_t at = target.firstPoint;
  int32_t entry = fTgxRecFeaturePoint(held.get(), feature, static_cast<uint32_t>(at));
  for (;;) {
    BinPoint p;
    if (entry < 0 || fTgxRecPoint(held.get(), entry, &p) != 1) return internalError();
    if (p.x == point.x && p.y == point.y) {
      *position = at;
      return 1;
    }
    int32_t next = -1;
    entry = fTgxRecFeatureNextPointSegDesc(held.get(), feature, at, step, &next, nullptr);
    at = next;
  }
}

int32_t store(RouteContext* ctx, const std::vector<RouteRecord>& records, int32_t cost) {
  auto* array = static_cast<RouteRecord*>(std::malloc((records.size() + 1) * sizeof(RouteRecord)));
  if (!array) return PATHWERK_ERR_MEMORY;
  std::memcpy(array, records.data(), records.size() * sizeof(RouteRecord));
  ctx->route = array;
  ctx->routeCount = static_cast<int32_t>(records.size());
  ctx->routeCost = cost;
  return ctx->routeCount;
}

// The records of the route, into the handle.
int32_t buildRoute(SearchState& s, const RouteRecord* origins, const RouteRecord* targets) {
  RouteContext* ctx = s.ctx;
  std::vector<RouteRecord> records;
  if (s.direct) {
    const RouteRecord& origin = origins[s.directOrigin];
    const RouteRecord& target = targets[s.directTarget];
    records.push_back(origin);
    if (target.firstPoint != origin.lastPoint && target.firstPoint != origin.firstPoint)
      records.push_back(
          wholeRecord(origin.ref, origin.feature & ROUTE_FEATURE_MASK, origin.lastPoint, target.firstPoint));
    records.push_back(target);
    return store(ctx, records, s.best);
  }

  if (s.timeMode && s.meetingFallbackSide >= 0) {
    // The best meeting was joined through another chain than the cheapest
    // ways in: move that chain into the slots the walk below follows.
    const int32_t side = s.meetingFallbackSide;
    bool found = false;
    int32_t cost = 0, timeCost = 0;
    const int32_t searched =
        PredecessorChainSearch(s, true, side, s.meeting[side], s.meeting[1 - side], &found, &cost, &timeCost);
    if (searched < 0) return searched;
    if (!found) return internalError();
  }

  // Side 0 from its meeting label back to its origin, then side 1 from the
  // link after the meeting forward to its target.
  const int32_t limit = static_cast<int32_t>(s.sequence) + 1;
  for (const Label* l = s.meeting[0]; l; l = l->pred[0]->parent) {
    if (!l->pred[0] || static_cast<int32_t>(records.size()) > limit) return internalError();
    records.push_back(recordOf(*l, origins));
  }
  std::reverse(records.begin(), records.end());
  // The label before the target's seed arrives at the node from which the
  // seed's link was walked back.
  const Label* beforeSeed = s.meeting[0];
  bool endsWithSeed = false;
  for (const Label* l = s.meeting[1]->pred[0] ? s.meeting[1]->pred[0]->parent : nullptr; l; l = l->pred[0]->parent) {
    if (!l->pred[0] || static_cast<int32_t>(records.size()) > 2 * limit) return internalError();
    if (l->pred[0]->parent) beforeSeed = l;
    endsWithSeed = true;
    records.push_back(recordOf(*l, targets));
  }
  if (records.empty()) return internalError();
  const int32_t originIndex = seedIndexOf(s.meeting[0], limit);
  const int32_t targetIndex = seedIndexOf(s.meeting[1], limit);
  if (originIndex < 0 || targetIndex < 0) return internalError();
  const RouteRecord& origin = origins[originIndex];
  const RouteRecord& target = targets[targetIndex];

  // The ends carry the origin's and the target's own points and shares.
  records.front().firstPoint = origin.firstPoint;
  records.front().flags = origin.flags;
  if (endsWithSeed) {
    // The seed's record covers the target's segment only: the stretch from
    // the node before it up to the target's first point is a record of its
    // own when the segment does not start at that node.
    int32_t from = -1;
    const int32_t found = positionBehind(ctx->reader, target, beforeSeed->id.point, &from);
    if (found < 0) return found;
    if (from != target.firstPoint)
      records.insert(records.end() - 1, wholeRecord(target.ref, target.feature & ROUTE_FEATURE_MASK,
                                                    static_cast<uint32_t>(from), target.firstPoint));
  }
  RouteRecord& last = records.back();
  if (!endsWithSeed && last.firstPoint != target.firstPoint && RouteRecordSameFeature(&last, &target) &&
      RouteRecordIsForward(&last) == RouteRecordIsForward(&target) && records.size() > 1) {
    // The last link reaches the target's segment from further back: the
    // stretch before the target becomes a record of its own.
    const RouteRecord bridge = wholeRecord(last.ref, last.feature, last.firstPoint, target.firstPoint);
    last = bridge;
    records.push_back(target);
  } else {
    last.lastPoint = target.lastPoint;
    last.flags = target.flags;
  }
  return store(ctx, records, s.best);
}

}  // namespace

int32_t writeRoute(SearchState& s, const RouteRecord* origins, const RouteRecord* targets) {
  try {
    return buildRoute(s, origins, targets);
  } catch (const std::bad_alloc&) {
    return PATHWERK_ERR_MEMORY;
  }
}

}  // namespace pathwerk
