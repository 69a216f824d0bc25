// Walks along a feature through the node tables.
#include "feature_walk.h"

#include <cstdlib>

#include "held_record_guard.h"
#include "internal_error.h"
#include "quadix.h"

namespace pathwerk {

// Steps along a feature from point to point, adding up coordinate differences, until a node of the
// wanted level, a restricted stretch or the feature's end stops it. NodeTableWalk takes the
// restriction bit of the stretch just crossed from featureSlotAt and hands it to walkStopsAt,
// which decides at the point reached. walkLength turns the sums into a length with the
// coefficients of distanceScaleAt, while SameLinkAhead needs just the end position. The table has
// to be linked before a walk and must describe the record walked.
uint32_t featureSlotAt(const NodeTableView& table, uint32_t point, uint32_t feature, uint32_t position) {
  const uint32_t count = table.slotCount(point);
  if (count == 1) {
    const uint32_t slot = table.singleSlot(point);
    return slotFeature(slot) == feature && slotPosition(slot) == position ? slot : 0;
  }
  if (count == 0) return 0;
  const uint32_t* slots = table.slots(point);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t slot = slots[i];
    // An entry with kSlotLink set never matches, even when its other bits equal the feature and
    // position sought.
    if (!(slot & kSlotLink) && slotFeature(slot) == feature && slotPosition(slot) == position) return slot;
  }
  return 0;
}

int32_t walkStopsAt(RouteContext* ctx, const NodeTableView& table, uint32_t point, bool restricted, int32_t level,
                    FinerPoint* finer) {
  if (restricted) return 1;
  // With a second level of 2, a walk at level 2 stops here, while one at level 3 goes on to the
  // finer test.
  if (table.slotCount(point) >= 2 && table.secondLevel(point) >= level) return 1;
  // A node that only a finer record knows of, looked for last as the dearest test. A
  // record of key level k holds roads of level k and up, so any finer record may hold a
  // road of the search level.
  if (table.header().level <= kFinestKeyLevel) return 0;
  const int32_t hit = FinerPointOf(ctx, table, point, finer);
  if (hit < 0) return hit;
  const int32_t node = hit == 1 ? FinerNodeAtLevel(ctx, *finer, level) : 0;
  if (node < 0) return node;
  return node == 1 ? kStopsInFinerRecord : 0;
}

int32_t NodeTableWalk(RouteContext* ctx, HeldRecord* record, const NodeTableView& table, uint32_t feature,
                      int32_t position, int32_t step, int32_t level, WalkEnd* end) {
  if ((step != 1 && step != -1) || table.header().state != kTableLinked) return internalError();
  const int32_t startPoint = fTgxRecFeaturePoint(record, feature, position);
  if (startPoint < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(startPoint))) return internalError();
  *end = WalkEnd{};
  uint32_t previous = static_cast<uint32_t>(startPoint);
  int32_t previousPosition = position;
  BinPoint from = table.position(previous);
  // Seeded with the start, so a feature that ends at once leaves steps at 0 and the start point in
  // end.
  end->pointIndex = previous;
  end->position = position;
  end->point = from;
  for (;;) {
    int32_t found = -1;
    const int32_t point = fTgxRecFeatureNextPointSegDesc(record, feature, previousPosition, step, &found, nullptr);
    if (point < 0) return 0;
    if (point >= table.header().pointCount) return internalError();
    const BinPoint to = table.position(point);
    // Widened to 64 bits before subtracting: x values of 2000000000 and -2000000000 differ by more
    // than a signed 32-bit number holds.
    const uint64_t dx = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(to.x) - from.x));
    const uint64_t dy = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(to.y) - from.y));
    // Equal differences count as major-x. A step of 30 by 10 adds 30 to majorX and 10 to minorY;
    // one of 10 by 30 adds 10 to minorX and 30 to majorY.
    if (dx >= dy) {
      end->majorX += dx;
      end->minorY += dy;
    } else {
      end->minorX += dx;
      end->majorY += dy;
    }
    ++end->steps;
    // The stretch belongs to the slot of its lower feature position.
    const uint32_t lowerSlot = step > 0 ? featureSlotAt(table, previous, feature, previousPosition)
                                        : featureSlotAt(table, point, feature, found);
    // Walking from position 3 to 4 or from 4 to 3 reads the slot at 3. A missing slot is 0 and
    // counts as unrestricted.
    end->restricted = (lowerSlot & kSlotRestricted) != 0;
    end->pointIndex = static_cast<uint32_t>(point);
    end->position = found;
    end->point = to;
    if (table.slotCount(point) <= 1 && table.highLevel(point) != table.secondLevel(point)) return internalError();
    const int32_t stops = walkStopsAt(ctx, table, point, end->restricted, level, &end->finer);
    if (stops < 0) return stops;
    if (stops > 0) {
      end->inFinerRecord = stops == kStopsInFinerRecord;
      return 1;
    }
    previous = static_cast<uint32_t>(point);
    previousPosition = found;
    from = to;
  }
}

DistanceScale distanceScaleAt(int32_t latitude) {
  DistanceScale s;
  FcDistCoeff(latitude, &s.a, &s.b, &s.c, &s.d);
  return s;
}

int32_t walkLength(const WalkEnd& end, const DistanceScale& scale) {
  // The coefficients are fractions of 2^32: a sum of 100 with 0x80000000 gives 50. Each product
  // drops its own remainder before the terms are added.
  const uint64_t length = ((end.majorX * scale.a) >> 32) + ((end.minorY * scale.b) >> 32) +
                          ((end.minorX * scale.c) >> 32) + ((end.majorY * scale.d) >> 32);
  return length > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(length);
}

int32_t SameLinkAhead(RouteContext* ctx, const RouteRecord& a, const RouteRecord& b) {
  if (compareRecordRefs(a.ref, b.ref) != 0 || (a.feature & ROUTE_FEATURE_MASK) != (b.feature & ROUTE_FEATURE_MASK))
    return 0;
  const bool againstA = a.firstPoint > a.lastPoint;
  const bool againstB = b.firstPoint > b.lastPoint;
  if (againstA != againstB) return 0;
  const int32_t step = againstA ? -1 : 1;
  if ((b.firstPoint - a.firstPoint) * step < 0) return 0;
  HeldRecordGuard held(ctx->reader, a.ref);
  if (!held) return internalError();
  PinnedTable table;
  const int32_t got = NodeTableGet(ctx, a.ref, QuadixF1(a.ref.key), &table);
  if (got < 1) return got < 0 ? got : internalError();
  WalkEnd end;
  const int32_t walked =
      NodeTableWalk(ctx, held.get(), table.view(), a.feature & ROUTE_FEATURE_MASK, a.firstPoint, step, 0, &end);
  // A result of 0 is no failure here: the feature ended before a node, and its last point then
  // bounds the link.
  if (walked < 0) return walked;
  if (end.steps == 0) return 0;
  // The factor step makes one test serve both directions: with step -1, a walk ending at 6 and b
  // starting at 8, (6 - 8) * -1 = 2 gives 1. A start on the end node itself still counts.
  return (end.position - b.firstPoint) * step >= 0 ? 1 : 0;
}

}  // namespace pathwerk
