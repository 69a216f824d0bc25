#include "record_walk.h"

#include <algorithm>

#include "decoded_record.h"
#include "handle.h"
#include "index_pages.h"
#include "map_source.h"
#include "quadix.h"
#include "record_envelope.h"

namespace geodex {

namespace {

constexpr int32_t kTopResolutionLevel = 7;  // level 8 holds no records

// Key ranges covering the query polygon at the key levels of the query's
// resolution levels; false when the cover fails.
bool coverPolygon(TgxSource* source) {
  const int32_t from = std::max(source->queryLow, 1), to = std::min(source->queryHigh, kTopResolutionLevel);
  uint32_t levelMask = 0;
  for (int32_t level = from; level <= to; ++level) levelMask |= source->header.levelMasks[level];
  source->rangeCount = 0;
  if (levelMask == 0 || source->polygon.empty()) return true;
  const int32_t corners = static_cast<int32_t>(source->polygon.size());
  for (;;) {
    int32_t runs = 0;
    const int32_t capacity = static_cast<int32_t>(source->ranges.size());
    const int32_t needed = QuadixF7(source->polygon.data(), corners, levelMask, source->ranges.data(), capacity, &runs);
    if (needed < 0) return false;
    if (needed <= capacity) {
      source->rangeCount = needed;
      return true;
    }
    source->ranges.resize(static_cast<size_t>(needed));
  }
}

// Ends the walk after a read failure; the failed flag tells it from the end.
void stop(TgxSource* source) { source->walk.step = WalkStep::kDone; }

// Moves past the key just returned (or past the range at its last key).
void advance(WalkState& w) {
  if (w.lo == w.hi)
    w.step = WalkStep::kTakeRange;
  else
    ++w.lo;
}

// The phases of the walk, one per step, each moving it on. The two that read
// return the decoded part they reached, or null when the walk goes on (or has
// ended: its step is then kDone).

void startWalk(TgxSource* source) {
  if (!coverPolygon(source)) {
    source->failed = true;
    stop(source);
    return;
  }
  source->walk.range = 0;
  source->walk.step = WalkStep::kTakeRange;
}

void takeRange(TgxSource* source) {
  WalkState& w = source->walk;
  if (w.range >= source->rangeCount) {
    w.step = WalkStep::kDone;
    return;
  }
  w.rangeLo = w.lo = source->ranges[w.range].lo;
  w.hi = source->ranges[w.range].hi;
  ++w.range;
  w.step = WalkStep::kSeek;
}

// The index entry holding the next key of the range.
void seekEntry(Geodexer* handle, TgxSource* source) {
  WalkState& w = source->walk;
  IndexEntry entry;
  // An entry ending before lo comes only from an index out of order.
  if (w.lo > w.hi || firstEntryReaching(handle, source, w.lo, &entry) < 0 || entry.firstKey > w.hi ||
      entry.lastKey < w.lo) {
    w.step = WalkStep::kTakeRange;
    return;
  }
  w.entryFirst = entry.firstKey;
  w.entryLast = entry.lastKey;
  w.step = WalkStep::kEmit;
}

// The first part of the next record the entry holds.
const uint8_t* firstPart(Geodexer* handle, TgxSource* source, int32_t blockRead) {
  WalkState& w = source->walk;
  if (w.lo > w.entryLast) {
    w.step = WalkStep::kSeek;
    return nullptr;
  }
  w.lo = std::max(w.lo, w.entryFirst);
  PartRead read;
  uint32_t offset = 0, end = 0;
  const PartResult r = readRecordPart(handle, source, w.lo, 0, blockRead, &read, &offset, &end);
  if (r == PartResult::kFailed) {
    stop(source);
    return nullptr;
  }
  if (r == PartResult::kMissing) {
    advance(w);
    return nullptr;
  }
  w.key = w.lo;
  w.part = 0;
  w.rangeEnd = w.lo == w.rangeLo || w.lo == w.hi;
  if (DecodedPart(read.body, source->descriptorSize).moreFollows()) {
    w.partOffset = offset;
    w.storedLength = read.storedLength;
    w.recordEnd = end;
    w.step = WalkStep::kContinue;
  } else {
    advance(w);
  }
  return read.body;
}

// The record's next part, stored right after the one last returned.
const uint8_t* followingPart(Geodexer* handle, TgxSource* source, int32_t blockRead) {
  WalkState& w = source->walk;
  PartRead read;
  const uint32_t offset = w.partOffset + w.storedLength;
  if (offset > w.recordEnd || readPart(handle, source, w.key, static_cast<uint16_t>(w.part + 1), offset, w.recordEnd,
                                       blockRead, &read) != PartResult::kRead) {
    source->failed = true;
    stop(source);
    return nullptr;
  }
  ++w.part;
  w.partOffset = offset;
  w.storedLength = read.storedLength;
  if (!DecodedPart(read.body, source->descriptorSize).moreFollows()) {
    w.step = WalkStep::kEmit;
    advance(w);
  }
  return read.body;
}

}  // namespace

void resetRecordWalk(TgxSource* source) { source->walk = WalkState{}; }

const uint8_t* nextWalkRecord(Geodexer* handle, TgxSource* source) {
  const int32_t blockRead = std::max(handle->blockReadKb, 1);
  for (;;) {
    const uint8_t* body = nullptr;
    switch (source->walk.step) {
      case WalkStep::kDone: return nullptr;
      case WalkStep::kStart: startWalk(source); break;
      case WalkStep::kTakeRange: takeRange(source); break;
      case WalkStep::kSeek: seekEntry(handle, source); break;
      case WalkStep::kEmit: body = firstPart(handle, source, blockRead); break;
      case WalkStep::kContinue: body = followingPart(handle, source, blockRead); break;
    }
    if (body != nullptr) return body;
  }
}

}  // namespace geodex
