// Gathering the link ends at a node: the features through the node's point
// in its own record, in every record linked to that point, in the finer
// records below the table's level, and beyond connector features.
#include <algorithm>
#include <optional>

#include "expansion_scratch.h"
#include "feature_walk.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "quadix.h"
#include "route_attributes.h"
#include "turn_evaluation.h"

namespace pathwerk {

namespace {

// Features of this kind are walked through to their far points and never become candidates. Only
// kinds 0 to 2 are counted in DirectionCounters.
constexpr int kConnectorKind = 3;

}  // namespace

// Adds one feature's link ends at the node to the counter of its kind. The code starts at 0 when
// only against is open, 4 when both are and 8 when against is closed, plus 1 or 2 for a missing
// part. In an entry the low byte counts the ends, and the high byte repeats that number when both
// directions are open with one kind. Both open at the feature's last point gives 4 + 2 = 6, so
// 0x0101: one end.
int32_t countLinkEnd(const TurnCandidate& c, bool hasAgainstPart, bool hasAlongPart, DirectionCounters* counters) {
  static constexpr uint32_t kByCode[12] = {2, 1, 1, 0, 0x0202, 0x0101, 0x0101, 0, 2, 1, 1, 0};
  const int32_t againstLevel = directionLevel(c.dirWord[kAgainst]);
  const int32_t alongLevel = directionLevel(c.dirWord[kAlong]);
  if (!hasAgainstPart && !hasAlongPart) return internalError();
  uint32_t code = againstLevel < 0 ? 8 : (alongLevel < 0 ? 0 : 4);
  if (!hasAgainstPart) code += 1;
  if (!hasAlongPart) code += 2;
  const int32_t againstKind = directionKind(c.dirWord[kAgainst]);
  const int32_t alongKind = directionKind(c.dirWord[kAlong]);
  // Two open directions of different kinds count as two one-way features. Code 5, for instance,
  // reads entry 1 for the against kind and entry 9 for the along kind, both 1, so neither touches
  // the high byte.
  if (againstLevel >= 0 && alongLevel >= 0 && againstKind != alongKind) {
    if (!(code & 4) || code > 7) return internalError();
    if (againstKind < 3) counters->byKind[againstKind] += kByCode[code - 4];
    if (alongKind < 3) counters->byKind[alongKind] += kByCode[code + 4];
    return 1;
  }
  const int32_t kind = againstLevel >= 0 ? againstKind : alongKind;
  if (kind < 3) counters->byKind[kind] += kByCode[code];
  return 1;
}

namespace {

// The far end of a connector feature from position in step: its point.
int32_t connectorEnd(HeldRecord* record, uint32_t feature, int32_t position, int32_t step) {
  // Stays -1 when not even one step is possible, which the caller takes as nothing to add.
  int32_t point = -1;
  for (;;) {
    int32_t found = -1;
    const int32_t next = fTgxRecFeatureNextPointSegDesc(record, feature, position, step, &found, nullptr);
    if (next < 0) return point;
    point = next;
    position = found;
  }
}

// Works through a list of points that grows while it is read: visiting a point may add linked,
// finer or connector points, and add drops repeats, so links that lead back to a visited point end
// there.
class Gatherer {
 public:
  Gatherer(RouteContext* ctx, int32_t level, std::vector<TurnCandidate>* out, DirectionCounters* counters,
           GatherLists* lists)
      : ctx_(ctx), level_(level), out_(out), counters_(counters), visit_(lists->points), scratch_(lists->attributes) {
    // The list is lent from the context's scratch, and entries left from an earlier node would
    // pass as already visited.
    visit_.clear();
  }

  // Returns 1 for a new point and for a known one alike; only a full list is an error.
  int32_t add(const RecordRef& ref, uint32_t point) {
    for (const GatherPoint& v : visit_)
      if (v.point == point && compareRecordRefs(v.ref, ref) == 0) return 1;
    if (visit_.size() >= static_cast<size_t>(kMaxNodePoints)) return internalError();
    visit_.push_back({ref, point});
    return 1;
  }

  int32_t run(const NodeTableView& first, std::optional<HeldRecordGuard>* heldFirst) {
    // visitPoint appends to visit_, so the size is read again each round and the entry is copied:
    // a reference could dangle once the vector reallocates.
    for (size_t i = 0; i < visit_.size(); ++i) {
      const GatherPoint v = visit_[i];
      PinnedTable pin;
      NodeTableView table = first;
      std::optional<HeldRecordGuard> own;
      std::optional<HeldRecordGuard>* held = &own;
      if (i > 0) {
        // One record held at a time: the caller's goes before the next.
        if (heldFirst) heldFirst->reset();
        // A table that can't be had for a queued point is an error, not an empty node, so 0 is
        // turned into an internal error too.
        const int32_t got = NodeTableGet(ctx_, v.ref, std::max(QuadixF1(v.ref.key), 0), &pin);
        if (got < 1) return got < 0 ? got : internalError();
        table = pin.view();
      } else if (heldFirst && heldFirst->has_value()) {
        held = heldFirst;
      }
      if (!held->has_value()) held->emplace(ctx_->reader, v.ref);
      if (!**held) return internalError();
      const int32_t visited = visitPoint(v, table, (*held)->get());
      if (visited < 0) return visited;
    }
    // After success the caller's guard is always empty, even when only the first point was
    // visited.
    if (heldFirst) heldFirst->reset();
    return 1;
  }

 private:
  int32_t visitPoint(const GatherPoint& v, const NodeTableView& table, HeldRecord* record) {
    if (v.point >= table.header().pointCount) return internalError();
    const BinPoint node = table.position(v.point);
    // The size is 1 only while the starting point is visited, so the finer records are looked up
    // at most once per gathering.
    if (visit_.size() == 1 && table.header().level > kFinestKeyLevel) {
      FinerPoint finer;
      const int32_t hit = FinerPointOf(ctx_, table, v.point, &finer);
      if (hit < 0) return hit;
      // Finer roads that all lie below the search level would only be
      // dropped again.
      const int32_t reached = hit == 1 ? FinerNodeAtLevel(ctx_, finer, level_) : 0;
      if (reached < 0) return reached;
      if (reached == 1 && add(finer.ref, finer.pointIndex) < 0) return internalError();
    }
    const int32_t cosine = FcSin(node.y + FC_QUARTER_TURN);
    // A point on one feature keeps its one slot in place of a list.
    const uint32_t count = table.slotCount(v.point);
    const uint32_t single = count == 1 ? table.singleSlot(v.point) : 0;
    const uint32_t* slots = count == 1 ? &single : (count > 1 ? table.slots(v.point) : nullptr);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t slot = slots[i];
      // A link slot names a point in an adjacent record instead of a feature; it is queued and
      // visited later with that record's own table.
      if (slot & kSlotLink) {
        if (slotAdjacent(slot) >= table.header().adjacentCount) return internalError();
        if (add(table.adjacentRef(slotAdjacent(slot)), slotOtherPoint(slot)) < 0) return internalError();
        continue;
      }
      const int32_t added = addFeature(v, table, record, slot, node, cosine);
      if (added < 0) return added;
    }
    return 1;
  }

  // Turns one feature slot into a candidate for each side of the node: two at an inner point, one
  // at the feature's first or last point.
  int32_t addFeature(const GatherPoint& v, const NodeTableView& table, HeldRecord* record, uint32_t slot,
                     const BinPoint& node, int32_t cosine) {
    const uint32_t feature = slotFeature(slot);
    const int32_t position = static_cast<int32_t>(slotPosition(slot));
    if (feature >= table.header().featureCount) return internalError();
    const FeatureEntry& fe = table.feature(feature);
    TurnCandidate base;
    base.ref = v.ref;
    base.feature = static_cast<uint16_t>(feature);
    base.position = static_cast<uint16_t>(position);
    base.pointIndex = v.point;
    base.dirWord[kAlong] = fe.alongWord;
    base.dirWord[kAgainst] = fe.againstWord;
    base.costA[kAlong] = fe.alongCostA;
    base.costA[kAgainst] = fe.againstCostA;
    base.costB[kAlong] = fe.alongCostB;
    base.costB[kAgainst] = fe.againstCostB;
    const bool hasAlongPart = !(slot & kSlotLast);
    const bool hasAgainstPart = !(slot & kSlotFirst);

    const bool alongOpen = directionLevel(fe.alongWord) >= 0;
    const bool againstOpen = directionLevel(fe.againstWord) >= 0;
    const bool alongConnector = alongOpen && directionKind(fe.alongWord) == kConnectorKind;
    const bool againstConnector = againstOpen && directionKind(fe.againstWord) == kConnectorKind;
    if (alongConnector || againstConnector) {
      // Both open directions must agree on being a connector; a closed direction has no say.
      if (alongOpen && againstOpen && alongConnector != againstConnector) return PATHWERK_ERR_ATTRIBUTES;
      // Both sides are followed whichever direction is open, and the far points lie in the same
      // record. Coming back from there finds this point already listed.
      for (const int32_t step : {1, -1}) {
        if ((step > 0 && !hasAlongPart) || (step < 0 && !hasAgainstPart)) continue;
        const int32_t far = connectorEnd(record, feature, position, step);
        if (far >= 0 && add(v.ref, static_cast<uint32_t>(far)) < 0) return internalError();
      }
      return 1;
    }
    // Counted once per slot, before the loop over the sides, because the counter values already
    // include both ends.
    const int32_t counted = countLinkEnd(base, hasAgainstPart, hasAlongPart, counters_);
    if (counted < 0) return counted;

    for (const int32_t step : {1, -1}) {
      if ((step > 0 && !hasAlongPart) || (step < 0 && !hasAgainstPart)) continue;
      int32_t found = -1;
      const int32_t next = fTgxRecFeatureNextPointSegDesc(record, feature, position, step, &found, nullptr);
      if (next < 0 || next >= table.header().pointCount) return internalError();
      TurnCandidate c = base;
      c.step = step;
      c.heading = stretchHeading(node, table.position(next), cosine);
      c.featureHeading = featureHeadingOf(c.heading, step);
      // The restricted flag of a stretch sits in the slot of its lower position. From position 5,
      // a step of -1 that finds 4 must therefore read the neighbour's slot, not this one.
      const uint32_t lowerSlot = step > 0 ? slot : featureSlotAt(table, next, feature, found);
      c.restrictedStretch = (lowerSlot & kSlotRestricted) != 0;
      if (c.restrictedStretch) {
        const int32_t read = readStretchRestrictions(ctx_, record, feature, position, step, &scratch_);
        if (read < 0) return read;
        const SegmentRestrictions& r = scratch_.restrictions;
        // Copied out because the shared scratch is filled again by the next restricted stretch.
        c.items[kAlong].assign(r.along, r.along + std::clamp(r.alongCount, 0, PATHWERK_MAX_RESTRICTIONS));
        c.items[kAgainst].assign(r.against, r.against + std::clamp(r.againstCount, 0, PATHWERK_MAX_RESTRICTIONS));
      }
      if (out_->size() >= static_cast<size_t>(2 * kMaxLinkEnds)) return internalError();
      out_->push_back(std::move(c));
    }
    return 1;
  }

  RouteContext* ctx_;
  int32_t level_;
  std::vector<TurnCandidate>* out_;
  DirectionCounters* counters_;
  std::vector<GatherPoint>& visit_;
  AttributeScratch& scratch_;
};

}  // namespace

// Fills out and counters from empty and returns 1, or a negative code with whatever was gathered
// so far left in them. heldRef may be null; a record held there must be that of ref, as it is used
// for the first point.
int32_t GatherCoincident(RouteContext* ctx, const RecordRef& ref, const NodeTableView& table, uint32_t point,
                         int32_t level, std::vector<TurnCandidate>* out, DirectionCounters* counters,
                         std::optional<HeldRecordGuard>* heldRef) {
  out->clear();
  *counters = DirectionCounters{};
  ExpansionScratch& scratch = expansionScratchOf(ctx);
  // Must outlive the gatherer, which keeps references into the borrowed lists.
  Borrowed<GatherLists> lists(&scratch.gather, &scratch.gatherLent);
  Gatherer gatherer(ctx, level, out, counters, &*lists);
  gatherer.add(ref, point);
  return gatherer.run(table, heldRef);
}

}  // namespace pathwerk
