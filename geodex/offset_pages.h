// Record-offset table access through the offset-page cache.
#pragma once

#include <cstdint>

#include "geodex.h"
#include "record_cache.h"

namespace geodex {

inline constexpr uint32_t kOffsetPageLead = 20;  // entries read before the wanted one

// The byte span [*start, *end) of record n: true, or false when the table
// cannot be read or the span runs backwards (the source is marked failed).
bool recordSpan(Geodexer* handle, TgxSource* source, uint32_t n, uint32_t* start, uint32_t* end);

enum class SpanResult { kFound, kDamaged, kNoRoom };

// As recordSpan, telling an offset page that found no room in the arena
// from a table that cannot be read or a span that is damaged.
SpanResult locateRecordSpan(Geodexer* handle, TgxSource* source, uint32_t n, uint32_t* start, uint32_t* end);

}  // namespace geodex
