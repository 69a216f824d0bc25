// The estimate tables of a tour: straight-line leg costs between the
// origins, the options of the stops and the targets.
#include <algorithm>
#include <limits>

#include "cost_arithmetic.h"
#include "internal_error.h"
#include "tour.h"

namespace pathwerk {

namespace {

constexpr int64_t kPercent = 100;

// calloc of count entries: null when the size does not fit or the heap
// refuses it.
LegEntry* allocateEntries(int64_t count) {
  if (count < 0 || static_cast<uint64_t>(count) > std::numeric_limits<size_t>::max() / sizeof(LegEntry)) return nullptr;
  return static_cast<LegEntry*>(std::calloc(static_cast<size_t>(count), sizeof(LegEntry)));
}

// The first point of each record's run (leaving) or its last (arriving):
// 1, -2 a record whose run the reader cannot give, -3 out of memory.
int32_t outerPoints(Geodexer* reader, const RouteRecord* records, int32_t count, bool first,
                    std::vector<BinPoint>* points) {
  points->clear();
  for (int32_t i = 0; i < count; ++i) {
    const RouteRecord& r = records[i];
    BinPoint* run = nullptr;
    const int32_t n =
        TgxBinFeaturePoints(reader, r.ref.key, r.ref.source | (uint32_t{r.ref.part} << 16),
                            r.feature | (uint32_t{r.firstPoint} << 16), r.lastPoint | (uint32_t{r.flags} << 16), &run);
    if (n == GEODEX_ERR_MEMORY) return PATHWERK_ERR_MEMORY;
    if (n < 1) return PATHWERK_ERR_ARGUMENT;
    points->push_back(first ? run[0] : run[n - 1]);
  }
  return 1;
}

}  // namespace

int32_t allocateTourTables(const TourStop* stops, int32_t stopCount, TourTables* tables) {
  int64_t n = 0;
  tables->firstOption.resize(static_cast<size_t>(stopCount) + 1);
  for (int32_t s = 0; s < stopCount; ++s) {
    tables->firstOption[s] = n;
    n += stops[s].optionCount;
  }
  tables->firstOption[stopCount] = n;
  tables->stopCount = stopCount;
  tables->optionCount = n;
  // The square table's size is formed in 64 bits: a count whose square does
  // not fit is refused as memory the heap cannot give.
  int64_t square = 0;
  if (__builtin_mul_overflow(n, n, &square)) return PATHWERK_ERR_MEMORY;
  tables->between.reset(allocateEntries(square));
  if (!tables->between) return PATHWERK_ERR_MEMORY;
  tables->fromOrigins.reset(allocateEntries(n));
  tables->toTargets.reset(allocateEntries(n));
  if (!tables->fromOrigins || !tables->toTargets) return PATHWERK_ERR_MEMORY;
  tables->stopOf.resize(static_cast<size_t>(n));
  tables->optionOf.resize(static_cast<size_t>(n));
  for (int32_t s = 0; s < stopCount; ++s)
    for (int32_t o = 0; o < stops[s].optionCount; ++o) {
      const int64_t number = tables->firstOption[s] + o;
      tables->stopOf[number] = s;
      tables->optionOf[number] = o;
    }
  return 1;
}

int32_t LegEstimate(const RouteContext* ctx, int32_t minCost, const std::vector<BinPoint>& leave,
                    const std::vector<BinPoint>& arrive) {
  const int64_t weight = ctx->control.tourWeight;
  if (weight == 0) return 0;
  int32_t d = kMaxCost;
  for (const BinPoint& a : leave)
    for (const BinPoint& b : arrive) {
      const int32_t distance = FcDistance(&a, &b);
      if (distance < 0) return internalError();
      d = std::min(d, distance);
    }
  // Both products are formed in 64 bits; the smaller one, which rounds d
  // down to hundreds first, stands where the exact one would leave 32 bits.
  int64_t weighted = int64_t{d} * weight;
  weighted = weighted <= kMaxCost ? weighted / kPercent : d / kPercent * weight;
  if (weighted > kMaxCost) return PATHWERK_ERR_OVERFLOW;
  const int32_t estimate = linkCost(ctx->costShift, static_cast<int32_t>(weighted), minCost);
  return costFits(estimate) ? estimate : PATHWERK_ERR_OVERFLOW;
}

int32_t estimateTourTables(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const TourStop* stops,
                           const RouteRecord* targets, int32_t targetCount, TourTables* tables) {
  const int32_t minCost = fTgxRdrMinCost(ctx->reader);
  if (minCost < 0) return internalError();
  const int64_t n = tables->optionCount;
  std::vector<std::vector<BinPoint>> leaving(static_cast<size_t>(n)), arriving(static_cast<size_t>(n));
  std::vector<BinPoint> fromOrigins, intoTargets;
  int32_t result = outerPoints(ctx->reader, origins, originCount, true, &fromOrigins);
  if (result == 1) result = outerPoints(ctx->reader, targets, targetCount, false, &intoTargets);
  for (int64_t i = 0; i < n && result == 1; ++i) {
    const TourStopOption& option = stops[tables->stopOf[i]].options[tables->optionOf[i]];
    result = outerPoints(ctx->reader, option.leave, option.leaveCount, true, &leaving[i]);
    if (result == 1) result = outerPoints(ctx->reader, option.arrive, option.arriveCount, false, &arriving[i]);
  }
  if (result != 1) return result;
  auto fill = [&](LegEntry& entry, const std::vector<BinPoint>& leave, const std::vector<BinPoint>& arrive) {
    const int32_t estimate = LegEstimate(ctx, minCost, leave, arrive);
    if (estimate < 0) return estimate;
    entry = LegEntry{estimate, false};
    return 1;
  };
  for (int64_t i = 0; i < n; ++i) {
    if ((result = fill(tables->fromOrigins[i], fromOrigins, arriving[i])) < 0) return result;
    if ((result = fill(tables->toTargets[i], leaving[i], intoTargets)) < 0) return result;
    // No order leaves a stop for another option of the same stop.
    for (int64_t j = 0; j < n; ++j)
      if (tables->stopOf[i] != tables->stopOf[j] && (result = fill(tables->leg(i, j), leaving[i], arriving[j])) < 0)
        return result;
  }
  return 1;
}

}  // namespace pathwerk
