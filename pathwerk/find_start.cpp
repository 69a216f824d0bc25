// What every find does before its first try.
#include "internal_error.h"
#include "route_context.h"

namespace pathwerk {

namespace {

constexpr int32_t kNoInterpretationCost = 0x7fffffff;

}  // namespace

int32_t beginFind(RouteContext* ctx) {
  const int32_t refreshed = refreshSourceBoxes(ctx);
  if (refreshed < 0) return refreshed;
  ctx->costShift = 0;
  const int32_t minCost = fTgxRdrMinCost(ctx->reader);
  if (minCost < 0) return internalError();
  if (minCost == kNoInterpretationCost) return PATHWERK_ERR_ATTRIBUTES;
  return 1;
}

}  // namespace pathwerk
