// BestStopOrder: a depth-first branch and bound over the stop orders of a
// tour and the option taken at each stop.
#include "cost_arithmetic.h"
#include "tour.h"

namespace pathwerk {

int32_t BestStopOrder(const TourTables& tables, bool reorder, const volatile uint8_t* abortFlag, StopOrder* order,
                      int32_t* total, int64_t* nodes) {
  const int32_t depthCount = tables.stopCount;
  const int32_t optionCount = static_cast<int32_t>(tables.optionCount);
  // At each depth: the option chosen, the next option number to try and
  // the cost up to and including the choice. The walk is kept on explicit
  // stacks, so that a long list of stops cannot exhaust the call stack.
  StopOrder choice(depthCount);
  std::vector<int32_t> next(static_cast<size_t>(depthCount) + 1), costTo(static_cast<size_t>(depthCount) + 1);
  std::vector<bool> used(depthCount);
  bool found = false;
  int32_t best = 0;
  // Options of stop k only, in the given order; else every unused stop.
  auto firstCandidate = [&](int32_t depth) {
    return reorder ? 0 : static_cast<int32_t>(tables.firstOption[depth]);
  };
  auto candidateEnd = [&](int32_t depth) {
    return reorder ? optionCount : static_cast<int32_t>(tables.firstOption[depth + 1]);
  };
  int32_t depth = 0;
  next[0] = firstCandidate(0);
  for (;;) {
    if (abortFlag && *abortFlag) return PATHWERK_ERR_ABORTED;
    if (depth == depthCount) {
      int32_t sum;
      if (!addCosts(costTo[depth - 1], tables.toTargets[choice[depth - 1]].cost, &sum)) return PATHWERK_ERR_OVERFLOW;
      // The first complete order is taken; a later one only when cheaper.
      if (!found || sum < best) {
        found = true;
        best = sum;
        *order = choice;
      }
      used[tables.stopOf[choice[--depth]]] = false;
      continue;
    }
    int32_t o = next[depth];
    const int32_t end = candidateEnd(depth);
    while (o < end && used[tables.stopOf[o]]) ++o;
    if (o == end) {
      if (depth == 0) break;
      used[tables.stopOf[choice[--depth]]] = false;
      continue;
    }
    next[depth] = o + 1;
    ++*nodes;
    int32_t cost = tables.fromOrigins[o].cost;
    if (depth > 0) {
      if (!addCosts(costTo[depth - 1], tables.leg(choice[depth - 1], o).cost, &cost)) return PATHWERK_ERR_OVERFLOW;
      if (found && cost >= best) continue;
    }
    choice[depth] = o;
    costTo[depth] = cost;
    used[tables.stopOf[o]] = true;
    ++depth;
    if (depth < depthCount) next[depth] = firstCandidate(depth);
  }
  *total = best;
  return 1;
}

}  // namespace pathwerk
