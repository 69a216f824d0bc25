// One try of the bidirectional least-cost search: side 0 grows from the
// origins along the travel direction, side 1 from the targets against it.
#include <algorithm>
#include <memory>

#include "held_record_guard.h"
#include "internal_error.h"
#include "route_attributes.h"
#include "search.h"

namespace pathwerk {

namespace {

constexpr int32_t kExpandCapacity = 32;
constexpr uint8_t kBarringCondition = 3;
constexpr int32_t kJunctionPasses = 2;
// Time mode gives up once this many meetings could not be joined.
constexpr int32_t kFailedJunctionLimit = 10;

bool routeKnown(const SearchState& s) { return s.direct || s.meeting[0] != nullptr; }

Label* leastOpen(SearchSide& side) { return side.open.least(); }

// cost + estimate of a label, in 64 bits.
int64_t bound(const Label* l) { return int64_t{l->cost} + l->estimate; }

bool holdsBarringCondition(const ConditionEntry* list) {
  for (; list; list = list->next)
    if (list->kind == kBarringCondition) return true;
  return false;
}

// The side whose least label has the smaller cost + estimate (ties: side 1).
int32_t cheaperSide(Label* least[2]) { return bound(least[0]) < bound(least[1]) ? 0 : 1; }

// The next label to settle: 1 with *out and *outSide, 0 when none is left,
// or a negative code.
int32_t PickNextLabel(SearchState& s, Label** out, int32_t* outSide) {
  for (;;) {
    Label* least[2] = {leastOpen(s.side[0]), leastOpen(s.side[1])};
    int32_t side;
    if (!least[0] && !least[1]) return 0;
    if (!least[0] || !least[1]) {
      const int32_t full = least[0] ? 0 : 1;
      if (!routeKnown(s) && s.side[full].level >= s.side[1 - full].level) return 0;
      side = full;
    } else if (s.side[0].level != s.side[1].level) {
      side = s.side[0].level < s.side[1].level ? 0 : 1;
    } else if (s.weight <= 100 && routeKnown(s)) {
      side = cheaperSide(least);
    } else {
      // Balance the sides by settled nodes: a side that has settled fewer
      // than half of the other's keeps the turn until it has caught up.
      if (s.catchUp >= 0 && s.side[s.catchUp].settled >= s.side[1 - s.catchUp].settled) s.catchUp = -1;
      if (s.catchUp < 0) {
        if (s.side[0].settled * 2 < s.side[1].settled)
          s.catchUp = 0;
        else if (s.side[1].settled * 2 < s.side[0].settled)
          s.catchUp = 1;
      }
      side = s.catchUp >= 0 ? s.catchUp : cheaperSide(least);
    }
    Label* label = s.side[side].open.popLeast();
    if (label != least[side] || !(label->state & kOpen)) return internalError();
    label->state = (label->state & ~kOpen) | kClosed;
    if (!(label->id.flagWord & kFlagExempt) && (label->linkLevel() < s.side[side].level || bound(label) >= s.best))
      continue;
    *out = label;
    *outSide = side;
    return 1;
  }
}

// limit x junction / sum, computed so that it cannot overflow; whether
// that raised the limit.
bool raiseLimit(int32_t* limit, int32_t junction, int32_t sum) {
  const int32_t l = *limit;
  int32_t raised = 0;
  if (l > 0 && junction < kMaxCost / l)
    raised = static_cast<int32_t>(int64_t{l} * junction / sum);
  else if (sum > l)
    raised = junction / (sum / l);
  if (raised <= l) return false;
  *limit = raised;
  return true;
}

// Whether the label meets the other side: 1 a meeting, 0 none, 2 the node
// is settled on both sides already (skip it), or a negative code. *twin is
// the other side's label of the node, or null.
int32_t MeetingTest(SearchState& s, int32_t side, Label* label, Label** twin) {
  Label* other = s.side[1 - side].table.find(label->id);
  *twin = other;
  if (!other) return 0;
  Label* pair[2] = {side == 0 ? label : other, side == 0 ? other : label};
  if (!pair[1]->pred[0]) return internalError();
  if (holdsBarringCondition(label->id.conditions) || holdsBarringCondition(other->id.conditions)) return 0;
  // An origin and a target on one segment are joined only as a direct
  // route, which knows whether the target lies ahead of the origin; their
  // bare seeds would add up to a negative cost when it lies behind.
  if (!pair[0]->pred[0]->parent && !pair[1]->pred[0]->parent) return 0;
  if ((label->state & kClosed) && (other->state & kClosed)) {
    if ((label->state & kMet) && (other->state & kMet)) ++s.meetings;
    return 2;
  }
  int32_t sum;
  if (!addCosts(label->cost, other->cost, &sum)) return PATHWERK_ERR_OVERFLOW;
  int32_t cost = sum;
  Junction junction;
  if (s.timeMode) {
    // The halves were costed each with its own side's times; whether and at
    // what cost they join depends on the times of the whole route.
    const int32_t joined = JunctionEvaluation(s, pair[0], pair[1], kJunctionPasses, &junction);
    if (joined < 0) return joined;
    if (!junction.found) {
      ++s.failedJunctions;
      return 0;
    }
    cost = junction.cost;
    if (!s.limitsRaised && s.side[0].settled + s.side[1].settled > s.settledLimit && sum >= 1 && sum < s.best &&
        cost > s.best) {
      // A join dearer than its halves promised: give the search room in
      // proportion to find a better one.
      const bool meetings = raiseLimit(&s.meetingLimit, cost, sum);
      const bool settled = raiseLimit(&s.settledLimit, cost, sum);
      s.limitsRaised = meetings || settled;
    }
  }
  label->state |= kMet;
  other->state |= kMet;
  if (cost < s.best) {
    s.best = cost;
    s.meeting[0] = pair[0];
    s.meeting[1] = pair[1];
    s.direct = false;
    s.meetingFallbackSide = junction.fallbackSide;
  }
  return 1;
}

// Lets the side climb towards level L while it has settled enough on its
// current level.
void LevelAdvance(SearchState& s, int32_t side, int32_t level, int32_t cost) {
  SearchSide& sd = s.side[side];
  const RouteControl& control = s.ctx->control;
  int32_t m = sd.level;
  while (m < level) {
    if (sd.junctions[m] < control.levelLeave[m]) break;
    if (cost < (control.levelLeaveCost[m] >> s.ctx->costShift)) break;
    ++m;
  }
  sd.level = m;
}

// The identity a successor gets as a label: its link's own level, no
// filter exemption.
NodeIdentity identityOf(const Successor& s) {
  NodeIdentity id;
  id.ref = s.ref;
  const uint32_t level = static_cast<uint32_t>(std::min(successorLevel(s), 7));
  id.linkWord = (s.linkWord & kLinkIdentityMask) | (level << kLinkLevelShift);
  id.flagWord = 0;
  id.connectivityOffset = s.connectivityOffset;
  id.connectivityNode = s.connectivityNode;
  id.connectivityDeparture = s.connectivityDeparture;
  id.preparedHint = s.preparedHint;
  id.point = s.end;
  id.conditions = s.conditions;
  return id;
}

// Checks that an origin or target is a record of the open maps with a
// readable feature, and gives the point where it meets the network.
int32_t checkEndpoint(RouteContext* ctx, const RouteRecord& record, bool origin, AttributeScratch* scratch,
                      BinPoint* end) {
  HeldRecordGuard held(ctx->reader, record.ref);
  if (!held) return held.result() == -1 ? internalError() : PATHWERK_ERR_ARGUMENT;
  const uint32_t feature = record.feature & ROUTE_FEATURE_MASK;
  if (feature >= static_cast<uint32_t>(fTgxRecNFeatures(held.get()))) return PATHWERK_ERR_ARGUMENT;
  const int32_t read = readFeatureTravel(ctx, held.get(), feature, scratch);
  if (read < 0) return read;
  const int32_t entry = fTgxRecFeaturePoint(held.get(), feature, origin ? record.lastPoint : record.firstPoint);
  if (entry < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(entry))) return PATHWERK_ERR_ARGUMENT;
  return fTgxRecPoint(held.get(), entry, end) == 1 ? 0 : internalError();
}

// Centre and radius of the box around the points.
void endpointArea(const std::vector<BinPoint>& points, SearchSide* side) {
  BinRect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const BinPoint& p : points) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
  }
  side->centre = BinPoint{static_cast<int32_t>((int64_t{box.x0} + box.x1) / 2),
                          static_cast<int32_t>((int64_t{box.y0} + box.y1) / 2)};
  const BinPoint corner{box.x1, box.y1};
  side->radius = std::max(FcDistance(&side->centre, &corner), 0);
}

int32_t seedSide(SearchState& s, int32_t side, const RouteRecord* records, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    bool usable = false;
    Successor entry;
    int32_t cost = 0, time = 0;
    const int32_t seeded = SeedEndpoint(s.ctx, records[i], side == 0, &usable, &entry, &cost, &time, s.memory.get());
    if (seeded != 0) return seeded;
    if (!usable) continue;
    entry.departure = static_cast<uint32_t>(i);
    NodeIdentity id{entry.ref, entry.linkWord, entry.flagWord, 0, entry.end, 0, entry.conditions, 0, kConnNoIndex};
    const int32_t labelled = LabelNode(s, side, nullptr, id, entry, 0, cost, s.timeMode ? time : 0);
    if (labelled < 0) return labelled;
    if (s.timeMode && (entry.packed & kPackedTimed) && !(entry.packed & kPackedTimed2)) s.side[side].timeBlocked = true;
  }
  return 0;
}

// The node of each side's next label loads while this one expands: most
// labels settle soon after they reach the top of their open list. Without
// a file there is nothing to load, and reading the labels would cost.
void prefetchNextExpansions(SearchState& s) {
  if (!s.ctx->connectivity.attached) return;
  for (SearchSide& side : s.side)
    if (const Label* next = leastOpen(side)) PrefetchExpansion(s.ctx, next->id.preparedHint);
}

// Settles labels until the search stops: 0 or a negative code.
int32_t mainLoop(SearchState& s) {
  RouteContext* ctx = s.ctx;
  Successor successors[kExpandCapacity];
  int32_t costs[kExpandCapacity], times[kExpandCapacity];
  NodeIdentity ids[kExpandCapacity];
  for (;;) {
    if (ctx->abortFlag && *ctx->abortFlag) return PATHWERK_ERR_ABORTED;
    Label* label = nullptr;
    int32_t side = 0;
    const int32_t picked = PickNextLabel(s, &label, &side);
    if (picked <= 0) return picked;
    Label* twin = nullptr;
    const int32_t met = MeetingTest(s, side, label, &twin);
    if (met < 0) return met;
    if (s.timeMode && s.failedJunctions > kFailedJunctionLimit) return 0;
    if (met == 2) continue;
    SearchSide& sd = s.side[side];
    SearchSide& other = s.side[1 - side];
    if (s.weight > 100) {
      if (s.meetings >= s.meetingLimit || s.settledAfterMeeting >= s.settledLimit) return 0;
    } else if (routeKnown(s)) {
      // No route through this node can beat the best one unless the other
      // side, whose least key bounds what it has yet to settle, gets here
      // cheaply enough.
      if (!twin || !(twin->state & kClosed)) {
        Label* least = leastOpen(other);
        if (!least) continue;
        int32_t back = twin ? twin->estimate : CachedCostEstimate(s, 1 - side, label->id.point);
        if (back < 0) return back;
        if (int64_t{least->key} - back + label->cost >= s.best) continue;
      }
    }
    const int32_t level = label->linkLevel();
    const int32_t trigger = ctx->control.levelTrigger[level];
    if (level > sd.level && trigger > 0 && sd.junctions[level] >= trigger) LevelAdvance(s, side, level, label->cost);

    ExpandRequest request;
    request.level = sd.level;
    request.forward = side == 0;
    request.startTime = side == 0 ? label->secondSum : 0;
    request.endTime = side == 0 ? 0 : label->secondSum;
    request.alloc = searchAllocHook;
    request.allocContext = s.memory.get();
    prefetchNextExpansions(s);
    const int32_t n =
        ExpandNode(ctx, labelLink(*label), request, successors, s.timeMode ? times : nullptr, costs, kExpandCapacity);
    if (n < 0) return (n == PATHWERK_ERR_INTERNAL && s.memory->remaining == 0) ? PATHWERK_ERR_MEMORY : n;
    ++sd.settled;
    if (n > 1) ++sd.junctions[level];
    if (s.meetings > 0) ++s.settledAfterMeeting;
    for (int32_t i = 0; i < n; ++i) ids[i] = identityOf(successors[i]);
    sd.table.prefetch(ids, n);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t labelled =
          LabelNode(s, side, label, ids[i], successors[i], sd.level, costs[i], s.timeMode ? times[i] : 0);
      if (labelled < 0) return labelled;
    }
  }
}

int32_t runSearch(RouteContext* ctx, SearchState& s, const RouteRecord* origins, int32_t originCount,
                  const RouteRecord* targets, int32_t targetCount, int32_t heldAtStart) {
  // Endpoint areas: where origins meet the network and where targets leave it.
  {
    auto scratch = std::make_unique<AttributeScratch>();
    std::vector<BinPoint> ends[2];
    for (int32_t side = 0; side < 2; ++side) {
      const RouteRecord* records = side == 0 ? origins : targets;
      const int32_t count = side == 0 ? originCount : targetCount;
      for (int32_t i = 0; i < count; ++i) {
        BinPoint end;
        const int32_t checked = checkEndpoint(ctx, records[i], side == 0, scratch.get(), &end);
        if (checked < 0) return checked;
        ends[side].push_back(end);
      }
      endpointArea(ends[side], &s.side[side]);
    }
  }

  s.timeMode = inTimeMode(ctx);
  s.weight = ctx->control.heuristicWeight;
  s.minCost = fTgxRdrMinCost(ctx->reader);
  if (s.minCost < 0) return internalError();
  s.overflowBound = s.weight < 1 ? kMaxCost : kMaxCost / s.weight;
  s.best = ctx->control.costLimit == kMaxCost ? kMaxCost : ctx->control.costLimit >> ctx->costShift;
  for (SearchSide& side : s.side) {
    side.open.reset();
    if (!side.table.reset()) return PATHWERK_ERR_MEMORY;
  }
  const int32_t budget = s.timeMode ? ctx->control.searchBudget / 8 * 7 : ctx->control.searchBudget;
  SearchMemory* memory = nullptr;
  const int32_t created = CreateSearchMemory(&memory, kSearchBlockSize, budget);
  if (created != 1) return PATHWERK_ERR_MEMORY;
  s.memory.reset(memory);

  for (int32_t side = 0; side < 2; ++side) {
    const int32_t seeded = seedSide(s, side, side == 0 ? origins : targets, side == 0 ? originCount : targetCount);
    if (seeded < 0) return seeded;
  }
  if (s.side[0].timeBlocked && s.side[1].timeBlocked) return PATHWERK_ERR_ATTRIBUTES;
  const int32_t direct = directRoutes(s, origins, originCount, targets, targetCount);
  if (direct < 0) return direct;
  const int32_t searched = mainLoop(s);
  if (searched < 0) return searched;

  int32_t count = 0;
  if (routeKnown(s)) {
    count = writeRoute(s, origins, targets);
    if (count < 0) return count;
  }
  int32_t slots = 0, uses = 0;
  TgxRdrLockCount(ctx->reader, &slots, &uses);
  if (ctx->cache->pinnedBytes != 0 || uses != heldAtStart) return internalError();
  return count;
}

}  // namespace

Successor labelLink(const Label& label) {
  Successor s;
  s.ref = label.id.ref;
  s.linkWord = label.id.linkWord & kLinkIdentityMask;
  s.flagWord = label.id.flagWord;
  s.end = label.id.point;
  s.connectivityOffset = label.id.connectivityOffset;
  s.connectivityNode = label.id.connectivityNode;
  s.connectivityDeparture = label.id.connectivityDeparture;
  s.preparedHint = label.id.preparedHint;
  s.conditions = label.id.conditions;
  // The link as its cheapest way in made it: where it departs, how long it
  // is and the level it was walked at.
  if (const PredecessorEntry* way = label.pred[0]; way && way->parent) {
    s.departure = way->packed & kPredPointMask;
    s.length = way->length;
    s.linkWord |= ((way->packed >> kPredSearchLevelShift) & 7) << kLinkLevelShift;
  }
  return s;
}

int32_t SearchCore(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                   int32_t targetCount) {
  ctx->origins = origins;
  ctx->originCount = originCount;
  ctx->targets = targets;
  ctx->targetCount = targetCount;
  ctx->flags &= ~kFlagOriginOnTargetLink;
  int32_t slots = 0, heldAtStart = 0;
  TgxRdrLockCount(ctx->reader, &slots, &heldAtStart);
  clearRoute(ctx);

  auto state = std::make_unique<SearchState>();
  state->ctx = ctx;
  const int32_t result = runSearch(ctx, *state, origins, originCount, targets, targetCount, heldAtStart);
  ctx->lastSearch.settled = state->side[0].settled + state->side[1].settled;
  ctx->lastSearch.labels = static_cast<int32_t>(state->sequence);
  ctx->lastSearch.memoryBytes = searchMemoryBytes(state->memory.get()) +
                                static_cast<int64_t>(state->side[0].table.bytes() + state->side[1].table.bytes());
  if (result < 0) {
    dropFailedRoute(ctx);
    return result;
  }
  if (result == 0) return 0;
  if (ctx->flags & kFlagAutoConsolidate) return consolidateRoute(ctx);
  // Kept for a later consolidation; clearing the route frees it.
  ctx->meetingLabels[0] = state->meeting[0];
  ctx->meetingLabels[1] = state->meeting[1];
  ctx->searchMemory = state->memory.release();
  return result;
}

}  // namespace pathwerk
