/*
 * Finds where a record lies by reading two neighbouring entries of the offset table: entry n is
 * its start, entry n + 1 its end. The cached pages are tried first; a miss reads a run of entries
 * around n through the block buffer and caches it. recordSpan reduces the three-way result to a
 * yes or no.
 */
#include "offset_pages.h"

#include <algorithm>

#include "block_buffer.h"
#include "handle.h"
#include "le_bytes.h"
#include "map_source.h"

namespace geodex {

bool recordSpan(Geodexer* handle, TgxSource* source, uint32_t n, uint32_t* start, uint32_t* end) {
  return locateRecordSpan(handle, source, n, start, end) == SpanResult::kFound;
}

SpanResult locateRecordSpan(Geodexer* handle, TgxSource* source, uint32_t n, uint32_t* start, uint32_t* end) {
  const uint32_t records = source->header.recordCount;
  if (n >= records) return SpanResult::kDamaged;
  PageRef page;
  if (!findOffsetPage(source->caches, n, &page)) {
    const uint32_t first = n > kOffsetPageLead ? n - kOffsetPageLead : 0;
    // The table has one entry more than there are records. With 100 records and n = 95, first is
    // 75 and at most 26 entries remain, 75 to 100.
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(kOffsetPageEntries, uint64_t{records} + 1 - first));
    if (count < 2) {
      source->ended = true;
      return SpanResult::kDamaged;
    }
    const uint64_t at = uint64_t{source->header.offsetTableOffset} + 4 * uint64_t{first};
    const uint8_t* data = nullptr;
    if (at > 0xffffffffu || readThroughBlock(handle, source, static_cast<uint32_t>(at), 4 * count, &data) < 4 * count) {
      // The table runs past the data (a caller's data has no size to check
      // it against on open): no later record can be had either.
      source->ended = true;
      source->failed = true;
      return SpanResult::kDamaged;
    }
    if (!addOffsetPage(source->caches, first, count, data, &page)) {
      source->failed = true;
      return SpanResult::kNoRoom;
    }
  }
  const uint8_t* e = page.data + 4 * (n - page.first);
  *start = readU32(e);
  *end = readU32(e + 4);
  // A fileSize of 0 means no size to check against; equal offsets pass as an empty record.
  if (*end < *start || (source->fileSize != 0 && *end > source->fileSize)) {
    source->failed = true;
    return SpanResult::kDamaged;
  }
  return SpanResult::kFound;
}

}  // namespace geodex
