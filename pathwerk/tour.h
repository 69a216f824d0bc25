// Tours through intermediate stops: the estimate tables, the search for the
// best stop order over them, and the routing of the winning order's legs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "route_context.h"

namespace pathwerk {

// A leg cost in a table: an estimate until a search has made it real.
struct LegEntry {
  int32_t cost = 0;
  bool real = false;
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The options of all stops numbered in one run, stop by stop, and the three
// tables of leg costs between them: origins to each option, option to
// option (square, row = the option left), each option to the targets.
struct TourTables {
  int32_t stopCount = 0;
  int64_t optionCount = 0;
  std::vector<int32_t> stopOf;       // by option number
  std::vector<int32_t> optionOf;     // the option's index within its stop
  std::vector<int64_t> firstOption;  // by stop, then the option count
  std::unique_ptr<LegEntry[], FreeDeleter> fromOrigins, between, toTargets;

  LegEntry& leg(int64_t from, int64_t to) { return between[from * optionCount + to]; }
  const LegEntry& leg(int64_t from, int64_t to) const { return between[from * optionCount + to]; }
};

// Numbers the options and allocates the tables (every entry an estimate of
// 0): 1, or -3 when a table cannot be had (its size included).
int32_t allocateTourTables(const TourStop* stops, int32_t stopCount, TourTables* tables);

// Fills every table entry that an order can use with LegEstimate: 1 or a
// negative code (-15 an estimate that does not fit a cost).
int32_t estimateTourTables(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const TourStop* stops,
                           const RouteRecord* targets, int32_t targetCount, TourTables* tables);

// The straight-line estimate of a leg from any of the points left to any of
// the points arrived at, weighted by word 49 and costed at the reader's
// minimum cost: the estimate, or -15 when it does not fit a cost.
int32_t LegEstimate(const RouteContext* ctx, int32_t minCost, const std::vector<BinPoint>& leave,
                    const std::vector<BinPoint>& arrive);

// The option numbers of an order, one per stop in visiting order.
using StopOrder = std::vector<int32_t>;

// The order of least total over the current table values, the first in
// option numbering order among equal totals: 1 with *order and *total, -1
// aborted, -15 a sum that overflows. *nodes counts the choices (or steps)
// visited. The subset programme answers wherever it provably gives what the
// branch and bound gives; the branch and bound everywhere else.
int32_t BestStopOrder(const TourTables& tables, bool reorder, const volatile uint8_t* abortFlag, StopOrder* order,
                      int32_t* total, int64_t* nodes);
// The depth-first branch and bound that defines the order: options tried in
// numbering order, a choice skipped once its cost is not below the best
// total known, a later order taken only when its total is lower.
int32_t branchAndBoundOrder(const TourTables& tables, bool reorder, const volatile uint8_t* abortFlag, StopOrder* order,
                            int32_t* total, int64_t* nodes);
// The same order by a dynamic programme over the sets of stops visited,
// for tables whose entries are non-negative and whose orders cannot sum
// beyond kMaxCost (it does not check them); with reorder, for sets of at
// most 21 bits.
int32_t subsetOrder(const TourTables& tables, bool reorder, const volatile uint8_t* abortFlag, StopOrder* order,
                    int32_t* total, int64_t* nodes);

// One tour try at the current cost shift: the total record count with the
// legs kept in the handle, 0 when a leg has no route, or a negative code
// (-15 asks for a retry with a larger shift).
int32_t TourCore(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const TourStop* stops,
                 int32_t stopCount, const RouteRecord* targets, int32_t targetCount, bool reorder);

}  // namespace pathwerk
