// The route handle's reusable expansion lists.
#include "expansion_scratch.h"

namespace pathwerk {

ExpansionScratch& expansionScratchOf(RouteContext* ctx) {
  if (!ctx->expansionScratch) ctx->expansionScratch = new ExpansionScratch;
  return *ctx->expansionScratch;
}

void DestroyExpansionScratch(ExpansionScratch* scratch) { delete scratch; }

}  // namespace pathwerk
