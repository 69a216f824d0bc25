// The annex blocks that clients attach to a cached record part leave with it.
#include "annex.h"

namespace geodex {

// One block at a time from the head, so that whatever a client does in its
// call (freeing its block, detaching or freeing others of this list) leaves
// the list consistent for the next step. The block stays allocated: its
// client frees it now or later.
void detachPartAnnexes(TgxCacheHeader&, DecodedPartEntry& part) {
  while (auto* block = static_cast<AnnexBlockHeader*>(part.annexes)) {
    part.annexes = block->next;
    block->next = nullptr;
    block->mark = TGX_ANNEX_DETACHED;
    const TgxAnnex* annex = block->annex;
    annex->client(clientArea(block), nullptr, annex->clientContext);
  }
}

}  // namespace geodex
