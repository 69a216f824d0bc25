// What a client can measure before a preload: the bytes the records of some
// key ranges take, and the arena space that is free or can be evicted.
#include <algorithm>
#include <vector>

#include "guard.h"
#include "handle.h"
#include "key_range_walk.h"
#include "map_source.h"
#include "offset_pages.h"

namespace geodex {

namespace {

// Counted for every record beside its stored bytes: the cache entry's header.
constexpr int64_t kEntryHeaderBytes = 32;
constexpr int64_t kLargestSize = 0x7fffffff;

struct RangeSize {
  int64_t bytes = 0;
  uint64_t records = 0;
};

// Adds the held records of the ranges in one source: 0, or the error that
// stopped it.
int32_t addSourceSize(Geodexer* handle, TgxSource* source, const std::vector<KeyRange>& ranges, RangeSize* size) {
  return forEachHeldKey(handle, source, ranges, [&](uint32_t key) -> int32_t {
    uint32_t record, start, end;
    if (!findRecordNumber(handle, source, key, &record)) return GEODEX_ERR_INCONSISTENT;
    switch (locateRecordSpan(handle, source, record, &start, &end)) {
      case SpanResult::kFound: break;
      case SpanResult::kNoRoom: return GEODEX_ERR_MEMORY;
      case SpanResult::kDamaged: return GEODEX_ERR_INCONSISTENT;
    }
    size->bytes += int64_t{end - start} + kEntryHeaderBytes;
    ++size->records;
    return 0;
  });
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t GeodexerKeyRangeSize(Geodexer* handle, const KeyRange* ranges, int32_t n, uint32_t* records) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  return guarded(handle, [&]() -> int32_t {
    std::vector<KeyRange> merged;
    if (const int32_t bad = mergedRanges(ranges, n, &merged); bad < 0) return fail(handle, bad);
    RangeSize size;
    for (int32_t s = 0; s < handle->sourceCount; ++s) {
      if (const int32_t code = addSourceSize(handle, handle->sources[s], merged, &size); code < 0)
        return fail(handle, code);
    }
    if (records) *records = static_cast<uint32_t>(std::min<uint64_t>(size.records, 0xffffffffu));
    return static_cast<int32_t>(std::min(size.bytes, kLargestSize));
  });
}

int32_t GeodexerAvailableSpace(Geodexer* handle) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  return handle->arena ? TgxTagT13(handle->arena) : 0;
}

}  // extern "C"
