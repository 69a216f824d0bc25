// Annex objects and their blocks: a client's data in the reader's arena,
// attached to cached record parts and told when it leaves them.
#include <limits>
#include <new>

#include "annex.h"
#include "arena.h"
#include "guard.h"
#include "handle.h"
#include "map_source.h"
#include "record_envelope.h"

namespace geodex {

namespace {

bool isAnnex(const TgxAnnex* annex) { return annex && annex->magic == kAnnexMagic && handleIsValid(annex->owner); }

Arena& arenaOf(const TgxAnnex* annex) { return *Arena::fromHandle(annex->owner->arena); }

AnnexBlockHeader* headerOf(void* area) { return static_cast<AnnexBlockHeader*>(area) - 1; }

bool isLive(uint32_t mark) { return mark == TGX_ANNEX_DETACHED || mark == TGX_ANNEX_ATTACHED; }

// The block behind a client's area when it is an allocated arena block of
// this annex whose mark is one of the accepted ones; nullptr otherwise. The
// arena is asked first, so that a stray pointer is not read through.
AnnexBlockHeader* blockOf(TgxAnnex* annex, void* area, bool (*accepts)(uint32_t mark)) {
  if (!area) return nullptr;
  AnnexBlockHeader* block = headerOf(area);
  if (arenaOf(annex).lockCountOf(block) < 0) return nullptr;
  return block->annex == annex && accepts(block->mark) ? block : nullptr;
}

// The cached part a ref names, looked up without making it recently used.
DecodedPartEntry* cachedPart(Geodexer* handle, const RecordRef& ref) {
  if (ref.source >= handle->sourceCount) return nullptr;
  TgxCacheHeader& cache = handle->sources[ref.source]->caches.parts;
  if (!handle->sources[ref.source]->caches.ready) return nullptr;
  DecodedPartEntry probe{};
  probe.recordKey = ref.key;
  probe.part = ref.part;
  FcBtiNode* found = nullptr;
  if (FcBtiFindForce(&cache.tree, &probe, 0, &found, 0) != 1) return nullptr;
  return reinterpret_cast<DecodedPartEntry*>(found);
}

// Takes an attached block off its part's list: true when it was there. The
// block is detached afterwards in any case.
bool detach(Geodexer* handle, AnnexBlockHeader* block) {
  bool found = false;
  if (block->mark == TGX_ANNEX_ATTACHED) {
    if (DecodedPartEntry* part = cachedPart(handle, block->ref)) {
      auto* head = static_cast<AnnexBlockHeader*>(part->annexes);
      if (head == block) {
        part->annexes = block->next;
        found = true;
      }
      for (AnnexBlockHeader* b = head; b && !found; b = b->next) {
        if (b->next == block) {
          b->next = block->next;
          found = true;
        }
      }
    }
  }
  block->next = nullptr;
  block->mark = TGX_ANNEX_DETACHED;
  return found;
}

// Frees a block whatever its counts, without telling its client.
void dispose(Arena& arena, AnnexBlockHeader* block) {
  while (arena.unlock(block) > 0) {
  }
  while (arena.dropUser(block) > 1) {
  }
  block->mark = kBlockFreed;
  arena.clearCallback(block);
  arena.release(block);
}

// The arena wants an annex block's room (or it was freed with TgxTagT5): it
// leaves its part, and its client may read it during the call, locked and
// marked freed so that nothing the client does can free it twice. Blocks are
// never inserted through this callback and never moved.
int32_t annexArenaCallback(void* payload, void* moved, uintptr_t context) {
  auto* annex = reinterpret_cast<TgxAnnex*>(context);
  if (!payload || moved) return -1;
  Arena& arena = arenaOf(annex);
  if (arena.clearCallback(payload) != 1) return -1;
  auto* block = static_cast<AnnexBlockHeader*>(payload);
  detach(annex->owner, block);
  block->mark = kBlockFreed;
  arena.lock(block);
  annex->client(clientArea(block), nullptr, annex->clientContext);
  arena.unlock(block);
  return arena.release(block);
}

template <typename Body>
int32_t onAnnex(TgxAnnex* annex, Body body) {
  if (!isAnnex(annex)) return GEODEX_ERR_ARGUMENT;
  annex->owner->lastError = 0;
  return guarded(annex->owner, body);
}

// Runs body(block) for a block of the annex with an accepted mark; -2
// otherwise.
template <typename Body>
int32_t onBlock(TgxAnnex* annex, void* area, bool (*accepts)(uint32_t), Body body) {
  return onAnnex(annex, [&]() -> int32_t {
    AnnexBlockHeader* block = blockOf(annex, area, accepts);
    return block ? body(block) : fail(annex->owner, GEODEX_ERR_ARGUMENT);
  });
}

bool detachedOnly(uint32_t mark) { return mark == TGX_ANNEX_DETACHED; }

// Reads the part that ref names with the block locked, since reading may
// evict and the block must not be among what goes; unlocked again also when
// the read throws.
PartResult readLocked(TgxAnnex* annex, AnnexBlockHeader* block, const RecordRef& ref, PartRead* read) {
  struct Unlock {
    Arena& arena;
    AnnexBlockHeader* block;
    ~Unlock() { arena.unlock(block); }
  };
  Arena& arena = arenaOf(annex);
  arena.lock(block);
  const Unlock unlock{arena, block};
  Geodexer* handle = annex->owner;
  uint32_t offset = 0, end = 0;
  return readRecordPart(handle, handle->sources[ref.source], ref.key, ref.part, handle->blockReadKb, read, &offset,
                        &end);
}

int32_t attach(TgxAnnex* annex, const RecordRef& ref, AnnexBlockHeader* block) {
  Geodexer* handle = annex->owner;
  if (ref.source >= handle->sourceCount) return fail(handle, GEODEX_ERR_ARGUMENT);
  PartRead read;
  if (readLocked(annex, block, ref, &read) != PartResult::kRead) return fail(handle, GEODEX_ERR_UNRESOLVED);
  auto* part = static_cast<DecodedPartEntry*>(read.block);
  block->next = nullptr;
  if (auto* last = static_cast<AnnexBlockHeader*>(part->annexes)) {
    while (last->next) last = last->next;
    last->next = block;
  } else {
    part->annexes = block;
  }
  block->ref = ref;
  block->mark = TGX_ANNEX_ATTACHED;
  return 1;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

TgxAnnex* TgxAx1(Geodexer* handle, TgxAnnexFn callback, uintptr_t context) {
  if (!handleIsValid(handle)) return nullptr;
  return guarded(handle, [&]() -> TgxAnnex* {
    handle->lastError = 0;
    if (!callback) {
      fail(handle, GEODEX_ERR_ARGUMENT);
      return nullptr;
    }
    Arena* arena = Arena::fromHandle(handle->arena);
    void* room = arena ? arena->allocate(sizeof(TgxAnnex), nullptr, true) : nullptr;
    if (!room) {
      fail(handle, GEODEX_ERR_MEMORY);
      return nullptr;
    }
    auto* annex = new (room) TgxAnnex();
    annex->owner = handle;
    annex->arenaCallback = TgxEvictCallback{annexArenaCallback, reinterpret_cast<uintptr_t>(annex)};
    annex->client = callback;
    annex->clientContext = context;
    return annex;
  });
}

int32_t TgxAx2(TgxAnnex* annex) {
  if (!isAnnex(annex)) return 0;
  return onAnnex(annex, [&]() -> int32_t {
    Arena& arena = arenaOf(annex);
    // Blocks left behind would call into the freed object when evicted.
    void* next = nullptr;
    for (void* p = arena.nextWithCallback(&annex->arenaCallback, nullptr); p; p = next) {
      next = arena.nextWithCallback(&annex->arenaCallback, p);
      auto* block = static_cast<AnnexBlockHeader*>(p);
      detach(annex->owner, block);
      dispose(arena, block);
    }
    annex->magic = 0;
    arena.unlock(annex);
    arena.release(annex);
    return 1;
  });
}

void* TgxAx5(TgxAnnex* annex, int32_t bytes) {
  if (!isAnnex(annex)) return nullptr;
  Geodexer* handle = annex->owner;
  handle->lastError = 0;
  if (bytes < 1) {
    fail(handle, GEODEX_ERR_ARGUMENT);
    return nullptr;
  }
  return guarded(handle, [&]() -> void* {
    const uint64_t total = uint64_t{sizeof(AnnexBlockHeader)} + static_cast<uint64_t>(bytes);
    void* room = total <= std::numeric_limits<uint32_t>::max()
                     ? arenaOf(annex).allocate(static_cast<uint32_t>(total), &annex->arenaCallback, false)
                     : nullptr;
    if (!room) {
      fail(handle, GEODEX_ERR_MEMORY);
      return nullptr;
    }
    auto* block = new (room) AnnexBlockHeader{annex, nullptr, TGX_ANNEX_DETACHED, RecordRef{}};
    return clientArea(block);
  });
}

int32_t TgxAx3(TgxAnnex* annex, const RecordRef* ref, void* area) {
  return onBlock(annex, area, detachedOnly, [&](AnnexBlockHeader* block) {
    return ref ? attach(annex, *ref, block) : fail(annex->owner, GEODEX_ERR_ARGUMENT);
  });
}

int32_t TgxAx4(TgxAnnex* annex, void* area) {
  return onBlock(annex, area, isLive,
                 [&](AnnexBlockHeader* block) -> int32_t { return detach(annex->owner, block) ? 1 : 0; });
}

int32_t TgxAnnexFree(TgxAnnex* annex, void* area) {
  return onBlock(annex, area, detachedOnly, [&](AnnexBlockHeader* block) -> int32_t {
    Arena& arena = arenaOf(annex);
    block->mark = kBlockFreed;
    const int32_t released = arena.clearCallback(block);
    if (released != 1) {
      block->mark = TGX_ANNEX_DETACHED;
      return released;
    }
    return arena.release(block);
  });
}

int32_t TgxAx6(TgxAnnex* annex, void* area) {
  return onBlock(annex, area, isLive, [&](AnnexBlockHeader* block) { return arenaOf(annex).lock(block); });
}

int32_t TgxAx7(TgxAnnex* annex, void* area) {
  return onBlock(annex, area, isLive, [&](AnnexBlockHeader* block) { return arenaOf(annex).unlock(block); });
}

int32_t TgxAx8(TgxAnnex* annex, void* area, int32_t where) {
  return onBlock(annex, area, isLive, [&](AnnexBlockHeader* block) { return arenaOf(annex).touch(block, where); });
}

}  // extern "C"
