// PathwerkFind: the tries of a route search with their cost shifts.
#include "export_guard.h"
#include "internal_error.h"
#include "search.h"

namespace pathwerk {

int32_t findRoute(RouteContext* ctx, const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                  int32_t targetCount) {
  if (ctx->costShift < 0) return internalError();
  if (ctx->retryCount < 1) return 0;
  const int32_t begun = beginFind(ctx);
  if (begun < 0) {
    clearRoute(ctx);
    return begun;
  }
  int32_t result = PATHWERK_ERR_OVERFLOW;
  for (int32_t attempt = 0; attempt < ctx->retryCount; ++attempt) {
    // Costs that overflow are tried again at a coarser scale.
    if (attempt > 0) ctx->costShift += kRetryShift;
    result = SearchCore(ctx, origins, originCount, targets, targetCount);
    if (result != PATHWERK_ERR_OVERFLOW) break;
  }
  endFind(ctx);
  return result;
}

}  // namespace pathwerk

using namespace pathwerk;

extern "C" int32_t PathwerkFind(RouteContext* handle, const RouteRecord* origins, int32_t originCount,
                                const RouteRecord* targets, int32_t targetCount) {
  // The heap may refuse a container of the search or of node expansion; the
  // search's owners free what it held on the way out of the guard.
  return guardHandle(handle, [&] {
    if (!origins || !targets || originCount < 1 || targetCount < 1) {
      dropFailedRoute(handle);
      return PATHWERK_ERR_ARGUMENT;
    }
    return findRoute(handle, origins, originCount, targets, targetCount);
  });
}
