// Keyed caches of arena blocks: insertion, lookup, the page lookup rule and
// eviction through the caches' callbacks.
#include "record_cache.h"

#include <cstring>
#include <limits>
#include <new>

#include "arena.h"

namespace geodex {

namespace {

// Works because the init functions pass context 0, for which tcHdrInitLocal stores the header's
// own address.
TgxCacheHeader* cacheOf(std::uintptr_t context) { return reinterpret_cast<TgxCacheHeader*>(context); }

// Compares instead of subtracting, because the difference of two 32-bit values may not fit the
// signed result: 0 against 3000000000 still gives -1.
template <typename T>
std::int32_t order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Turns the tree's answer round for insertEntry, which keeps a block only on a result above 0: a
// new entry gives 1, a duplicate gives 0 and leaves the older entry in place.
std::int32_t insertIntoTree(TgxCacheHeader* cache, void* entry) {
  FcBtiNode* found = nullptr;
  std::int32_t result = FcBtiFindForce(&cache->tree, entry, 0, &found, 1);
  if (result < 0) return result;
  return result == 0 ? 1 : 0;  // 0 from the tree: linked in; 1: an equal entry was there
}

// The casts rely on the tree node being the first member of each entry, so a block's address is
// also its node's address.
std::int32_t moveInTree(TgxCacheHeader* cache, void* from, void* to) {
  return FcBtiMove(&cache->tree, static_cast<FcBtiNode*>(from), static_cast<FcBtiNode*>(to), 1);
}

// Drops one entry: its callback first, so that a block that is in use stays
// where it is and the eviction still counts as done.
std::int32_t dropEntry(TgxCacheHeader* cache, Arena& arena, void* entry) {
  std::int32_t released = arena.clearCallback(entry);
  // Tested before the sign check, so a busy block counts as handled and stays linked in the tree.
  if (released == TGX_ARENA_BUSY) return 1;
  if (released < 0) return released;
  // Unlinked before the release, since the node lies inside the block being freed.
  FcBtiDelete(&cache->tree, entry, nullptr);
  return arena.release(entry);
}

// Starts at the last page that sorts at or before the wanted entry and walks backwards until a
// page holds it. The page size bounds the walk, so it must be the largest entry count a page of
// this kind has; a longer page could be passed over.
PageEntry* findPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t wanted, std::uint32_t pageSize,
                    bool needsFollowing) {
  if (cache == nullptr) return nullptr;
  PageEntry probe{};
  probe.source = source;
  probe.firstEntry = wanted;
  // With the full page size as the last part of the key, a full page that starts exactly at wanted
  // still compares as equal and is found.
  probe.entryCount = pageSize;
  FcBtiNode* node = nullptr;
  if (FcBtiGreatestLe(&cache->tree, &probe, &node) <= 0) return nullptr;
  // Pages overlap, so the page that holds wanted may lie a few entries back.
  const std::int64_t lowestFirst = static_cast<std::int64_t>(wanted) - pageSize;
  // A page starting at or below lowestFirst ends before wanted. For wanted 1000 and 512 entries
  // the limit is 488: a page from 488 ends at 999, one from 489 still reaches 1000. The limit is
  // signed 64-bit because it goes negative for a small wanted, and page 0 must then stay in reach.
  for (; node != nullptr; FcBtiPrevious(&cache->tree, &node)) {
    auto* page = reinterpret_cast<PageEntry*>(node);
    if (page->source != source || static_cast<std::int64_t>(page->firstEntry) <= lowestFirst) break;
    std::uint64_t end = std::uint64_t{page->firstEntry} + page->entryCount;
    // With needsFollowing, the last entry of a page does not count as held: a page of entries 0 to
    // 511 serves 510 but not 511. The sums are 64-bit so that they cannot wrap.
    bool holds = page->firstEntry <= wanted && wanted < end && (!needsFollowing || wanted + std::uint64_t{1} < end);
    if (holds) {
      // Tree entries are the cache's own blocks.
      if (Arena* arena = Arena::fromHandle(cache->arena)) arena->touchKnown(page);
      return page;
    }
  }
  return nullptr;
}

PageEntry* insertPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t first, std::uint32_t count,
                      const std::uint8_t* bytes, std::uint32_t entryBytes) {
  // Checked by division before the multiplication below can wrap; at 12 bytes an entry the largest
  // count is 357913941.
  if (count > std::numeric_limits<std::uint32_t>::max() / entryBytes) return nullptr;
  PageEntry header{};
  header.source = source;
  header.firstEntry = first;
  header.entryCount = count;
  std::uint32_t length = count * entryBytes;
  return static_cast<PageEntry*>(
      insertEntry(cache, reinterpret_cast<const std::uint8_t*>(&header), sizeof header, bytes, false, length, length));
}

}  // namespace

// The count is part of the key, so two pages with the same start but different lengths can both be
// cached. Sorting by source and then by start keeps a source's pages together, which the backward
// walk in findPage needs.
std::int32_t comparePages(const void* probe, const void* entry, std::uintptr_t) {
  auto* a = static_cast<const PageEntry*>(probe);
  auto* b = static_cast<const PageEntry*>(entry);
  if (a->source != b->source) return order(a->source, b->source);
  if (a->firstEntry != b->firstEntry) {
    return order(static_cast<std::int32_t>(a->firstEntry), static_cast<std::int32_t>(b->firstEntry));
  }
  return order(static_cast<std::int32_t>(a->entryCount), static_cast<std::int32_t>(b->entryCount));
}

// Keeps a record's parts side by side in rising order, which the eviction loop in
// decodedPartCacheCallback relies on. The source is not compared, so a probe may leave it zero.
std::int32_t compareDecodedParts(const void* probe, const void* entry, std::uintptr_t) {
  auto* a = static_cast<const DecodedPartEntry*>(probe);
  auto* b = static_cast<const DecodedPartEntry*>(entry);
  if (a->recordKey != b->recordKey) return order(a->recordKey, b->recordKey);
  return order(a->part, b->part);
}

std::int32_t pageCacheCallback(void* a, void* b, std::uintptr_t context) {
  TgxCacheHeader* cache = cacheOf(context);
  if (a == nullptr) return insertIntoTree(cache, b);
  if (b != nullptr) return moveInTree(cache, a, b);
  // Only eviction needs the arena; inserting and moving touch the tree alone.
  Arena* arena = Arena::fromHandle(cache->arena);
  return arena != nullptr ? dropEntry(cache, *arena, a) : TGX_ARENA_BAD_ARGUMENT;
}

// A record's parts leave together: every cached part with the evicted part's
// record key goes, except parts that are in use.
std::int32_t decodedPartCacheCallback(void* a, void* b, std::uintptr_t context) {
  TgxCacheHeader* cache = cacheOf(context);
  if (a == nullptr) return insertIntoTree(cache, b);
  if (b != nullptr) return moveInTree(cache, a, b);
  Arena* arena = Arena::fromHandle(cache->arena);
  if (arena == nullptr) return TGX_ARENA_BAD_ARGUMENT;

  DecodedPartEntry probe{};
  // Copied out first, because the loop may release the block a points to.
  probe.recordKey = static_cast<DecodedPartEntry*>(a)->recordKey;
  // Searched afresh for every part: detaching annexes may move the cursor.
  for (std::uint32_t part = 0; part <= std::numeric_limits<std::uint16_t>::max();) {
    probe.part = static_cast<std::uint16_t>(part);
    FcBtiNode* node = nullptr;
    // Finds the next cached part at or after the probe, so gaps are skipped. With parts 0, 1 and 3
    // cached, the searches for 0, 1 and 2 yield 0, 1 and 3, and the search for 4 leaves the
    // record.
    if (FcBtiLeastGe(&cache->tree, &probe, &node) <= 0) break;
    auto* entry = reinterpret_cast<DecodedPartEntry*>(node);
    if (entry->recordKey != probe.recordKey) break;
    // Advanced before the busy test, so that a part in use is passed over and not found again
    // forever. It is also read while the entry still exists.
    part = entry->part + 1u;

    std::int32_t released = arena->clearCallback(entry);
    if (released == TGX_ARENA_BUSY) continue;
    if (released < 0) return released;
    // Locked while the annex owners run, so that nothing they do evicts it.
    arena->lock(entry);
    // Must come before the delete and release, as it works on the entry itself.
    detachPartAnnexes(*cache, *entry);
    arena->unlock(entry);
    FcBtiDelete(&cache->tree, entry, nullptr);
    std::int32_t freed = arena->release(entry);
    if (freed < 0) return freed;
  }
  // Also returned when some or all of the parts were busy and stayed cached.
  return 1;
}

std::int32_t initPageCache(TgxCacheHeader* cache, TgxArena* arena) {
  return tcHdrInitLocal(cache, arena, pageCacheCallback, comparePages, 0);
}

std::int32_t initDecodedPartCache(TgxCacheHeader* cache, TgxArena* arena) {
  return tcHdrInitLocal(cache, arena, decodedPartCacheCallback, compareDecodedParts, 0);
}

// Builds the entry in its block first and links it last, so the tree never holds a half-filled
// entry. A null result also covers a duplicate key; noRoom is only ever set to true, so the caller
// must clear it beforehand.
void* insertEntry(TgxCacheHeader* cache, const std::uint8_t* header, std::uint32_t headerBytes,
                  const std::uint8_t* source, bool compressed, std::uint32_t storedLength, std::uint32_t length,
                  bool* noRoom) {
  // The header has to cover at least the tree node, since linking writes into the start of the
  // block.
  if (cache == nullptr || header == nullptr || headerBytes < sizeof(FcBtiNode) || cache->evict.fn == nullptr) {
    return nullptr;
  }
  // Keeps headerBytes + length from wrapping; with a 48-byte header the limit is 4294967247. A
  // null source is allowed only for an entry without data.
  if ((source == nullptr && length != 0) || length > std::numeric_limits<std::uint32_t>::max() - headerBytes) {
    return nullptr;
  }
  Arena* arena = Arena::fromHandle(cache->arena);
  if (arena == nullptr) return nullptr;
  if (compressed && !isCompressedPartPlausible(source, storedLength, length)) return nullptr;

  auto* entry = static_cast<std::uint8_t*>(arena->allocate(headerBytes + length, &cache->evict, false));
  if (entry == nullptr) {
    if (noRoom != nullptr) *noRoom = true;
    return nullptr;
  }
  std::memcpy(entry, header, headerBytes);
  InflateResult filled = InflateResult::kInflated;
  if (compressed) {
    filled = inflatePart(source, storedLength, entry + headerBytes, length);
  } else if (length != 0) {
    std::memcpy(entry + headerBytes, source, length);
  }
  // Linking goes through the cache's own callback with a null first argument; 0 (an equal entry
  // exists) and errors both fall through to the cleanup.
  if (filled == InflateResult::kInflated && cache->evict.fn(nullptr, entry, cache->evict.context) > 0) return entry;

  // Not in the tree: freed without asking the cache.
  arena->clearCallback(entry);
  arena->release(entry);
  // Thrown only after the block is released, so the exception leaks no arena space.
  if (filled == InflateResult::kNoMemory) throw std::bad_alloc();
  return nullptr;
}

// The key must be laid out like an entry as far as the cache's comparison reads it. A hit changes
// the order of use, so even a lookup affects what is evicted later.
void* findEntry(TgxCacheHeader* cache, const void* key) {
  if (cache == nullptr || key == nullptr) return nullptr;
  FcBtiNode* found = nullptr;
  if (FcBtiFindForce(&cache->tree, const_cast<void*>(key), 0, &found, 0) != 1) return nullptr;
  // Tree entries are the cache's own blocks.
  if (Arena* arena = Arena::fromHandle(cache->arena)) arena->touchKnown(found);
  return found;
}

PageEntry* insertIndexPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t first, std::uint32_t count,
                           const std::uint8_t* bytes) {
  return insertPage(cache, source, first, count, bytes, kIndexEntryBytes);
}

PageEntry* insertOffsetPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t first, std::uint32_t count,
                            const std::uint8_t* bytes) {
  return insertPage(cache, source, first, count, bytes, kOffsetBytes);
}

PageEntry* findIndexPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t wanted) {
  return findPage(cache, source, wanted, kIndexPageEntries, false);
}

// Asks for the following offset too, because a record's span runs from its own offset to the next
// one.
PageEntry* findOffsetPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t wanted) {
  return findPage(cache, source, wanted, kOffsetPageEntries, true);
}

DecodedPartEntry* insertDecodedPart(TgxCacheHeader* cache, std::uint32_t recordKey, std::uint16_t source,
                                    std::uint16_t part, const std::uint8_t* stored, bool compressed,
                                    std::uint32_t storedLength, std::uint32_t length, bool* noRoom) {
  // Zeroing the header also starts the part with an empty annex list.
  DecodedPartEntry header{};
  header.recordKey = recordKey;
  header.source = source;
  header.part = part;
  header.storedLength = storedLength;
  return static_cast<DecodedPartEntry*>(insertEntry(cache, reinterpret_cast<const std::uint8_t*>(&header),
                                                    sizeof header, stored, compressed, storedLength, length, noRoom));
}

// Only the two compared fields are filled in.
DecodedPartEntry* findDecodedPart(TgxCacheHeader* cache, std::uint32_t recordKey, std::uint16_t part) {
  DecodedPartEntry probe{};
  probe.recordKey = recordKey;
  probe.part = part;
  return static_cast<DecodedPartEntry*>(findEntry(cache, &probe));
}

}  // namespace geodex
