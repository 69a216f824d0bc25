// Expanding a node of the link network built from the node tables.
#include "expand_node.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "feature_walk.h"
#include "held_record_guard.h"
#include "quadix.h"
#include "route_attributes.h"
#include "turn_evaluation.h"

namespace pathwerk {

namespace {

constexpr int32_t kMaxCost = 0x7fffffff;
constexpr int32_t kPlainLengthBound = 0x80000;
constexpr int32_t kPlainFactorBound = 8192;
constexpr uint32_t kMaxStartPosition = 8191;
constexpr int32_t kTimedIterations = 2;

int32_t keyLevelOf(const RecordRef& ref) { return std::max(QuadixF1(ref.key), 0); }

// Sum of two non-negative costs; -15 beyond 0x7fffffff.
int32_t addCosts(int32_t a, int32_t b) {
  if (a < 0 || b < 0) return PATHWERK_ERR_OVERFLOW;
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > kMaxCost ? PATHWERK_ERR_OVERFLOW : static_cast<int32_t>(sum);
}

// A link is measured with the distance coefficients at the latitude of the
// node where it arrives in the travel direction, whichever side walks it, so
// that both sides give it the same length and cost. Walking forward that is
// where the walk ends, walking back where it starts.
bool latitudeAt(HeldRecord* record, const NodeTableView& table, uint32_t feature, int32_t position,
                int32_t* latitude) {
  const int32_t point = fTgxRecFeaturePoint(record, feature, static_cast<uint32_t>(position));
  if (point < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(point)) ||
      point >= table.header().pointCount)
    return false;
  *latitude = table.position(static_cast<uint32_t>(point)).y;
  return true;
}

// The walked link from a node in step: fills the successor's geometry.
struct WalkedLink {
  WalkEnd end;
  int32_t length = 0;
};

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
  int32_t walk(const RecordRef& ref, uint32_t feature, int32_t position, int32_t step, int32_t level,
               bool fromArrival, WalkedLink* out) {
    if (!table_ || CompareRecordRefs(ref_, ref) != 0) {
      release();
      held_.emplace(ctx_->reader, ref);
      if (!*held_) {
        release();
        return PATHWERK_ERR_INTERNAL;
      }
      const int32_t got = NodeTableGet(ctx_, ref, keyLevelOf(ref), &table_);
      if (got < 1) {
        release();
        return got < 0 ? got : PATHWERK_ERR_INTERNAL;
      }
      ref_ = ref;
    } else if (!held_) {
      // The table came from the caller; the record is fetched on first use.
      held_.emplace(ctx_->reader, ref);
      if (!*held_) {
        release();
        return PATHWERK_ERR_INTERNAL;
      }
    }
    const int32_t walked =
        NodeTableWalk(ctx_, held_->get(), table_.view(), feature, position, step, level, &out->end);
    if (walked < 0) return walked;
    if (out->end.steps == 0) return PATHWERK_ERR_INTERNAL;
    int32_t arrivalLatitude = out->end.point.y;
    if (fromArrival && !latitudeAt(held_->get(), table_.view(), feature, position, &arrivalLatitude))
      return PATHWERK_ERR_INTERNAL;
    out->length = WalkLength(out->end, DistanceScaleAt(arrivalLatitude));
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

}  // namespace

int32_t ScaledProduct(int32_t shift, int32_t a, int32_t b) {
  const int64_t product = (static_cast<int64_t>(a) * b) >> (shift + 8);
  return product > kMaxCost ? -1 : static_cast<int32_t>(product);
}

int32_t LinkCost(int32_t shift, int32_t length, int32_t factor) {
  if (length < 0 || factor < 0) return -1;
  if (length < kPlainLengthBound && factor < kPlainFactorBound)
    return static_cast<int32_t>((static_cast<uint32_t>(length) * static_cast<uint32_t>(factor)) >> (shift + 8));
  const int32_t scaled = ScaledProduct(shift, length, factor);
  return scaled < 0 ? kMaxCost : scaled;
}

int32_t EvaluateLink(RouteContext* ctx, HeldRecord* record, uint32_t feature, bool along, int32_t length,
                     int32_t timeCost, int32_t iterationLimit, TravelHalf* out, int32_t* outTimeCost) {
  auto scratch = std::make_unique<AttributeScratch>();
  int32_t time = timeCost;
  for (int32_t pass = 0;; ++pass) {
    const int32_t read = ReadFeatureTravel(ctx, record, feature, scratch.get());
    if (read < 0) return read;
    *out = along ? scratch->travel.along : scratch->travel.against;
    if (out->level < 0 || !TimeMode(ctx)) break;
    const int32_t next = LinkCost(ctx->costShift, length, out->costB);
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
  const uint32_t feature = SuccessorFeature(current);
  const bool along = SuccessorAlong(current);
  const int32_t shift = ctx->costShift;
  const bool timeMode = TimeMode(ctx);
  if (timeMode && !timeCosts) return PATHWERK_ERR_ARGUMENT;

  PinnedTable table;
  const int32_t got = NodeTableGet(ctx, current.ref, keyLevelOf(current.ref), &table);
  if (got < 1) return got < 0 ? got : PATHWERK_ERR_INTERNAL;
  if (feature >= table.view().header().featureCount) return PATHWERK_ERR_INTERNAL;
  const FeatureEntry& fe = table.view().feature(feature);

  // The node: forward the current link's arrival, backward its departure,
  // found by walking the link back. Backward expansion adds the current
  // link's own cost to every successor.
  int32_t nodePosition = static_cast<int32_t>(SuccessorArrival(current));
  int32_t nodePoint = -1;
  int32_t currentCost = 0, currentTime = 0;
  // The current record stays held into gathering, which visits the node's
  // own point first and lets go of it before any other record.
  std::optional<HeldRecordGuard> held;
  held.emplace(ctx->reader, current.ref);
  if (!*held) return PATHWERK_ERR_INTERNAL;
  if (!request.forward) {
    int32_t arrivalLatitude = 0;
    if (!latitudeAt(held->get(), table.view(), feature, nodePosition, &arrivalLatitude)) return PATHWERK_ERR_INTERNAL;
    WalkEnd back;
    const int32_t walked = NodeTableWalk(ctx, held->get(), table.view(), feature, nodePosition,
                                         along ? -1 : 1, request.level, &back);
    if (walked < 0) return walked;
    if (back.steps == 0) return 0;
    nodePosition = back.position;
    const int32_t length = WalkLength(back, DistanceScaleAt(arrivalLatitude));
    currentCost = LinkCost(shift, length, along ? fe.alongCostA : fe.againstCostA);
    if (currentCost < 0) return PATHWERK_ERR_OVERFLOW;
    if (timeMode) currentTime = LinkCost(shift, length, along ? fe.alongCostB : fe.againstCostB);
  }
  nodePoint = fTgxRecFeaturePoint(held->get(), feature, static_cast<uint32_t>(nodePosition));
  if (nodePoint < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(nodePoint)) ||
      nodePoint >= table.view().header().pointCount)
    return PATHWERK_ERR_INTERNAL;
  const BinPoint node = table.view().position(static_cast<uint32_t>(nodePoint));

  std::vector<TurnCandidate> candidates;
  DirectionCounters counters;
  const int32_t gathered = GatherCoincident(ctx, current.ref, table.view(), static_cast<uint32_t>(nodePoint),
                                            request.level, &candidates, &counters, &held);
  if (gathered < 0) return gathered;

  // The current link's end at the node leaves it towards the link's other end.
  const int32_t incomingStep = (request.forward == along) ? -1 : 1;
  TurnQuery query;
  query.forward = request.forward;
  query.strict = request.strict;
  query.level = request.level;
  query.pathConditions = current.conditions;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TurnCandidate& c = candidates[i];
    if (CompareRecordRefs(c.ref, current.ref) == 0 && c.feature == feature && c.position == nodePosition &&
        c.step == incomingStep) {
      query.incoming = static_cast<int32_t>(i);
      break;
    }
  }
  if (query.incoming < 0) return PATHWERK_ERR_INTERNAL;
  const int32_t evaluated = EvaluateTurns(ctx, &candidates, query, counters);
  if (evaluated < 0) return evaluated;

  int32_t n = 0;
  // Most candidates lie in the current record: the walker starts with its table.
  WalkRecord walker(ctx, current.ref, std::move(table));
  for (const TurnCandidate& c : candidates) {
    if (c.verdict == kBarred || (c.verdict == kRestricted && !RestrictionsIgnored(ctx))) continue;
    const int32_t model = ctx->costModel.turn[c.sector];
    if (model < 0) continue;
    const int32_t turnCost = model >> shift;
    if (n >= capacity) return PATHWERK_ERR_INTERNAL;

    // Forward the candidate leaves the node and is walked to its arrival;
    // backward it arrives at the node and is walked back to its departure.
    WalkedLink walked;
    const int32_t w = walker.walk(c.ref, c.feature, c.position, c.step, request.level, !request.forward, &walked);
    if (w < 0) return w;
    const bool candidateAlong = c.travelsAlong(request.forward);
    const int32_t arrival = request.forward ? walked.end.position : c.position;
    const int32_t departure = request.forward ? c.position : walked.end.position;
    if (static_cast<uint32_t>(arrival) > kMaxStartPosition || departure < 0 || departure > 0xffff)
      return PATHWERK_ERR_INTERNAL;
    const int32_t dir = candidateAlong ? kAlong : kAgainst;
    const int32_t linkLevel = DirectionLevel(c.dirWord[dir]);

    Successor& s = out[n];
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
    if (timeMode) s.packed |= (c.dirWord[dir] & (kDirTimed | kDirTimed2)) << 10;

    const int32_t linkCost = request.forward ? LinkCost(shift, walked.length, s.costA) : currentCost;
    if (linkCost < 0) return PATHWERK_ERR_OVERFLOW;
    const int32_t cost = addCosts(linkCost, turnCost);
    if (cost < 0) return cost;
    costs[n] = cost;
    if (timeMode) {
      int32_t linkTime = request.forward ? LinkCost(shift, walked.length, s.costB) : currentTime;
      if (request.forward && (c.dirWord[dir] & kDirTimed)) {
        walker.release();  // one record held at a time
        HeldRecordGuard held(ctx->reader, c.ref);
        if (!held) return PATHWERK_ERR_INTERNAL;
        TravelHalf half;
        const int32_t e = EvaluateLink(ctx, held.get(), c.feature, candidateAlong, walked.length, linkTime,
                                       kTimedIterations, &half, &linkTime);
        if (e < 0) return e;
      }
      if (linkTime < 0) return PATHWERK_ERR_OVERFLOW;
      // The running time may be negative (a target seed takes off the part
      // of its segment beyond the target); only its growth past the 32-bit
      // range is an overflow.
      const int64_t running = int64_t{request.forward ? request.startTime : request.endTime} + turnCost + linkTime;
      if (running > kMaxCost) return PATHWERK_ERR_OVERFLOW;
      const int32_t time = addCosts(linkTime, turnCost);
      if (time < 0) return time;
      timeCosts[n] = time;
    }
    if (request.alloc) {
      for (const RestrictionEntry& item : c.travelItems(request.forward, false)) {
        if (ConditionListInsert(request.alloc, request.allocContext, item.identifier, item.kind, &s.conditions) < 0)
          return PATHWERK_ERR_INTERNAL;
      }
    }
    ++n;
  }
  return n;
}

}  // namespace pathwerk
