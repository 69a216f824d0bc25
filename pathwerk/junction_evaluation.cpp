// Time mode: joining the two halves of a route where they meet. Each half
// was costed with the times its own side knew; once both are known, the
// time-dependent links are evaluated again at the times of the whole route
// until the route's time settles.
#include "internal_error.h"
#include "search.h"

namespace pathwerk {

namespace {

constexpr uint32_t kPredTimeFlags = kPredTimed | kPredTimedB;

// What walking a half back from its meeting label to its seed tells.
struct Half {
  Label* seed = nullptr;
  int32_t labels = 0;
  int32_t timeSum = 0;
  bool timed = false;   // some link of it depends on the time
  bool marked = false;  // only the predecessor-chain search can join it
  int32_t cost = 0;
};

// Walks the half through slot 0, linking each parent forward to the label
// it leads to.
int32_t walkBack(const SearchState& s, Label* meeting, Half* half) {
  const int32_t limit = static_cast<int32_t>(s.sequence) + 1;
  for (Label* label = meeting;;) {
    PredecessorEntry* p = label->pred[0];
    if (!p || ++half->labels > limit) return internalError();
    if (!addCosts(half->timeSum, p->secondCost, &half->timeSum)) return PATHWERK_ERR_OVERFLOW;
    if (p->packed & kPredTimeFlags) half->timed = true;
    if (((p->packed & kPredTimed) && !(p->packed & kPredTimed2)) ||
        ((p->packed & kPredTimedB) && !(p->packed & kPredTimedB2)))
      half->marked = true;
    if (!p->parent) {
      half->seed = label;
      return 0;
    }
    p->parent->forward = label;
    label = p->parent;
  }
}

void setFurther(PredecessorEntry* p, bool further) {
  p->packed = further ? (p->packed | kPredFurther) : (p->packed & ~kPredFurther);
}

// Walks a half forward from its seed to its meeting label at the route's
// time cost: 1 with half->cost and half->timeSum, 0 when the half cannot be
// travelled so (the fall-back), or a negative code.
int32_t walkForward(SearchState& s, int32_t side, Label* meeting, int32_t timeCost, Half* half) {
  Label* label = half->seed;
  PredecessorEntry* p = label->pred[0];
  int32_t k = label->cost, r = label->secondSum;
  if (side == 0 && (p->packed & kPredTimed) && !(p->packed & kPredTimed2)) {
    ChainStep step;
    const int32_t t = ChainTransition(s, true, nullptr, *p, *label, 0, timeCost, true, 2, &step);
    if (t < 0) return t;
    if (!step.found) return 0;
    k = step.cost;
    r = step.timeCost;
    setFurther(p, step.further);
  }
  bool further = side == 0 ? (p->packed & kPredFurther) != 0 : true;
  for (int32_t steps = 1; label != meeting; ++steps) {
    Label* next = label->forward;
    if (!next || steps > half->labels) return internalError();
    p = next->pred[0];
    if (!(p->packed & kPredTimeFlags)) {
      if (!addCosts(k, p->linkCost, &k) || !addCosts(r, p->secondCost, &r)) return PATHWERK_ERR_OVERFLOW;
    } else {
      // Side 0 knows the time before the link, side 1 the time after it.
      int32_t rest;
      if (!addCosts(timeCost, -r, &rest)) return PATHWERK_ERR_OVERFLOW;
      ChainStep step;
      const int32_t t = side == 0 ? ChainTransition(s, true, label, *p, *next, r, rest, true, 2, &step)
                                  : ChainTransition(s, false, label, *p, *next, rest, r, true, 2, &step);
      if (t < 0) return t;
      if (!step.found) return 0;
      if (!addCosts(k, step.cost, &k) || !addCosts(r, step.timeCost, &r)) return PATHWERK_ERR_OVERFLOW;
      setFurther(p, step.further);
    }
    // From the seed towards the meeting a half may leave the links with the
    // further flag but not enter them again.
    const bool linkFurther = (p->packed & kPredFurther) != 0;
    if (linkFurther && !further) return 0;
    further = linkFurther;
    label = next;
  }
  half->cost = k;
  half->timeSum = r;
  return 1;
}

}  // namespace

int32_t JunctionEvaluation(SearchState& s, Label* meeting0, Label* meeting1, int32_t passLimit, Junction* out) {
  *out = Junction{};
  Label* meeting[2] = {meeting0, meeting1};
  Half half[2];
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t walked = walkBack(s, meeting[side], &half[side]);
    if (walked < 0) return walked;
  }
  if (half[0].marked && half[1].marked) return PATHWERK_ERR_ATTRIBUTES;
  int32_t timeCost;
  if (!addCosts(half[0].timeSum, half[1].timeSum, &timeCost)) return PATHWERK_ERR_OVERFLOW;
  if (!half[0].timed && !half[1].timed) {
    if (!addCosts(meeting0->cost, meeting1->cost, &out->cost)) return PATHWERK_ERR_OVERFLOW;
    out->found = true;
    out->timeCost = timeCost;
    return 0;
  }

  int32_t fallback = -1;
  for (int32_t pass = 0; pass < passLimit && fallback < 0; ++pass) {
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t walked = walkForward(s, side, meeting[side], timeCost, &half[side]);
      if (walked < 0) return walked;
      if (walked == 0) {
        fallback = side;
        break;
      }
    }
    if (fallback >= 0) break;
    int32_t total;
    if (!addCosts(half[0].timeSum, half[1].timeSum, &total)) return PATHWERK_ERR_OVERFLOW;
    if (total == timeCost) break;
    timeCost = total;
  }

  if (fallback < 0) {
    if (!addCosts(half[0].cost, half[1].cost, &out->cost)) return PATHWERK_ERR_OVERFLOW;
    out->found = true;
    out->timeCost = timeCost;
  } else {
    // Only a half with a link that is time-dependent without the second
    // time flag may look for another chain among its labels' other ways in;
    // for any other half the meeting cannot be joined.
    if (!half[fallback].marked) return 0;
    out->fallbackSide = fallback;
    const int32_t searched = PredecessorChainSearch(s, false, fallback, meeting[fallback], meeting[1 - fallback],
                                                    &out->found, &out->cost, &out->timeCost);
    if (searched < 0) return searched;
  }
  if (out->found) {
    if (out->cost < 0) out->cost = 0;
    if (out->timeCost < 0) out->timeCost = 0;
  }
  return 0;
}

}  // namespace pathwerk
