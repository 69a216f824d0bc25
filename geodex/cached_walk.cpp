// Walks over the decoded parts already in a source's record cache: no file
// is read.
#include "geodex.h"
#include "map_source.h"
#include "record_cache.h"

namespace geodex {

namespace {

// The cached part after (key, part), or the least when from is null.
DecodedPartEntry* cachedAfter(TgxCacheHeader* cache, const DecodedPartEntry* from, bool inclusive) {
  FcBtiNode* node = nullptr;
  // A null from has no key to search by, so the walk starts at the least node; inclusive also
  // accepts an entry equal to from.
  const int32_t found = !from       ? FcBtiLeast(&cache->tree, &node)
                        : inclusive ? FcBtiLeastGe(&cache->tree, from, &node)
                                    : FcBtiLeastGt(&cache->tree, from, &node);
  // Any result but 1 ends the walk. The cast needs the tree node to sit at the start of
  // DecodedPartEntry.
  return found == 1 ? reinterpret_cast<DecodedPartEntry*>(node) : nullptr;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

// Each call resumes from the key and part saved in the source, not from a pointer, so the entry
// last returned need not still be cached.
const uint8_t* TgxSrcF4(TgxSource* source) {
  if (!source || !source->caches.ready) return nullptr;
  CachedWalk& walk = source->cachedWalk;
  DecodedPartEntry probe{};
  probe.recordKey = walk.key;
  probe.part = walk.part;
  DecodedPartEntry* next = cachedAfter(&source->caches.parts, walk.started ? &probe : nullptr, false);
  if (!next) {
    walk = CachedWalk{};  // the next call starts over
    return nullptr;
  }
  walk = CachedWalk{true, next->recordKey, next->part};
  return partBytes(next);
}

// pairs needs room for 2 * max values, and firstNotListed for two. Part 2 of source 5 packs as
// 0x00020005. A startKey of 0 begins at the least entry.
int32_t listCacheRecords(TgxCacheHeader* cache, uint32_t startKey, uint32_t* pairs, int32_t max, uint32_t* more,
                         uint32_t* firstNotListed) {
  if (!cache || !pairs || max < 1) return GEODEX_ERR_ARGUMENT;
  DecodedPartEntry probe{};
  probe.recordKey = startKey;
  DecodedPartEntry* entry = cachedAfter(cache, startKey ? &probe : nullptr, true);
  int32_t written = 0;
  uint32_t beyond = 0;
  for (; entry; entry = cachedAfter(cache, entry, false)) {
    if (written < max) {
      pairs[2 * written] = entry->recordKey;
      pairs[2 * written + 1] = entry->source | (static_cast<uint32_t>(entry->part) << 16);
      ++written;
      continue;
    }
    // Only the first entry past max is reported, but the loop runs on to count the rest: with max
    // 2 and 5 entries, more is 3.
    if (beyond == 0 && firstNotListed) {
      firstNotListed[0] = entry->recordKey;
      firstNotListed[1] = entry->source | (static_cast<uint32_t>(entry->part) << 16);
    }
    ++beyond;
  }
  if (more) *more = beyond;
  return written;
}

}  // extern "C"
