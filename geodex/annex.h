// Annex objects and the blocks a client attaches to cached record parts.
// Layout and rules: docs/geodex-arena.md, "Annex blocks".
#pragma once

#include <cstdint>

#include "geodex.h"
#include "record_cache.h"

namespace geodex {

inline constexpr uint32_t kAnnexMagic = 0xfade2ace;
inline constexpr uint32_t kBlockFreed = 0;

// In front of every client area, at the start of the block's arena payload.
struct AnnexBlockHeader {
  TgxAnnex* annex;
  AnnexBlockHeader* next;  // the next block attached to the same part
  uint32_t mark;           // TGX_ANNEX_DETACHED, TGX_ANNEX_ATTACHED or kBlockFreed
  RecordRef ref;           // the part it is (or was last) attached to
};

inline void* clientArea(AnnexBlockHeader* block) { return block + 1; }

}  // namespace geodex

// Locked in the arena; blocks refer to it through arenaCallback.
struct TgxAnnex {
  uint32_t magic = geodex::kAnnexMagic;
  Geodexer* owner = nullptr;
  TgxEvictCallback arenaCallback{};  // context: this object
  TgxAnnexFn client = nullptr;
  uintptr_t clientContext = 0;
};
