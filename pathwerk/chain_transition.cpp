// One transition of a predecessor chain evaluated again at the times that
// the chain around it gives.
#include "held_record_guard.h"
#include "internal_error.h"
#include "search.h"

namespace pathwerk {

namespace {

constexpr int32_t kExpandCapacity = 32;

// The window (start, end) widened by t towards the travel direction of the
// chain: (start - t, end + t) forward, (start + t, end - t) against it.
bool widen(bool forward, int32_t start, int32_t end, int32_t t, int32_t* outStart, int32_t* outEnd) {
  return forward ? addCosts(start, -t, outStart) && addCosts(end, t, outEnd)
                 : addCosts(start, t, outStart) && addCosts(end, -t, outEnd);
}

// A seed's own link: forward it is evaluated again, against the travel
// direction it stands as it was seeded.
int32_t seedTransition(SearchState& s, bool forward, const PredecessorEntry& entry, Label& label, int32_t passLimit,
                       ChainStep* out) {
  if (!forward) {
    out->found = true;
    out->cost = label.cost;
    out->timeCost = label.secondSum;
    return 0;
  }
  RouteContext* ctx = s.ctx;
  HeldRecordGuard held(ctx->reader, label.id.ref);
  if (!held) return internalError();
  TravelHalf half;
  int32_t time = label.secondSum;
  const int32_t evaluated = EvaluateLink(ctx, held.get(), label.feature(), label.along(), entry.length, label.secondSum,
                                         passLimit, &half, &time);
  if (evaluated < 0) return evaluated;
  if (half.level < 0) return 0;
  const int32_t cost = linkCost(ctx->costShift, entry.length, half.costA);
  if (!costFits(cost)) return PATHWERK_ERR_OVERFLOW;
  out->found = true;
  out->cost = cost;
  out->timeCost = time;
  out->usable = !((half.flags & PATHWERK_TRAVEL_TIMED) && !(half.flags & PATHWERK_TRAVEL_TIMED2));
  out->further = (half.flags & PATHWERK_TRAVEL_RESTRICTED) != 0;
  return 0;
}

// The successor of previous's expansion that is label's link over entry.
int32_t matchingSuccessor(const Successor* successors, int32_t n, const Label& label, const PredecessorEntry& entry) {
  for (int32_t i = 0; i < n; ++i) {
    const Successor& c = successors[i];
    if (compareRecordRefs(c.ref, label.id.ref) == 0 && successorFeature(c) == label.feature() &&
        successorArrival(c) == label.position() && successorAlong(c) == label.along() && c.length == entry.length)
      return i;
  }
  return -1;
}

}  // namespace

int32_t ChainTransition(SearchState& s, bool forward, Label* previous, const PredecessorEntry& entry, Label& label,
                        int32_t startTime, int32_t endTime, bool singlePass, int32_t passLimit, ChainStep* out) {
  *out = ChainStep{};
  // The junction evaluation gives the window itself; the chain search
  // widens it by the link's own time.
  int32_t start = startTime, end = endTime;
  if (!singlePass && !widen(forward, startTime, endTime, entry.secondCost, &start, &end)) return PATHWERK_ERR_OVERFLOW;
  if (!previous) return seedTransition(s, forward, entry, label, passLimit, out);

  Successor successors[kExpandCapacity];
  int32_t costs[kExpandCapacity], times[kExpandCapacity];
  const int32_t passes = singlePass ? 1 : passLimit;
  for (int32_t pass = 0; pass < passes; ++pass) {
    ExpandRequest request;
    request.level = static_cast<int32_t>((entry.packed >> kPredSearchLevelShift) & 15);
    request.forward = forward;
    request.startTime = start;
    request.endTime = end;
    request.alloc = searchAllocHook;
    request.allocContext = s.memory.get();
    const int32_t n = ExpandNode(s.ctx, labelLink(*previous), request, successors, times, costs, kExpandCapacity);
    if (n < 0) return (n == PATHWERK_ERR_INTERNAL && s.memory->remaining == 0) ? PATHWERK_ERR_MEMORY : n;
    const int32_t i = matchingSuccessor(successors, n, label, entry);
    *out = ChainStep{};
    if (i < 0) return 0;
    const uint32_t packed = successors[i].packed;
    out->found = true;
    out->usable = !((packed & kPackedTimed) && !(packed & kPackedTimed2));
    out->secondOk = !((packed & kPackedTimedB) && !(packed & kPackedTimedB2));
    out->further = (packed & kPackedRestricted) != 0;
    out->cost = costs[i];
    out->timeCost = times[i];
    if (pass + 1 < passes && !widen(forward, startTime, endTime, times[i], &start, &end)) return PATHWERK_ERR_OVERFLOW;
  }
  return 0;
}

}  // namespace pathwerk
