// The node-table cache: derived tables keyed by RecordRef under a byte
// budget. Entries in use are pinned; released entries wait in a
// least-recently-released list and are evicted from its old end when room is
// needed. Payload addresses are stable except across a resize of an entry
// under construction, which hands back the new address.
#pragma once

#include <cstdint>

#include "geodex.h"

namespace pathwerk {

struct CacheEntry;

struct RecordCache {
  Geodexer* reader = nullptr;
  int32_t budget = 0;
  int32_t pinnedBytes = 0;
  int32_t releasedBytes = 0;
  int32_t slotCount = 0;
  int32_t entryCount = 0;  // the slot array doubles when this passes slotCount
  CacheEntry* newestReleased = nullptr;
  CacheEntry* oldestReleased = nullptr;
  CacheEntry** slots = nullptr;
};

inline constexpr int32_t kDefaultCacheSlots = 256;
inline constexpr int32_t kDefaultCacheBudget = 0x100000;

int32_t CreateRecordCache(Geodexer* reader, RecordCache** out, int32_t slotCount, int32_t budget);
int32_t DestroyRecordCache(RecordCache* cache);
int32_t SetRecordCacheBudget(RecordCache* cache, int32_t bytes);
int32_t MakeRecordCacheRoom(RecordCache* cache, int32_t needed);
int32_t InsertRecordCacheEntry(RecordCache* cache, const RecordRef& key, int32_t size, void** out);
int32_t ResizeRecordCacheEntry(RecordCache* cache, void* payload, int32_t newSize, void** out);
int32_t LookupRecordCacheEntry(RecordCache* cache, const RecordRef& key, void** out, int32_t* size);
int32_t ReleaseRecordCacheEntry(RecordCache* cache, void* payload);
int32_t SetRecordCacheBuilding(RecordCache* cache, void* payload, int32_t flag);
// Removes an entry under construction whose building failed.
int32_t discardRecordCacheEntry(RecordCache* cache, void* payload);
int32_t FlushRecordCache(RecordCache* cache);

// Key order inside a hash chain: source, then record key, then part. Inline:
// expansion compares the records of every link end it meets.
inline int32_t compareRecordRefs(const RecordRef& a, const RecordRef& b) {
  if (a.source != b.source) return a.source < b.source ? -1 : 1;
  if (a.key != b.key) return a.key < b.key ? -1 : 1;
  if (a.part != b.part) return a.part < b.part ? -1 : 1;
  return 0;
}

}  // namespace pathwerk
