// BestStopOrder: the order of least total over a tour's leg tables, the
// first in option numbering order among equal totals. A depth-first branch
// and bound defines it; a dynamic programme over the sets of stops visited
// finds the same order far faster where the two provably agree.
#include <algorithm>

#include "cost_arithmetic.h"
#include "tour.h"

namespace pathwerk {

namespace {

// The subset programme keeps one completion cost per set of stops visited
// and option left last; beyond this many it falls back to the branch and
// bound rather than take the memory.
constexpr int64_t kMaxSubsetStates = int64_t{1} << 21;

// Whether the branch and bound is known to give the lexicographically
// first order of least total without ever overflowing: every entry an
// order can use is non-negative (a pruned choice can then never lead to a
// cheaper order) and no order can add up to more than kMaxCost.
bool sumsAreSafe(const TourTables& t) {
  const int64_t n = t.optionCount;
  int64_t fromMax = 0, betweenMax = 0, toMax = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (t.fromOrigins[i].cost < 0 || t.toTargets[i].cost < 0) return false;
    fromMax = std::max<int64_t>(fromMax, t.fromOrigins[i].cost);
    toMax = std::max<int64_t>(toMax, t.toTargets[i].cost);
    for (int64_t j = 0; j < n; ++j) {
      if (t.stopOf[i] == t.stopOf[j]) continue;
      if (t.leg(i, j).cost < 0) return false;
      betweenMax = std::max<int64_t>(betweenMax, t.leg(i, j).cost);
    }
  }
  return fromMax + (t.stopCount - 1) * betweenMax + toMax <= kMaxCost;
}

bool subsetStatesFit(const TourTables& t, bool reorder) {
  // Every stop has an option, so this also keeps the sets within 21 bits.
  return !reorder || t.optionCount <= (kMaxSubsetStates >> t.stopCount);
}

// The options that may follow at the next depth: [first, end), without the
// stops already visited (reorder) or only those of the next stop.
struct Candidates {
  int32_t first, end;
};

}  // namespace

int32_t branchAndBoundOrder(const TourTables& tables, bool reorder, const volatile uint8_t* abortFlag, StopOrder* order,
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
  auto candidates = [&](int32_t depth) {
    return reorder ? Candidates{0, optionCount}
                   : Candidates{static_cast<int32_t>(tables.firstOption[depth]),
                                static_cast<int32_t>(tables.firstOption[depth + 1])};
  };
  int32_t depth = 0;
  next[0] = candidates(0).first;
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
    const int32_t end = candidates(depth).end;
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
    if (depth < depthCount) next[depth] = candidates(depth).first;
  }
  *total = best;
  return 1;
}

int32_t subsetOrder(const TourTables& tables, bool reorder, const volatile uint8_t* abortFlag, StopOrder* order,
                    int32_t* total, int64_t* nodes) {
  const int32_t stops = tables.stopCount;
  const int64_t n = tables.optionCount;
  // A state is the set of stops visited and the option left last; with
  // the stops in the given order the set follows from that option's stop.
  auto stopBit = [&](int64_t o) { return uint64_t{1} << tables.stopOf[o]; };
  const uint64_t all = reorder ? (uint64_t{1} << stops) - 1 : 0;
  auto state = [&](uint64_t visited, int64_t o) { return static_cast<int64_t>(visited) * n + o; };
  auto candidates = [&](int32_t stop) {
    return reorder ? Candidates{0, static_cast<int32_t>(n)}
                   : Candidates{static_cast<int32_t>(tables.firstOption[stop]),
                                static_cast<int32_t>(tables.firstOption[stop + 1])};
  };
  auto allowed = [&](uint64_t visited, int64_t o) { return !reorder || !(visited & stopBit(o)); };
  // completion[state]: the least cost from the state's option to the
  // targets through the stops not yet visited.
  std::vector<int64_t> completion(static_cast<size_t>(reorder ? (all + 1) * n : n));
  auto step = [&](uint64_t visited, int64_t from, int64_t to) {
    ++*nodes;
    const uint64_t after = reorder ? visited | stopBit(to) : 0;
    return int64_t{tables.leg(from, to).cost} + completion[state(after, to)];
  };
  // Larger sets first: every step adds a stop, so it reads a set computed
  // before (with the stops in order: later stops first).
  for (int64_t pass = reorder ? static_cast<int64_t>(all) : stops - 1; pass >= (reorder ? 1 : 0); --pass) {
    if (abortFlag && *abortFlag) return PATHWERK_ERR_ABORTED;
    const uint64_t visited = reorder ? static_cast<uint64_t>(pass) : 0;
    const int32_t nextStop = reorder ? 0 : static_cast<int32_t>(pass) + 1;
    const Candidates own = reorder ? Candidates{0, static_cast<int32_t>(n)} : candidates(static_cast<int32_t>(pass));
    for (int64_t o = own.first; o < own.end; ++o) {
      if (reorder && !(visited & stopBit(o))) continue;
      int64_t least = tables.toTargets[o].cost;
      if (reorder ? visited != all : nextStop < stops) {
        const Candidates c = candidates(nextStop);
        least = INT64_MAX;
        for (int64_t to = c.first; to < c.end; ++to)
          if (allowed(visited, to)) least = std::min(least, step(visited, o, to));
      }
      completion[state(visited, o)] = least;
    }
  }
  // The first choice at each depth that keeps the least total.
  auto leastFirst = [&](uint64_t visited, int32_t depth, int64_t from, int64_t* remaining) {
    const Candidates c = candidates(reorder ? 0 : depth);
    int64_t chosen = -1, least = INT64_MAX;
    for (int64_t to = c.first; to < c.end; ++to) {
      if (!allowed(visited, to)) continue;
      const uint64_t after = reorder ? visited | stopBit(to) : 0;
      const int64_t cost = (from < 0 ? int64_t{tables.fromOrigins[to].cost} : int64_t{tables.leg(from, to).cost}) +
                           completion[state(after, to)];
      if (cost < least) {
        least = cost;
        chosen = to;
      }
    }
    *remaining = least;
    return chosen;
  };
  order->assign(stops, 0);
  uint64_t visited = 0;
  int64_t from = -1, least = 0;
  for (int32_t depth = 0; depth < stops; ++depth) {
    int64_t remaining = 0;
    from = leastFirst(visited, depth, from, &remaining);
    if (depth == 0) least = remaining;
    (*order)[depth] = static_cast<int32_t>(from);
    if (reorder) visited |= stopBit(from);
  }
  *total = static_cast<int32_t>(least);
  return 1;
}

int32_t BestStopOrder(const TourTables& tables, bool reorder, const volatile uint8_t* abortFlag, StopOrder* order,
                      int32_t* total, int64_t* nodes) {
  if (subsetStatesFit(tables, reorder) && sumsAreSafe(tables))
    return subsetOrder(tables, reorder, abortFlag, order, total, nodes);
  return branchAndBoundOrder(tables, reorder, abortFlag, order, total, nodes);
}

}  // namespace pathwerk
