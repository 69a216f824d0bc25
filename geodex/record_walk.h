// The default record walk of a query over one source: the records whose
// keys lie in the key ranges that cover the query polygon, part by part.
#pragma once

#include <cstdint>

#include "geodex.h"

namespace geodex {

enum class WalkStep : int32_t { kDone = 0, kStart = 1, kTakeRange = 2, kSeek = 3, kEmit = 4, kContinue = 5 };

struct WalkState {
  WalkStep step = WalkStep::kStart;
  int32_t range = 0;        // next range of the list to take
  uint32_t rangeLo = 0;     // start of the current range
  uint32_t lo = 0;          // current key
  uint32_t hi = 0;          // end of the current range
  uint32_t entryFirst = 0;  // the index entry under lo
  uint32_t entryLast = 0;
  uint32_t partOffset = 0;  // file offset of the part last returned
  uint32_t recordEnd = 0;
  uint32_t storedLength = 0;
  uint16_t part = 0;
  bool rangeEnd = false;  // the key last returned is one of its range's ends
  uint32_t key = 0;       // key of the part last returned
};

// Rewinds the walk of a source to its start.
void resetRecordWalk(TgxSource* source);
// The next decoded part of the source's walk, or null at its end (the
// source's failed flag tells a damaged record from the end).
const uint8_t* nextWalkRecord(Geodexer* handle, TgxSource* source);

}  // namespace geodex
