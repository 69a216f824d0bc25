#include "index_pages.h"

#include <algorithm>

#include "block_buffer.h"
#include "handle.h"
#include "le_bytes.h"
#include "map_source.h"

namespace geodex {

namespace {

// Pages start at multiples of the page size, so that pages never overlap.
bool indexPageFor(Geodexer* handle, TgxSource* source, uint32_t n, PageRef* page) {
  if (findIndexPage(source->caches, n, page)) return true;
  const uint32_t first = n - n % kIndexPageEntries;
  const uint32_t count = std::min(kIndexPageEntries, source->header.indexCount - first);
  const uint32_t bytes = count * kIndexEntryBytes;
  const uint8_t* data = nullptr;
  const uint64_t at = uint64_t{source->header.indexOffset} + uint64_t{first} * kIndexEntryBytes;
  if (at > 0xffffffffu || readThroughBlock(handle, source, static_cast<uint32_t>(at), bytes, &data) < bytes)
    return false;
  return addIndexPage(source->caches, first, count, data, page);
}

}  // namespace

bool readIndexEntry(Geodexer* handle, TgxSource* source, uint32_t n, IndexEntry* out) {
  if (n >= source->header.indexCount) return false;
  PageRef page;
  if (!indexPageFor(handle, source, n, &page)) return false;
  const uint8_t* e = page.data + kIndexEntryBytes * (n - page.first);
  *out = IndexEntry{readU32(e), readU32(e + 4), readU32(e + 8)};
  return out->firstKey <= out->lastKey;
}

bool ensureSummary(Geodexer* handle, TgxSource* source) {
  IndexSummary& s = source->summary;
  if (s.built) return true;
  const uint32_t count = source->header.indexCount;
  if (count == 0) return false;
  const uint32_t g = summaryGroupSize(count), groups = summaryGroupCount(count);
  std::vector<IndexGroup> built(groups);
  for (uint32_t i = 0; i < groups; ++i) {
    IndexEntry first, last;
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{i + 1} * g, count));
    if (!readIndexEntry(handle, source, i * g, &first) || !readIndexEntry(handle, source, end - 1, &last)) return false;
    built[i] = IndexGroup{first.firstKey, last.lastKey};
  }
  s.groups = std::move(built);
  s.groupSize = g;
  s.groupCount = groups;
  s.currentGroup = 0;
  s.built = true;
  return true;
}

int64_t firstEntryReaching(Geodexer* handle, TgxSource* source, uint32_t key, IndexEntry* entry) {
  if (!ensureSummary(handle, source)) return -1;
  IndexSummary& s = source->summary;
  const IndexGroup& current = s.groups[s.currentGroup];
  if (!(key >= current.firstKey && key <= current.lastKey)) {
    uint32_t g = 0;
    while (g < s.groupCount && s.groups[g].lastKey < key) ++g;
    if (g == s.groupCount) return -1;
    s.currentGroup = g;
  }
  // Binary search of the group's entries for the first whose last key >= key.
  uint32_t lo = s.currentGroup * s.groupSize;
  uint32_t hi = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{lo} + s.groupSize, source->header.indexCount));
  IndexEntry probe;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (!readIndexEntry(handle, source, mid, &probe)) return -1;
    if (probe.lastKey < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= source->header.indexCount || !readIndexEntry(handle, source, lo, entry)) return -1;
  return lo;
}

bool findRecordNumber(Geodexer* handle, TgxSource* source, uint32_t key, uint32_t* record) {
  IndexEntry& current = source->currentEntry;
  if (!(source->currentEntryNumber >= 0 && key >= current.firstKey && key <= current.lastKey)) {
    IndexEntry entry;
    const int64_t n = firstEntryReaching(handle, source, key, &entry);
    // An index out of order can hand back an entry that ends before key.
    if (n < 0 || entry.firstKey > key || entry.lastKey < key) return false;
    current = entry;
    source->currentEntryNumber = n;
  }
  const uint64_t number = uint64_t{current.firstRecord} + (key - current.firstKey);
  if (number >= source->header.recordCount) {
    source->failed = true;
    return false;
  }
  *record = static_cast<uint32_t>(number);
  return true;
}

namespace {

// The last key of the entry whose record number is below N: false when none
// is. Keys past it belong to a damaged index and name no record.
bool lastRecordKey(const TgxSource* source, const IndexEntry& entry, uint32_t* last) {
  const uint32_t records = source->header.recordCount;
  if (entry.firstRecord >= records) return false;
  *last = static_cast<uint32_t>(
      std::min<uint64_t>(entry.lastKey, uint64_t{entry.firstKey} + (records - 1 - entry.firstRecord)));
  return true;
}

}  // namespace

uint32_t nearestHeldKey(Geodexer* handle, TgxSource* source, uint32_t key, int32_t direction) {
  // Past the end of the offset table's data no key names a readable record.
  if (source->ended) return kNoKey;
  IndexEntry entry;
  uint32_t last = 0;
  if (direction >= 1) {
    // Each turn moves key past an entry's last key, so the loop ends.
    for (;;) {
      // An entry ending before key comes only from an index out of order.
      if (firstEntryReaching(handle, source, key, &entry) < 0 || entry.lastKey < key) return kNoKey;
      const uint32_t least = std::max(key, entry.firstKey);
      if (lastRecordKey(source, entry, &last) && least <= last) return least;
      if (entry.lastKey == kNoKey) return kNoKey;
      key = entry.lastKey + 1;
    }
  }
  const int64_t n = firstEntryReaching(handle, source, key, &entry);
  if (n >= 0 && entry.firstKey <= key && lastRecordKey(source, entry, &last)) return std::min(key, last);
  // The greatest held key below: the last record key of an entry before.
  for (int64_t before = n < 0 ? int64_t{source->header.indexCount} - 1 : n - 1; before >= 0; --before) {
    if (!readIndexEntry(handle, source, static_cast<uint32_t>(before), &entry)) return kNoKey;
    if (lastRecordKey(source, entry, &last)) return last <= key ? last : kNoKey;
  }
  return kNoKey;
}

}  // namespace geodex
