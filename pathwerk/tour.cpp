// PathwerkFindTour and the legs it keeps: the verification of the best
// stop order by real searches, then the routing of its legs.
#include <algorithm>
#include <chrono>

#include "export_guard.h"
#include "internal_error.h"
#include "search.h"
#include "tour.h"

namespace pathwerk {

namespace {

// The searches that make estimates real are many, and they only have to
// rank the orders: a heuristic weight of at least this keeps each short.
constexpr int32_t kVerifyingWeight = 200;
constexpr int32_t kNoStop = -1;
constexpr int32_t kMaxScaleShift = 31;

using Clock = std::chrono::steady_clock;

int64_t nanosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// Puts the caller's control block back on every way out.
class ControlRestore {
 public:
  explicit ControlRestore(RouteContext* ctx) : ctx_(ctx), saved_(ctx->control) {}
  ~ControlRestore() { ctx_->control = saved_; }
  ControlRestore(const ControlRestore&) = delete;
  ControlRestore& operator=(const ControlRestore&) = delete;
  const RouteControl& saved() const { return saved_; }

 private:
  RouteContext* ctx_;
  RouteControl saved_;
};

// Legs being routed, freed with their records unless handed to the handle.
class OwnedLegs {
 public:
  ~OwnedLegs() {
    for (int32_t i = 0; i < count_; ++i) std::free(legs_[i].records);
    std::free(legs_);
  }
  bool allocate(int64_t count) {
    legs_ = static_cast<TourLeg*>(std::calloc(static_cast<size_t>(count), sizeof(TourLeg)));
    return legs_ != nullptr;
  }
  // The next leg, counted as owned from now on.
  TourLeg& add() { return legs_[count_++]; }
  void handTo(RouteContext* ctx) {
    ctx->legs = legs_;
    ctx->legCount = count_;
    legs_ = nullptr;
    count_ = 0;
  }

 private:
  TourLeg* legs_ = nullptr;
  int32_t count_ = 0;
};

// A set of route records: the origins, the targets, or one side of an option.
struct RecordSet {
  const RouteRecord* records;
  int32_t count;
};

bool tourArgumentsValid(const RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const TourStop* stops,
                        int32_t stopCount, const RouteRecord* targets, int32_t targetCount) {
  if (!origins || originCount < 1 || stopCount < 0 || (!stops && stopCount > 0) || !targets || targetCount < 1 ||
      ctx->control.tourWeight < 0)
    return false;
  // Every option is checked before anything starts: an estimate over no
  // records, or a search from none, has no meaning.
  for (int32_t s = 0; s < stopCount; ++s) {
    if (!stops[s].options || stops[s].optionCount < 1) return false;
    for (int32_t o = 0; o < stops[s].optionCount; ++o) {
      const TourStopOption& option = stops[s].options[o];
      if (!option.arrive || !option.leave || option.arriveCount < 1 || option.leaveCount < 1) return false;
    }
  }
  return true;
}

// Routes one leg into *leg: under the caller's control, and when that
// finds nothing under the verifying control that found the leg before.
// The record count or a negative code.
int32_t TourLegSearch(RouteContext* ctx, RecordSet from, RecordSet to, const RouteControl& verifying, TourLeg* leg) {
  int32_t result = SearchCore(ctx, from.records, from.count, to.records, to.count);
  if (result == 0) {
    const RouteControl callers = ctx->control;
    ctx->control = verifying;
    result = SearchCore(ctx, from.records, from.count, to.records, to.count);
    ctx->control = callers;
    // The same search found this leg while the order was verified.
    if (result == 0) return internalError();
  }
  if (result < 0) return result;
  leg->records = ctx->route;
  leg->count = ctx->routeCount;
  leg->cost = ctx->routeCost;
  ctx->route = nullptr;
  ctx->routeCount = 0;
  ctx->routeCost = -1;
  return result;
}

class Tour {
 public:
  Tour(RouteContext* ctx, RecordSet origins, const TourStop* stops, int32_t stopCount, RecordSet targets)
      : ctx_(ctx), origins_(origins), stops_(stops), stopCount_(stopCount), targets_(targets) {}

  // Where leg k of the order starts and ends, and its table entry.
  RecordSet from(const StopOrder& order, int32_t k) const {
    if (k == 0) return origins_;
    const TourStopOption& o = option(order[k - 1]);
    return {o.leave, o.leaveCount};
  }
  RecordSet to(const StopOrder& order, int32_t k) const {
    if (k == stopCount_) return targets_;
    const TourStopOption& o = option(order[k]);
    return {o.arrive, o.arriveCount};
  }
  LegEntry& entry(const StopOrder& order, int32_t k) {
    if (k == 0) return tables.fromOrigins[order[0]];
    if (k == stopCount_) return tables.toTargets[order[k - 1]];
    return tables.leg(order[k - 1], order[k]);
  }
  const TourStopOption& option(int32_t number) const {
    return stops_[tables.stopOf[number]].options[tables.optionOf[number]];
  }

  // Until the best order over the tables rests on real costs only, makes
  // the estimated legs of the best order real: 1 with the order, or the
  // first result below 1.
  int32_t verify(bool reorder, StopOrder* order) {
    TourFigures& figures = ctx_->lastTour;
    for (;;) {
      ++figures.passes;
      int32_t total = 0;
      const Clock::time_point ordering = Clock::now();
      const int32_t found = BestStopOrder(tables, reorder, ctx_->abortFlag, order, &total, &figures.orderNodes);
      figures.orderNanoseconds += nanosecondsSince(ordering);
      if (found < 0) return found;
      bool allReal = true;
      for (int32_t k = 0; k <= stopCount_; ++k) {
        LegEntry& leg = entry(*order, k);
        if (leg.real) continue;
        allReal = false;
        const RecordSet a = from(*order, k), b = to(*order, k);
        const Clock::time_point searching = Clock::now();
        const int32_t searched = SearchCore(ctx_, a.records, a.count, b.records, b.count);
        figures.legSearchNanoseconds += nanosecondsSince(searching);
        ++figures.legSearches;
        if (searched < 1) return searched;
        leg = LegEntry{ctx_->routeCost, true};
      }
      if (allReal) return 1;
    }
  }

  // Routes the legs of the order under the caller's control and keeps them
  // in the handle: the total record count or a negative code.
  int32_t route(const StopOrder& order, const RouteControl& verifying) {
    const Clock::time_point start = Clock::now();
    OwnedLegs legs;
    if (!legs.allocate(int64_t{stopCount_} + 1)) return PATHWERK_ERR_MEMORY;
    int32_t records = 0;
    for (int32_t k = 0; k <= stopCount_; ++k) {
      TourLeg& leg = legs.add();
      const int32_t routed = TourLegSearch(ctx_, from(order, k), to(order, k), verifying, &leg);
      if (routed < 0) return routed;
      leg.stop = k == stopCount_ ? kNoStop : tables.stopOf[order[k]];
      leg.option = k == stopCount_ ? kNoStop : tables.optionOf[order[k]];
      if (!addCosts(records, routed, &records)) return internalError();
    }
    clearRoute(ctx_);
    legs.handTo(ctx_);
    ctx_->lastTour.routingNanoseconds = nanosecondsSince(start);
    return records;
  }

  TourTables tables;

 private:
  RouteContext* ctx_;
  RecordSet origins_;
  const TourStop* stops_;
  int32_t stopCount_;
  RecordSet targets_;
};

// The single leg of a tour without stops: PathwerkFind's result.
int32_t findAsSingleLeg(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                        int32_t targetCount) {
  const int32_t found = findRoute(ctx, origins, originCount, targets, targetCount);
  if (found < 1) return found;
  OwnedLegs legs;
  if (!legs.allocate(1)) {
    clearRoute(ctx);
    return PATHWERK_ERR_MEMORY;
  }
  legs.add() = TourLeg{ctx->route, ctx->routeCount, kNoStop, kNoStop, ctx->routeCost};
  ctx->route = nullptr;
  clearRoute(ctx);
  legs.handTo(ctx);
  return found;
}

}  // namespace

int32_t TourCore(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const TourStop* stops,
                 int32_t stopCount, const RouteRecord* targets, int32_t targetCount, bool reorder) {
  clearRoute(ctx);
  ctx->lastTour = TourFigures{};
  Tour tour(ctx, {origins, originCount}, stops, stopCount, {targets, targetCount});
  int32_t result = allocateTourTables(stops, stopCount, &tour.tables);
  if (result == 1) result = estimateTourTables(ctx, origins, originCount, stops, targets, targetCount, &tour.tables);
  if (result < 0) return result;
  const ControlRestore restore(ctx);
  RouteControl verifying = restore.saved();
  verifying.heuristicWeight = std::max(verifying.heuristicWeight, kVerifyingWeight);
  ctx->control = verifying;
  StopOrder order;
  result = tour.verify(reorder, &order);
  if (result < 1) return result;
  ctx->control = restore.saved();
  return tour.route(order, verifying);
}

}  // namespace pathwerk

using namespace pathwerk;

extern "C" {

int32_t PathwerkFindTour(RouteContext* handle, const RouteRecord* origins, int32_t originCount, const TourStop* stops,
                         int32_t stopCount, const RouteRecord* targets, int32_t targetCount, int32_t reorder) {
  return guardHandle(handle, [&] {
    if (!tourArgumentsValid(handle, origins, originCount, stops, stopCount, targets, targetCount)) {
      dropFailedRoute(handle);
      return PATHWERK_ERR_ARGUMENT;
    }
    if (handle->costShift < 0) {
      dropFailedRoute(handle);
      return internalError();
    }
    if (handle->retryCount < 1) return 0;
    if (stopCount == 0) return findAsSingleLeg(handle, origins, originCount, targets, targetCount);
    const int32_t begun = beginFind(handle);
    int32_t result = begun < 0 ? begun : PATHWERK_ERR_OVERFLOW;
    for (int32_t attempt = 0; begun > 0 && attempt < handle->retryCount; ++attempt) {
      // Costs that overflow are tried again at a coarser scale.
      if (attempt > 0) handle->costShift += kRetryShift;
      result = TourCore(handle, origins, originCount, stops, stopCount, targets, targetCount, reorder != 0);
      if (result != PATHWERK_ERR_OVERFLOW) break;
    }
    endFind(handle);
    if (result <= 0) dropFailedRoute(handle);
    return result;
  });
}

int32_t PathwerkRetrieveTour(RouteContext* handle, const TourLeg** legs, int32_t* legCount, int32_t* scale) {
  return guardHandle(handle, [&] {
    if (!legs || !legCount || !scale) return PATHWERK_ERR_ARGUMENT;
    if (handle->routeShift < 0) return internalError();
    if (handle->legCount < 1 || !handle->legs) return 0;
    *legs = handle->legs;
    *legCount = handle->legCount;
    // A scale of 2^31 or more does not fit the result word.
    *scale = handle->routeShift >= kMaxScaleShift ? 0 : (1 << handle->routeShift);
    return 1;
  });
}

int32_t PathwerkLengthTour(RouteContext* handle, int32_t leg) {
  return guardHandle(handle, [&] {
    if (leg < 0) return PATHWERK_ERR_ARGUMENT;
    if (handle->legCount < 1 || !handle->legs) return PATHWERK_ERR_ABORTED;
    // An index equal to the count is past the last leg as well.
    if (leg >= handle->legCount) return PATHWERK_ERR_ARGUMENT;
    return RouteLength(handle->reader, handle->legs[leg].records, handle->legs[leg].count);
  });
}

}  // extern "C"
