// Record index access through the index-page cache: entries, the index
// summary, key lookups and the nearest held key.
#pragma once

#include <cstdint>

#include "geodex.h"
#include "quadix.h"
#include "record_cache.h"

namespace geodex {

struct IndexEntry;

inline constexpr uint32_t kNoKey = QUADIX_NO_KEY;

// Entry n of the index: true, or false when it cannot be read or is
// malformed (first key above last key).
bool readIndexEntry(Geodexer* handle, TgxSource* source, uint32_t n, IndexEntry* out);
// Builds the summary on first use: true when it is ready.
bool ensureSummary(Geodexer* handle, TgxSource* source);
// The first entry whose last key >= key: its number, or -1 when there is
// none (or the index cannot be read).
int64_t firstEntryReaching(Geodexer* handle, TgxSource* source, uint32_t key, IndexEntry* entry);
// The record number of key: true, or false when the index does not hold it.
bool findRecordNumber(Geodexer* handle, TgxSource* source, uint32_t key, uint32_t* record);
// The held key nearest key: direction < 1 the greatest <= key, else the
// least >= key; kNoKey when none.
uint32_t nearestHeldKey(Geodexer* handle, TgxSource* source, uint32_t key, int32_t direction);

}  // namespace geodex
