// Expanding a node of the link network built from the node tables.
#include "expand_node.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "expansion_parts.h"
#include "expansion_scratch.h"
#include "feature_walk.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "quadix.h"
#include "route_attributes.h"
#include "turn_evaluation.h"

namespace pathwerk {

namespace {

constexpr uint32_t kMaxStartPosition = 8191;
constexpr int32_t kTimedIterations = 2;

int32_t keyLevelOf(const RecordRef& ref) { return std::max(QuadixF1(ref.key), 0); }

// A link is measured with the distance coefficients at the latitude of the
// node where it arrives in the travel direction, whichever side walks it, so
// that both sides give it the same length and cost. Walking forward that is
// where the walk ends, walking back where it starts.
bool latitudeAt(HeldRecord* record, const NodeTableView& table, uint32_t feature, int32_t position, int32_t* latitude) {
  const int32_t point = fTgxRecFeaturePoint(record, feature, static_cast<uint32_t>(position));
  if (point < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(point)) || point >= table.header().pointCount)
    return false;
  *latitude = table.position(static_cast<uint32_t>(point)).y;
  return true;
}

// The map record and node table that candidates are walked in. Most
// candidates at a node lie in one record, so both are kept from one
// candidate to the next while the record stays the same.
class WalkRecord {
 public:
  WalkRecord(RouteContext* ctx, const RecordRef& ref, PinnedTable table)
      : ctx_(ctx), ref_(ref), table_(std::move(table)) {}
  ~WalkRecord() { release(); }
  WalkRecord(const WalkRecord&) = delete;
  WalkRecord& operator=(const WalkRecord&) = delete;

  // Walks from position in step; fromArrival: the walk starts at the link's
  // arrival (backward expansion).
  int32_t walk(const RecordRef& ref, uint32_t feature, int32_t position, int32_t step, int32_t level, bool fromArrival,
               WalkedLink* out) {
    if (!table_ || compareRecordRefs(ref_, ref) != 0) {
      release();
      held_.emplace(ctx_->reader, ref);
      if (!*held_) {
        release();
        return internalError();
      }
      const int32_t got = NodeTableGet(ctx_, ref, keyLevelOf(ref), &table_);
      if (got < 1) {
        release();
        return got < 0 ? got : internalError();
      }
      ref_ = ref;
    } else if (!held_) {
      // The table came from the caller; the record is fetched on first use.
      held_.emplace(ctx_->reader, ref);
      if (!*held_) {
        release();
        return internalError();
      }
    }
    const int32_t walked = NodeTableWalk(ctx_, held_->get(), table_.view(), feature, position, step, level, &out->end);
    if (walked < 0) return walked;
    if (out->end.steps == 0) return internalError();
    int32_t arrivalLatitude = out->end.point.y;
    if (fromArrival && !latitudeAt(held_->get(), table_.view(), feature, position, &arrivalLatitude))
      return internalError();
    out->length = walkLength(out->end, distanceScaleAt(arrivalLatitude));
    return 1;
  }

  // Lets go of the table, then of the record.
  void release() {
    table_.reset();
    held_.reset();
  }

 private:
  RouteContext* ctx_;
  RecordRef ref_{};
  std::optional<HeldRecordGuard> held_;
  PinnedTable table_;
};

// Where current is expanded: forward the node at which it arrives,
// backward the node it leaves, found by walking it back.
struct ExpansionNode {
  int32_t position = 0;  // on the current link's feature
  uint32_t point = 0;    // in the current record
  BinPoint at{};
  int32_t currentCost = 0;  // backward: the current link's own cost and time cost
  int32_t currentTime = 0;
};

// 1 with the node, 0 when the current link cannot be walked back, or a
// negative code.
int32_t locateNode(RouteContext* ctx, const Successor& current, const ExpandRequest& request,
                   const NodeTableView& table, HeldRecord* record, ExpansionNode* out) {
  const uint32_t feature = successorFeature(current);
  const bool along = successorAlong(current);
  const int32_t shift = ctx->costShift;
  out->position = static_cast<int32_t>(successorArrival(current));
  if (!request.forward) {
    int32_t arrivalLatitude = 0;
    if (!latitudeAt(record, table, feature, out->position, &arrivalLatitude)) return internalError();
    WalkEnd back;
    const int32_t walked =
        NodeTableWalk(ctx, record, table, feature, out->position, along ? -1 : 1, request.level, &back);
    if (walked < 0) return walked;
    if (back.steps == 0) return 0;
    out->position = back.position;
    const int32_t length = walkLength(back, distanceScaleAt(arrivalLatitude));
    const FeatureEntry& fe = table.feature(feature);
    out->currentCost = linkCost(shift, length, along ? fe.alongCostA : fe.againstCostA);
    if (out->currentCost < 0) return PATHWERK_ERR_OVERFLOW;
    if (inTimeMode(ctx)) out->currentTime = linkCost(shift, length, along ? fe.alongCostB : fe.againstCostB);
  }
  const int32_t point = fTgxRecFeaturePoint(record, feature, static_cast<uint32_t>(out->position));
  if (point < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(point)) || point >= table.header().pointCount)
    return internalError();
  out->point = static_cast<uint32_t>(point);
  out->at = table.position(out->point);
  return 1;
}

// Time mode: the time cost added on reaching successor s of candidate c,
// turn included. Forward it is the successor's own, its time-dependent
// attributes evaluated at the time it is reached; backward the current
// link's. 0 or a negative code.
int32_t successorTime(RouteContext* ctx, WalkRecord* walker, const TurnCandidate& c, const Successor& s,
                      const ExpandRequest& request, int32_t turnCost, int32_t currentTime, int32_t* out) {
  const bool along = successorAlong(s);
  int32_t linkTime = request.forward ? linkCost(ctx->costShift, s.length, s.costB) : currentTime;
  if (request.forward && (c.dirWord[along ? kAlong : kAgainst] & kDirTimed)) {
    walker->release();  // one record held at a time
    HeldRecordGuard record(ctx->reader, c.ref);
    if (!record) return internalError();
    TravelHalf half;
    const int32_t e =
        EvaluateLink(ctx, record.get(), c.feature, along, s.length, linkTime, kTimedIterations, &half, &linkTime);
    if (e < 0) return e;
  }
  return addRunningTime(request, turnCost, linkTime, out);
}

}  // namespace

// The index of the current link's own end among the candidates gathered at
// its node (that end leaves the node towards the link's other end), or -1.
int32_t incomingLink(const std::vector<TurnCandidate>& candidates, const Successor& current, int32_t nodePosition,
                     bool forward) {
  const int32_t step = (forward == successorAlong(current)) ? -1 : 1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TurnCandidate& c = candidates[i];
    if (compareRecordRefs(c.ref, current.ref) == 0 && c.feature == successorFeature(current) &&
        c.position == nodePosition && c.step == step)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// The successor that candidate c names once walked: forward it leaves the
// node and arrives at the walk's end, backward it arrives at the node.
// 0 or -128.
int32_t fillSuccessor(const TurnCandidate& c, const WalkedLink& walked, const ExpandRequest& request,
                      const BinPoint& node, bool timeMode, Successor* out) {
  const bool candidateAlong = c.travelsAlong(request.forward);
  const int32_t arrival = request.forward ? walked.end.position : c.position;
  const int32_t departure = request.forward ? c.position : walked.end.position;
  if (static_cast<uint32_t>(arrival) > kMaxStartPosition || departure < 0 || departure > 0xffff) return internalError();
  const int32_t dir = candidateAlong ? kAlong : kAgainst;
  const int32_t linkLevel = directionLevel(c.dirWord[dir]);

  Successor& s = *out;
  s = Successor{};
  s.ref = c.ref;
  s.linkWord = (c.feature & kLinkFeatureMask) | (static_cast<uint32_t>(arrival) << kLinkPositionShift) |
               (candidateAlong ? kLinkAlong : 0) | (static_cast<uint32_t>(request.level & 7) << kLinkLevelShift);
  s.flagWord = request.level < linkLevel ? 1u : 0u;
  s.end = request.forward ? walked.end.point : node;
  s.departure = static_cast<uint32_t>(departure);
  s.length = walked.length;
  s.costA = c.costA[dir];
  s.costB = timeMode ? c.costB[dir] : 0;
  s.packed = ((c.dirWord[dir] & kDirRestricted) ? kPackedRestricted : 0) |
             (static_cast<uint32_t>(std::max(linkLevel, 0) & 15) << kPackedLevelShift) |
             (static_cast<uint32_t>(c.sector) << kPackedSectorShift);
  if (timeMode) s.packed |= (c.dirWord[dir] & (kDirTimed | kDirTimed2)) << kPackedTimeShift;
  return 0;
}

int32_t addRunningTime(const ExpandRequest& request, int32_t turnCost, int32_t linkTime, int32_t* out) {
  if (linkTime < 0) return PATHWERK_ERR_OVERFLOW;
  // The running time may be negative (a target seed takes off the part
  // of its segment beyond the target); only its growth past the 32-bit
  // range is an overflow.
  const int64_t running = int64_t{request.forward ? request.startTime : request.endTime} + turnCost + linkTime;
  if (running > kMaxCost) return PATHWERK_ERR_OVERFLOW;
  return addCosts(linkTime, turnCost, out) ? 0 : PATHWERK_ERR_OVERFLOW;
}

int32_t admittedTurnCost(const RouteContext* ctx, const TurnCandidate& c) {
  if (c.verdict == kBarred || c.verdict == kExcluded || (c.verdict == kRestricted && !restrictionsIgnored(ctx)))
    return -1;
  const int32_t model = ctx->costModel.turn[c.sector];
  return model < 0 ? -1 : model >> ctx->costShift;
}

int32_t addConditions(const ExpandRequest& request, const TurnCandidate& c, Successor* s) {
  if (!request.alloc) return 0;
  for (const RestrictionEntry& item : c.travelItems(request.forward, false)) {
    const int32_t inserted =
        ConditionListInsert(request.alloc, request.allocContext, item.identifier, item.kind, &s->conditions);
    if (inserted < 0) return inserted;
  }
  return 0;
}

int32_t EvaluateLink(RouteContext* ctx, HeldRecord* record, uint32_t feature, bool along, int32_t length,
                     int32_t timeCost, int32_t iterationLimit, TravelHalf* out, int32_t* outTimeCost) {
  return evaluateLinkTravel(
      ctx, [&](AttributeScratch* scratch) { return readFeatureTravel(ctx, record, feature, scratch); }, along, length,
      timeCost, iterationLimit, out, outTimeCost);
}

int32_t evaluateLinkTravel(RouteContext* ctx, const std::function<int32_t(AttributeScratch*)>& readTravel, bool along,
                           int32_t length, int32_t timeCost, int32_t iterationLimit, TravelHalf* out,
                           int32_t* outTimeCost) {
  auto scratch = std::make_unique<AttributeScratch>();
  int32_t time = timeCost;
  for (int32_t pass = 0;; ++pass) {
    const int32_t read = readTravel(scratch.get());
    if (read < 0) return read;
    *out = along ? scratch->travel.along : scratch->travel.against;
    if (out->level < 0 || !inTimeMode(ctx)) break;
    const int32_t next = linkCost(ctx->costShift, length, out->costB);
    const bool timed = (out->flags & PATHWERK_TRAVEL_TIMED) != 0;
    const bool changed = next != time;
    time = next;
    if (!timed || !changed || pass + 1 >= iterationLimit) break;
  }
  if (outTimeCost) *outTimeCost = time;
  return 0;
}

int32_t ExpandNode(RouteContext* ctx, const Successor& current, const ExpandRequest& request, Successor* out,
                   int32_t* timeCosts, int32_t* costs, int32_t capacity) {
  if (!ctx || !out || !costs || capacity < 0) return PATHWERK_ERR_ARGUMENT;
  const int32_t shift = ctx->costShift;
  const bool timeMode = inTimeMode(ctx);
  if (timeMode && !timeCosts) return PATHWERK_ERR_ARGUMENT;
  int32_t fromFile = 0;
  const int32_t served = connExpandNode(ctx, current, request, out, timeCosts, costs, capacity, &fromFile);
  if (served != 0) return served < 0 ? served : fromFile;

  PinnedTable table;
  const int32_t got = NodeTableGet(ctx, current.ref, keyLevelOf(current.ref), &table);
  if (got < 1) return got < 0 ? got : internalError();
  if (successorFeature(current) >= table.view().header().featureCount) return internalError();
  // The current record stays held into gathering, which visits the node's
  // own point first and lets go of it before any other record.
  std::optional<HeldRecordGuard> held;
  held.emplace(ctx->reader, current.ref);
  if (!*held) return internalError();
  ExpansionNode node;
  const int32_t located = locateNode(ctx, current, request, table.view(), held->get(), &node);
  if (located < 1) return located;

  ExpansionScratch& scratch = expansionScratchOf(ctx);
  Borrowed<std::vector<TurnCandidate>> lent(&scratch.candidates, &scratch.candidatesLent);
  std::vector<TurnCandidate>& candidates = *lent;
  DirectionCounters counters;
  const int32_t gathered =
      GatherCoincident(ctx, current.ref, table.view(), node.point, request.level, &candidates, &counters, &held);
  if (gathered < 0) return gathered;
  TurnQuery query;
  query.forward = request.forward;
  query.strict = request.strict;
  query.level = request.level;
  query.pathConditions = current.conditions;
  query.incoming = incomingLink(candidates, current, node.position, request.forward);
  if (query.incoming < 0) return internalError();
  const int32_t evaluated = MarkTurns(ctx, &candidates, query, counters);
  if (evaluated < 0) return evaluated;

  int32_t n = 0;
  // Most candidates lie in the current record: the walker starts with its table.
  WalkRecord walker(ctx, current.ref, std::move(table));
  for (const TurnCandidate& c : candidates) {
    const int32_t turnCost = admittedTurnCost(ctx, c);
    if (turnCost < 0) continue;
    if (n >= capacity) return internalError();

    // Forward the candidate leaves the node and is walked to its arrival;
    // backward it arrives at the node and is walked back to its departure.
    WalkedLink walked;
    const int32_t w = walker.walk(c.ref, c.feature, c.position, c.step, request.level, !request.forward, &walked);
    if (w < 0) return w;
    Successor& s = out[n];
    const int32_t filled = fillSuccessor(c, walked, request, node.at, timeMode, &s);
    if (filled < 0) return filled;
    const int32_t ownCost = request.forward ? linkCost(shift, walked.length, s.costA) : node.currentCost;
    if (ownCost < 0) return PATHWERK_ERR_OVERFLOW;
    if (!addCosts(ownCost, turnCost, &costs[n])) return PATHWERK_ERR_OVERFLOW;
    if (timeMode) {
      const int32_t timed = successorTime(ctx, &walker, c, s, request, turnCost, node.currentTime, &timeCosts[n]);
      if (timed < 0) return timed;
    }
    if (const int32_t added = addConditions(request, c, &s); added < 0) return added;
    ++n;
  }
  return n;
}

}  // namespace pathwerk
