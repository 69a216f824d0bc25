/*
 * Puts one map source's index pages, offset pages and decoded parts behind calls that return true
 * or false. Each find or add passes the cache entry it gets, or null, to a small converter, which
 * fills the caller's PageRef or PartRead. They all depend on the ready flag: initSourceCaches must
 * have succeeded first, and after clearSourceCaches they return false.
 */
#include "source_caches.h"

#include "le_bytes.h"
#include "record_cache.h"
#include "record_envelope.h"

namespace geodex {

namespace {

bool toPage(const PageEntry* entry, PageRef* out) {
  if (!entry) return false;
  *out = PageRef{pageBytes(entry), entry->firstEntry, entry->entryCount};
  return true;
}

// On a null entry *out is left as it was, so callers must check the result before reading it.
bool toPart(DecodedPartEntry* entry, PartRead* out) {
  if (!entry) return false;
  const uint8_t* body = partBytes(entry);
  *out = PartRead{body, entry, readU16(body), entry->storedLength};
  return true;
}

// Frees every entry of one cache; entries still locked by a held record are
// unlocked first, since the cache goes away with its source.
void drain(TgxCacheHeader& cache) {
  FcBtiNode* node = nullptr;
  while (FcBtiLeast(&cache.tree, &node) == 1 && node) {
    // TgxTagT8 returns the locks still left: an entry locked twice gives 1, then 0, which ends the
    // loop. An unlocked entry gives a negative code at once.
    while (TgxTagT8(cache.arena, node) > 0) {
    }
    // A refused free must end the loop, because the same node would be found as the least one
    // again without end.
    if (TgxTagT5(cache.arena, node) != 1) return;
  }
}

}  // namespace

bool initSourceCaches(SourceCaches& caches, TgxArena* arena, uint16_t sourceNumber) {
  caches.sourceNumber = sourceNumber;
  // The first failure skips the remaining set-ups; ready then stays false, which keeps
  // clearSourceCaches from walking trees that were never made.
  caches.ready = initPageCache(&caches.indexPages, arena) == 1 && initPageCache(&caches.offsetPages, arena) == 1 &&
                 initDecodedPartCache(&caches.parts, arena) == 1;
  return caches.ready;
}

void clearSourceCaches(SourceCaches& caches) {
  if (!caches.ready) return;
  drain(caches.indexPages);
  drain(caches.offsetPages);
  drain(caches.parts);
  caches.ready = false;
}

bool findIndexPage(SourceCaches& caches, uint32_t n, PageRef* out) {
  return caches.ready && toPage(findIndexPage(&caches.indexPages, caches.sourceNumber, n), out);
}

bool addIndexPage(SourceCaches& caches, uint32_t first, uint32_t count, const uint8_t* bytes, PageRef* out) {
  return caches.ready && toPage(insertIndexPage(&caches.indexPages, caches.sourceNumber, first, count, bytes), out);
}

bool findOffsetPage(SourceCaches& caches, uint32_t n, PageRef* out) {
  return caches.ready && toPage(findOffsetPage(&caches.offsetPages, caches.sourceNumber, n), out);
}

bool addOffsetPage(SourceCaches& caches, uint32_t first, uint32_t count, const uint8_t* bytes, PageRef* out) {
  return caches.ready && toPage(insertOffsetPage(&caches.offsetPages, caches.sourceNumber, first, count, bytes), out);
}

bool findPart(SourceCaches& caches, uint32_t key, uint16_t part, PartRead* out) {
  return caches.ready && toPart(findDecodedPart(&caches.parts, key, part), out);
}

bool addPart(SourceCaches& caches, uint32_t key, uint16_t part, const uint8_t* stored, bool compressed,
             uint32_t storedLength, uint32_t length, PartRead* out, bool* noRoom) {
  // If the caches are not ready the insert is not reached, and *noRoom keeps the caller's value.
  return caches.ready && toPart(insertDecodedPart(&caches.parts, key, caches.sourceNumber, part, stored, compressed,
                                                  storedLength, length, noRoom),
                                out);
}

// Doesn't test ready, so the part must come from caches that are still set up. The arena refuses
// to free a locked block, and that result is not passed on.
void dropPart(SourceCaches& caches, const PartRead& part) { TgxTagT5(caches.parts.arena, part.block); }

}  // namespace geodex
