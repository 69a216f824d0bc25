// Streams sorted ranges into a fixed output of n ranges by keeping only the
// n - 1 widest gaps between them; the narrower gaps are filled in.
//
// The gaps live in a min-heap by width inside the output array itself
// (output[1..n-1]); output[0] keeps the first lower key. Finishing sorts the
// kept gaps by key and rewrites the array in place as the ranges between
// them.
#include <utility>

#include "inconsistency.h"
#include "range_list.h"

namespace quadix {
namespace {

constexpr KeyRange kNoRange = {QUADIX_NO_KEY, QUADIX_NO_KEY};

// Orders gaps by width; among equally wide gaps the later one (the greater
// lo, as gaps arrive in key order) counts as narrower. So the heap's root is
// the gap to give up first, and on a tie the older gap stays, both against a
// new gap and among the kept ones.
int32_t compareGapWidths(const void* a, const void* b, uintptr_t) {
  const KeyRange& ga = *static_cast<const KeyRange*>(a);
  const KeyRange& gb = *static_cast<const KeyRange*>(b);
  const uint32_t wa = ga.hi - ga.lo;
  const uint32_t wb = gb.hi - gb.lo;
  if (wa != wb) return wa < wb ? -1 : 1;
  return ga.lo > gb.lo ? -1 : (ga.lo < gb.lo ? 1 : 0);
}

bool narrower(const QuadixGapSet& set, const KeyRange& a, const KeyRange& b) {
  return set.compare(&a, &b, set.context) < 0;
}

void siftUp(QuadixGapSet& set, int32_t at) {
  KeyRange* heap = set.heap;
  while (at > 0) {
    const int32_t parent = (at - 1) / 2;
    if (!narrower(set, heap[at], heap[parent])) break;
    std::swap(heap[at], heap[parent]);
    at = parent;
  }
}

void siftDown(QuadixGapSet& set, int32_t at) {
  KeyRange* heap = set.heap;
  for (;;) {
    int32_t narrowest = at;
    for (int32_t child = 2 * at + 1; child <= 2 * at + 2 && child < set.heapCount; ++child) {
      if (narrower(set, heap[child], heap[narrowest])) narrowest = child;
    }
    if (narrowest == at) return;
    std::swap(heap[at], heap[narrowest]);
    at = narrowest;
  }
}

// Keeps the gap when there is room or when it is wider than the narrowest
// kept one (which it then replaces); a gap as wide is newer, so it is dropped.
void offerGap(QuadixGapSet& set, const KeyRange& gap) {
  if (set.heapCount < set.heapCapacity) {
    set.heap[set.heapCount] = gap;
    siftUp(set, set.heapCount++);
  } else if (set.heapCount > 0 && narrower(set, set.heap[0], gap)) {
    set.heap[0] = gap;
    siftDown(set, 0);
  }
}

bool isStarted(const QuadixGapSet& set) { return set.output != nullptr && set.capacity >= 1 && set.compare != nullptr; }

// The heap must be where the start put it and hold no more than it can.
bool isHeapSound(const QuadixGapSet& set) {
  return set.heap == set.output + 1 && set.heapCapacity == set.capacity - 1 && set.heapCount >= 0 &&
         set.heapCount <= set.heapCapacity && set.elementSize == static_cast<int32_t>(sizeof(KeyRange));
}

int32_t compareGapStarts(const void* a, const void* b, uintptr_t) {
  const QuadKey la = static_cast<const KeyRange*>(a)->lo;
  const QuadKey lb = static_cast<const KeyRange*>(b)->lo;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

int32_t startGapReduction(QuadixGapSet* set, KeyRange* output, int32_t n) {
  if (set == nullptr || output == nullptr || n < 1) return -2;
  output[0] = kNoRange;
  *set = QuadixGapSet{};
  set->compare = compareGapWidths;
  set->context = 0;
  set->heap = output + 1;
  set->heapCapacity = n - 1;
  set->heapCount = 0;
  set->elementSize = sizeof(KeyRange);
  set->output = output;
  set->lastHi = QUADIX_NO_KEY;
  set->capacity = n;
  set->added = 0;
  return 1;
}

int32_t addToGapReduction(QuadixGapSet* set, const KeyRange* ranges, int32_t count) {
  if (set == nullptr || count < 0 || (ranges == nullptr && count > 0) || !isStarted(*set)) return -2;
  if (!isHeapSound(*set)) return reportInconsistency();
  if (count == 0) return 0;
  // Check the whole call first so that a refused call adds nothing.
  bool hasPrevious = set->added > 0;
  QuadKey previousHi = set->lastHi;
  for (int32_t i = 0; i < count; ++i) {
    if (!isListRange(ranges[i]) || (hasPrevious && ranges[i].lo <= previousHi)) return -2;
    previousHi = ranges[i].hi;
    hasPrevious = true;
  }
  for (int32_t i = 0; i < count; ++i) {
    const KeyRange& range = ranges[i];
    if (set->added == 0) {
      set->output[0].lo = range.lo;
    } else if (range.lo - set->lastHi > 1) {
      offerGap(*set, {set->lastHi + 1, range.lo - 1});
    }
    set->lastHi = range.hi;
    if (set->added < INT32_MAX) ++set->added;
  }
  return 1;
}

int32_t finishGapReduction(QuadixGapSet* set) {
  if (set == nullptr || !isStarted(*set)) return -2;
  if (!isHeapSound(*set)) return reportInconsistency();
  if (set->added == 0) return 0;
  const int32_t gaps = set->heapCount;
  KeyRange scratch;
  if (FcSort(set->heap, gaps, sizeof(KeyRange), &scratch, compareGapStarts, 0) < 0) {
    return reportInconsistency();
  }
  // Range i runs from the end of gap i - 1 (or the first lower key) to the
  // start of gap i (or the last upper key); gap i sits at output[i + 1].
  KeyRange* output = set->output;
  const auto rangeAt = [&](int32_t i) {
    return KeyRange{i == 0 ? output[0].lo : output[i].hi + 1, i == gaps ? set->lastHi : output[i + 1].lo - 1};
  };
  for (int32_t i = 0; i <= gaps; ++i) {
    if (!isListRange(rangeAt(i))) return -2;
  }
  for (int32_t i = 0; i <= gaps; ++i) output[i] = rangeAt(i);
  const int32_t written = gaps + 1;
  set->heapCount = 0;
  set->added = 0;
  set->lastHi = QUADIX_NO_KEY;
  return written;
}

}  // namespace
}  // namespace quadix

extern "C" {

int32_t QuadixF17(QuadixGapSet* set, KeyRange* output, int32_t n) { return quadix::startGapReduction(set, output, n); }

int32_t QuadixF18(QuadixGapSet* set, const KeyRange* ranges, int32_t count) {
  return quadix::addToGapReduction(set, ranges, count);
}

int32_t QuadixF19(QuadixGapSet* set) { return quadix::finishGapReduction(set); }
}
