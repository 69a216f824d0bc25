// C exports of the record caches.
#include "arena.h"
#include "guard.h"
#include "record_cache.h"

using geodex::Arena;

extern "C" {

// Both the tree and, for context 0, the callback keep the header's address, so an initialised
// header must not be copied or moved. The comparison receives that address, not the caller's
// context.
int32_t tcHdrInitLocal(TgxCacheHeader* header, TgxArena* arena, TgxEvictFn callback, FcCompare compare,
                       uintptr_t context) {
  if (header == nullptr || arena == nullptr || callback == nullptr || compare == nullptr) return -1;
  header->arena = arena;
  header->evict.fn = callback;
  header->evict.context = context != 0 ? context : reinterpret_cast<uintptr_t>(header);
  return FcBtiInit(&header->tree, compare, reinterpret_cast<uintptr_t>(header), 0);
}

TgxCacheHeader* TgxTcT1(TgxArena* handle, TgxEvictFn callback, FcCompare compare, uintptr_t context) {
  Arena* arena = Arena::fromHandle(handle);
  if (arena == nullptr || callback == nullptr || compare == nullptr) return nullptr;
  // The header block has no eviction callback and starts out locked; on success it stays locked,
  // so its address holds.
  auto* cache = static_cast<TgxCacheHeader*>(arena->allocate(sizeof(TgxCacheHeader), nullptr, true));
  if (cache == nullptr) return nullptr;
  if (tcHdrInitLocal(cache, handle, callback, compare, context) <= 0) {
    arena->unlock(cache);
    arena->release(cache);
    return nullptr;
  }
  return cache;
}

void* TgxTcT2(TgxCacheHeader* cache, const uint8_t* entryHeader, uint32_t headerBytes, const uint8_t* source,
              int32_t compressed, uint32_t storedLength, uint32_t length) {
  // insertEntry can throw std::bad_alloc, which must not cross the C boundary. Without a noRoom
  // argument, a full arena and a damaged part both look like null here.
  return geodex::guarded(nullptr, [&] {
    return geodex::insertEntry(cache, entryHeader, headerBytes, source, compressed != 0, storedLength, length);
  });
}

void* TgxTcT3(TgxCacheHeader* cache, const void* key) { return geodex::findEntry(cache, key); }

}  // extern "C"
