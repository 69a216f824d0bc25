// Turn evaluation at a node: the roads through it, the turn from the
// incoming link onto each candidate and the candidate's verdict.
#include "turn_evaluation.h"
#include "internal_error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

namespace pathwerk {

namespace {

constexpr int32_t kPairingKinds = 4;
// The gatherers refuse a node with more candidates than this.
constexpr size_t kMaxCandidates = 2 * kMaxLinkEnds;

// Union of road groups; the lower index names a merged group. Fixed-size, as
// every node expansion pairs its roads.
struct RoadGroups {
  std::array<int32_t, kMaxCandidates> parent;
  explicit RoadGroups(size_t n) { std::iota(parent.begin(), parent.begin() + static_cast<std::ptrdiff_t>(n), 0); }
  int32_t find(int32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void merge(int32_t a, int32_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// What pairing compares of a candidate, read once rather than in every pair.
struct PairingView {
  BinAngle featureHeading;
  int32_t kind;  // capped to the pairing table
};

bool sideTestApplies(const RouteContext* ctx, const TurnQuery& q, const DirectionCounters& counters) {
  const uint32_t sum = counters.byKind[0] + counters.byKind[1] + counters.byKind[2];
  const uint32_t ends = sum & 0xff;
  return sum != counters.byKind[0] && ends >= 3 && ends <= 64 && !q.multiWay && ctx->control.sideTest != 0 && !q.exempt;
}

// The admissible turns lie between the bisectors of the two roads' second
// headings; the side byte chooses which bound a turn may not cross.
bool crossesBisector(const RouteContext* ctx, BinAngle incomingSecondHeading, const TurnCandidate& c) {
  const int64_t h = normaliseAngle(static_cast<int64_t>(c.secondHeading) - incomingSecondHeading);
  const int64_t upper = (h + kHalfTurn) / 2;
  const int64_t lower = upper - kHalfTurn;
  return ctx->control.side != 0 ? c.turn > upper : c.turn < lower;
}

// A point where the incoming feature meets no other road: its one other end
// there is the feature's own next stretch. Manoeuvre items name turns from
// one road onto another, and the items a feature carries reach every one of
// its stretches, so between two of its own stretches they bar nothing.
bool withinOneFeature(const std::vector<TurnCandidate>& cs) {
  return cs.size() == 2 && compareRecordRefs(cs[0].ref, cs[1].ref) == 0 && cs[0].feature == cs[1].feature &&
         cs[0].position == cs[1].position;
}

}  // namespace

BinAngle normaliseAngle(int64_t angle) {
  // The full turn is a power of two, so the residue of the angle shifted by
  // half a turn is its low bits (two's complement wraps like the modulo).
  static_assert((kFullTurn & (kFullTurn - 1)) == 0);
  const uint64_t shifted = (static_cast<uint64_t>(angle) + kHalfTurn) & static_cast<uint64_t>(kFullTurn - 1);
  return static_cast<BinAngle>(static_cast<int64_t>(shifted) - kHalfTurn);
}

BinAngle stretchHeading(const BinPoint& from, const BinPoint& to, int32_t cosine) {
  const int64_t dx = static_cast<int64_t>(to.x) - from.x;
  const int64_t dy = static_cast<int64_t>(to.y) - from.y;
  const int64_t scaled = (dx * cosine) / FC_RATIO_ONE;
  return FcAtan2(static_cast<int32_t>(dy), static_cast<int32_t>(scaled));
}

// Of equal scores the first candidate is the partner. cs holds at most
// kMaxCandidates (MarkTurns checks it; the gatherers refuse more).
void PairRoads(RouteContext* ctx, std::vector<TurnCandidate>& cs, bool forward) {
  const size_t n = std::min(cs.size(), kMaxCandidates);
  std::array<PairingView, kMaxCandidates> view;
  // Candidates by direction index, each list in candidate order.
  std::array<std::array<int32_t, kMaxCandidates>, 2> byDirection;
  std::array<size_t, 2> directionCount = {};
  for (size_t i = 0; i < n; ++i) {
    view[i] = {cs[i].featureHeading, std::min(cs[i].kind(forward), kPairingKinds - 1)};
    const int32_t direction = cs[i].directionIndex();
    byDirection[direction][directionCount[direction]++] = static_cast<int32_t>(i);
  }
  RoadGroups groups(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t other = 1 - cs[i].directionIndex();
    int64_t bestScore = INT64_MAX;
    int32_t best = -1;
    BinAngle bestDifference = 0;
    const int32_t* penalties = &ctx->pairingPenalty[view[i].kind * kPairingKinds];
    for (size_t k = 0; k < directionCount[other]; ++k) {
      const int32_t j = byDirection[other][k];
      const BinAngle difference = normaliseAngle(static_cast<int64_t>(view[i].featureHeading) - view[j].featureHeading);
      const int64_t score = std::llabs(difference) + penalties[view[j].kind];
      if (score < bestScore) {
        bestScore = score;
        best = j;
        bestDifference = difference;
      }
    }
    if (best < 0) continue;
    cs[i].secondHeading = bestDifference;
    groups.merge(static_cast<int32_t>(i), best);
  }
  for (size_t i = 0; i < n; ++i) cs[i].group = groups.find(static_cast<int32_t>(i));
}

namespace {

// The turn from the incoming link onto each candidate at one node, for one
// query.
class TurnJudge {
 public:
  TurnJudge(RouteContext* ctx, const std::vector<TurnCandidate>& cs, const TurnQuery& q,
            const DirectionCounters& counters)
      : ctx_(ctx),
        q_(q),
        incoming_(cs[q.incoming]),
        timeMode_(inTimeMode(ctx)),
        ignoreRestrictions_(restrictionsIgnored(ctx)),
        sideTest_(sideTestApplies(ctx, q, counters)),
        noTurn_(withinOneFeature(cs)),
        incomingItems_(incoming_.travelItems(q.forward, true)) {}

  // Reads the incoming link's manoeuvre items: 0 or a negative code.
  int32_t begin() {
    if (incomingItems_.empty()) return 0;
    const int32_t in = ManeuverItemsIn(incomingItems_, q_.forward, timeMode_, q_.pathConditions, &maneuvers_);
    return in < 0 ? in : 0;
  }

  // Sets the candidate's turn, sector and verdict: 1 kept, 0 excluded by
  // the query, or a negative code.
  int32_t judge(TurnCandidate& c) {
    if (c.level(q_.forward) < q_.level) return 0;
    uint8_t road = c.group == incoming_.group
                       ? (c.directionIndex() != incoming_.directionIndex() ? kContinues : kBackAlong)
                       : kTurnsOff;
    if (q_.strict && road != kContinues) return 0;
    bool restricted = false, barred = false;
    if (c.restricted(q_.forward) && !ignoreRestrictions_) {
      if (q_.strict) return 0;
      restricted = true;
    }
    const int64_t away = q_.forward ? static_cast<int64_t>(c.heading) - incoming_.heading
                                    : static_cast<int64_t>(incoming_.heading) - c.heading;
    c.turn = normaliseAngle(away - kHalfTurn);
    c.sector = turnSector(c.turn);
    if (c.turn == -kHalfTurn || ctx_->costModel.turn[c.sector] < 0) {
      if (q_.strict) return 0;
      barred = true;
    }
    const std::vector<RestrictionEntry>& items = c.travelItems(q_.forward, false);
    if (!noTurn_ && (!incomingItems_.empty() || !items.empty())) {
      bool continues = false;
      const int32_t tested =
          ManeuverItemsTest(items, q_.forward, timeMode_, maneuvers_, ctx_->control.turnSwitches, &continues);
      if (tested < 0) return tested;
      c.continuesManeuver = continues;
      if (tested == kBarred)
        barred = true;
      else if (tested == kTurnsOff)
        road = kTurnsOff;
      if (q_.strict && tested != kContinues) return 0;
    }
    if (sideTest_ && crossesBisector(ctx_, incoming_.secondHeading, c)) {
      if (q_.strict) return 0;
      barred = true;
    }
    c.verdict = barred ? uint8_t{kBarred} : (restricted ? uint8_t{kRestricted} : road);
    c.flags |= 0x2;
    return 1;
  }

 private:
  RouteContext* ctx_;
  const TurnQuery& q_;
  const TurnCandidate& incoming_;
  const bool timeMode_;
  const bool ignoreRestrictions_;
  const bool sideTest_;
  const bool noTurn_;
  const std::vector<RestrictionEntry>& incomingItems_;
  IncomingManeuvers maneuvers_;
};

}  // namespace

int32_t MarkTurns(RouteContext* ctx, std::vector<TurnCandidate>* candidates, const TurnQuery& q,
                  const DirectionCounters& counters) {
  std::vector<TurnCandidate>& cs = *candidates;
  if (q.incoming < 0 || q.incoming >= static_cast<int32_t>(cs.size()) || cs.size() > kMaxCandidates)
    return internalError();
  if (!q.paired) PairRoads(ctx, cs, q.forward);
  TurnJudge judge(ctx, cs, q, counters);
  if (const int32_t begun = judge.begin(); begun < 0) return begun;
  int32_t continuing = 0;
  // The incoming link is judged by none, and its verdict is set last: the
  // judge reads it.
  for (int32_t i = 0; i < static_cast<int32_t>(cs.size()); ++i) {
    if (i == q.incoming) continue;
    TurnCandidate& c = cs[i];
    const int32_t judged = judge.judge(c);
    if (judged < 0) return judged;
    if (judged == 0)
      c.verdict = kExcluded;
    else if (c.verdict == kContinues)
      ++continuing;
  }
  cs[q.incoming].verdict = kExcluded;
  return continuing;
}

int32_t EvaluateTurns(RouteContext* ctx, std::vector<TurnCandidate>* candidates, const TurnQuery& q,
                      const DirectionCounters& counters) {
  const int32_t continuing = MarkTurns(ctx, candidates, q, counters);
  if (continuing < 0) return continuing;
  std::erase_if(*candidates, [](const TurnCandidate& c) { return c.verdict == kExcluded; });
  return continuing;
}

}  // namespace pathwerk
