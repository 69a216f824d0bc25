// Node-table cache: hash chains in key order, a release list for eviction,
// and byte accounting of pinned and released payloads.
#include "record_cache.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "internal_error.h"
#include "pathwerk.h"

namespace pathwerk {

struct CacheEntry {
  CacheEntry* chainNext;
  CacheEntry* chainPrevious;
  CacheEntry* newer;  // towards the newest end of the release list
  CacheEntry* older;
  RecordRef key;
  int32_t useCount;
  int32_t slot;
  int32_t size;
  uint8_t building;
  uint8_t* payload() { return reinterpret_cast<uint8_t*>(this) + kHeadBytes; }
  // The payload follows the head at a 16-byte boundary.
  static constexpr size_t kHeadBytes = 64;
};
static_assert(sizeof(CacheEntry) <= CacheEntry::kHeadBytes);

namespace {

CacheEntry* entryOf(void* payload) {
  return reinterpret_cast<CacheEntry*>(static_cast<uint8_t*>(payload) - CacheEntry::kHeadBytes);
}

// Fibonacci hashing of the whole key, reduced to the slot count by a
// multiply rather than a division, since the count need not be a power of two.
constexpr uint64_t kKeySpread = 0x9e3779b97f4a7c15u;

int32_t slotOf(const RecordCache* cache, const RecordRef& key) {
  const uint64_t packed = uint64_t{key.key} | (uint64_t{key.source} << 32) | (uint64_t{key.part} << 48);
  const uint64_t spread = (packed * kKeySpread) >> 32;
  return static_cast<int32_t>((spread * static_cast<uint64_t>(cache->slotCount)) >> 32);
}

void unlinkFromChain(RecordCache* cache, CacheEntry* e) {
  if (e->chainPrevious)
    e->chainPrevious->chainNext = e->chainNext;
  else
    cache->slots[e->slot] = e->chainNext;
  if (e->chainNext) e->chainNext->chainPrevious = e->chainPrevious;
  e->chainNext = e->chainPrevious = nullptr;
}

// Links e into its chain before the first entry that orders after it; false
// when an equal key is already there.
bool linkIntoChain(RecordCache* cache, CacheEntry* e) {
  CacheEntry* previous = nullptr;
  CacheEntry* at = cache->slots[e->slot];
  while (at) {
    const int32_t order = compareRecordRefs(at->key, e->key);
    if (order == 0) return false;
    if (order > 0) break;
    previous = at;
    at = at->chainNext;
  }
  e->chainPrevious = previous;
  e->chainNext = at;
  if (previous)
    previous->chainNext = e;
  else
    cache->slots[e->slot] = e;
  if (at) at->chainPrevious = e;
  return true;
}

void unlinkFromReleaseList(RecordCache* cache, CacheEntry* e) {
  if (e->newer)
    e->newer->older = e->older;
  else
    cache->newestReleased = e->older;
  if (e->older)
    e->older->newer = e->newer;
  else
    cache->oldestReleased = e->newer;
  e->newer = e->older = nullptr;
}

void pushNewestReleased(RecordCache* cache, CacheEntry* e) {
  e->newer = nullptr;
  e->older = cache->newestReleased;
  if (cache->newestReleased)
    cache->newestReleased->newer = e;
  else
    cache->oldestReleased = e;
  cache->newestReleased = e;
}

void evictOldest(RecordCache* cache) {
  CacheEntry* e = cache->oldestReleased;
  unlinkFromChain(cache, e);
  unlinkFromReleaseList(cache, e);
  cache->releasedBytes -= e->size;
  --cache->entryCount;
  std::free(e);
}

// Doubles the slot array once the cache holds more entries than slots, so
// that chains stay about one entry long however many tables the budget
// admits. Only the chains change: the release list, the byte counts and the
// payloads stay as they are. Without memory for a larger array the chains
// just grow longer.
void growSlots(RecordCache* cache) {
  if (cache->entryCount <= cache->slotCount || cache->slotCount > INT32_MAX / 2) return;
  const int32_t oldCount = cache->slotCount;
  auto* grown = static_cast<CacheEntry**>(std::calloc(static_cast<size_t>(oldCount) * 2, sizeof(CacheEntry*)));
  if (!grown) return;
  CacheEntry** old = cache->slots;
  cache->slots = grown;
  cache->slotCount = oldCount * 2;
  for (int32_t i = 0; i < oldCount; ++i) {
    for (CacheEntry* e = old[i]; e;) {
      CacheEntry* next = e->chainNext;
      e->slot = slotOf(cache, e->key);
      linkIntoChain(cache, e);
      e = next;
    }
  }
  std::free(old);
}

CacheEntry* findEntry(const RecordCache* cache, const RecordRef& key) {
  for (CacheEntry* at = cache->slots[slotOf(cache, key)]; at; at = at->chainNext) {
    const int32_t order = compareRecordRefs(at->key, key);
    if (order == 0) return at;
    if (order > 0) break;
  }
  return nullptr;
}

// Room for a pinned payload of needed bytes: evicts released entries. -3 when
// it cannot fit beside what is pinned (the pinned budget is exhausted).
int32_t roomForPinned(RecordCache* cache, int32_t needed) {
  const int32_t made = MakeRecordCacheRoom(cache, needed);
  if (made == 0) return PATHWERK_ERR_MEMORY;
  return made < 0 ? made : 1;
}

}  // namespace

int32_t CreateRecordCache(Geodexer* reader, RecordCache** out, int32_t slotCount, int32_t budget) {
  if (!out) return PATHWERK_ERR_ARGUMENT;
  auto* cache = new (std::nothrow) RecordCache;
  if (!cache) return PATHWERK_ERR_MEMORY;
  cache->reader = reader;
  cache->budget = budget < 1 ? kDefaultCacheBudget : budget;
  cache->slotCount = slotCount < 1 ? kDefaultCacheSlots : slotCount;
  cache->slots = static_cast<CacheEntry**>(std::calloc(cache->slotCount, sizeof(CacheEntry*)));
  if (!cache->slots) {
    delete cache;
    return PATHWERK_ERR_MEMORY;
  }
  *out = cache;
  return 1;
}

int32_t DestroyRecordCache(RecordCache* cache) {
  if (!cache) return PATHWERK_ERR_ARGUMENT;
  for (int32_t i = 0; i < cache->slotCount; ++i) {
    for (CacheEntry* e = cache->slots[i]; e;) {
      CacheEntry* next = e->chainNext;
      std::free(e);
      e = next;
    }
  }
  std::free(cache->slots);
  delete cache;
  return 1;
}

int32_t SetRecordCacheBudget(RecordCache* cache, int32_t bytes) {
  if (!cache || bytes < 1) return PATHWERK_ERR_ARGUMENT;
  if (bytes < cache->pinnedBytes) return 0;
  while (cache->pinnedBytes + cache->releasedBytes > bytes) {
    if (!cache->oldestReleased) return internalError();
    evictOldest(cache);
  }
  cache->budget = bytes;
  return 1;
}

int32_t MakeRecordCacheRoom(RecordCache* cache, int32_t needed) {
  if (needed > cache->budget - cache->pinnedBytes) return 0;
  while (cache->pinnedBytes + cache->releasedBytes + needed > cache->budget) {
    if (!cache->oldestReleased) return internalError();
    evictOldest(cache);
  }
  return 1;
}

int32_t InsertRecordCacheEntry(RecordCache* cache, const RecordRef& key, int32_t size, void** out) {
  if (!cache || !out || size < 0) return PATHWERK_ERR_ARGUMENT;
  if (findEntry(cache, key)) return internalError();
  const int32_t room = roomForPinned(cache, size);
  if (room < 1) return room;
  auto* e = static_cast<CacheEntry*>(std::malloc(CacheEntry::kHeadBytes + size));
  if (!e) return PATHWERK_ERR_MEMORY;
  new (e) CacheEntry{};
  e->key = key;
  e->useCount = 1;
  e->slot = slotOf(cache, key);
  e->size = size;
  e->building = 1;
  linkIntoChain(cache, e);
  cache->pinnedBytes += size;
  ++cache->entryCount;
  growSlots(cache);
  *out = e->payload();
  return 1;
}

int32_t ResizeRecordCacheEntry(RecordCache* cache, void* payload, int32_t newSize, void** out) {
  if (!cache || !payload || !out || newSize < 0) return PATHWERK_ERR_ARGUMENT;
  CacheEntry* e = entryOf(payload);
  if (!e->building) return internalError();
  if (newSize > cache->budget - cache->pinnedBytes + e->size) return PATHWERK_ERR_MEMORY;
  // The entry stays linked and pinned while room is made, so eviction never
  // touches it; only the pinned count of its growth is new.
  const int32_t growth = newSize - e->size;
  if (growth > 0) {
    const int32_t room = roomForPinned(cache, growth);
    if (room < 1) return room;
  }
  unlinkFromChain(cache, e);
  auto* moved = static_cast<CacheEntry*>(std::realloc(e, CacheEntry::kHeadBytes + newSize));
  if (!moved) {
    // The old block is untouched: relink it so the caller's pointer stays good.
    linkIntoChain(cache, e);
    return PATHWERK_ERR_MEMORY;
  }
  if (!linkIntoChain(cache, moved)) {
    cache->pinnedBytes -= moved->size;
    --cache->entryCount;
    std::free(moved);
    return internalError();
  }
  cache->pinnedBytes += growth;
  moved->size = newSize;
  *out = moved->payload();
  return 1;
}

int32_t LookupRecordCacheEntry(RecordCache* cache, const RecordRef& key, void** out, int32_t* size) {
  if (!cache || !out) return PATHWERK_ERR_ARGUMENT;
  CacheEntry* e = findEntry(cache, key);
  if (!e) return 0;
  if (e->building) return internalError();
  if (e->useCount++ == 0) {
    unlinkFromReleaseList(cache, e);
    cache->releasedBytes -= e->size;
    cache->pinnedBytes += e->size;
  }
  *out = e->payload();
  if (size) *size = e->size;
  return 1;
}

int32_t ReleaseRecordCacheEntry(RecordCache* cache, void* payload) {
  if (!cache || !payload) return PATHWERK_ERR_ARGUMENT;
  CacheEntry* e = entryOf(payload);
  if (e->building || e->useCount < 1) return internalError();
  if (--e->useCount == 0) {
    cache->pinnedBytes -= e->size;
    cache->releasedBytes += e->size;
    pushNewestReleased(cache, e);
  }
  return 1;
}

int32_t SetRecordCacheBuilding(RecordCache* cache, void* payload, int32_t flag) {
  if (!cache || !payload) return PATHWERK_ERR_ARGUMENT;
  CacheEntry* e = entryOf(payload);
  if ((flag != 0) == (e->building != 0) || e->useCount != 1) return internalError();
  e->building = flag ? 1 : 0;
  return 1;
}

int32_t discardRecordCacheEntry(RecordCache* cache, void* payload) {
  if (!cache || !payload) return PATHWERK_ERR_ARGUMENT;
  CacheEntry* e = entryOf(payload);
  if (!e->building || e->useCount != 1) return internalError();
  unlinkFromChain(cache, e);
  cache->pinnedBytes -= e->size;
  --cache->entryCount;
  std::free(e);
  return 1;
}

int32_t FlushRecordCache(RecordCache* cache) {
  if (!cache) return PATHWERK_ERR_ARGUMENT;
  if (cache->pinnedBytes != 0) return internalError();
  while (cache->oldestReleased) evictOldest(cache);
  return 1;
}

}  // namespace pathwerk
