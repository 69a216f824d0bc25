// The annex blocks that clients attach to a cached record part leave with it.
#include "record_cache.h"

namespace geodex {

// Annex blocks are not attached anywhere yet, so a part's list is always
// empty; the annex blocks' own detach and owner callback go here, one block
// at a time, before the part's block is freed.
void detachPartAnnexes(TgxCacheHeader&, DecodedPartEntry& part) { part.annexes = nullptr; }

}  // namespace geodex
