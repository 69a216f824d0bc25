/*
 * Puts a caller's array of key ranges in order and merges it in place. The exported functions
 * check the list before they change it, so sorting and merging never see a null list or a range
 * that is turned over. Merging is a single sweep that compares each range with the latest one
 * only, which is why order by lo must come first. MergedRanges does the sweep on a finished array,
 * RangeWriter on ranges handed over one by one.
 */
#include "range_list.h"

#include <algorithm>

#include "key_layout.h"

namespace quadix {
namespace {

// Its keys follow the level-0 keys directly (0x7fffffff + 1 = 0x80000000).
constexpr int32_t kLevelAfterFinest = 1;

}  // namespace

bool isListRange(const KeyRange& range) {
  if (range.lo > range.hi) return false;
  const int32_t loLevel = keyLevel(range.lo);
  const int32_t hiLevel = keyLevel(range.hi);
  return loLevel >= 0 && (loLevel == hiLevel || hiLevel == kLevelAfterFinest);
}

bool isStoredRange(const KeyRange& range) {
  if (range.lo > range.hi) return false;
  const int32_t loLevel = keyLevel(range.lo);
  const int32_t hiLevel = keyLevel(range.hi);
  return loLevel >= 0 && (loLevel == hiLevel || (loLevel == kFinestLevel && hiLevel == kLevelAfterFinest));
}

int32_t compareRanges(const void* a, const void* b, uintptr_t) {
  const KeyRange& ra = *static_cast<const KeyRange*>(a);
  const KeyRange& rb = *static_cast<const KeyRange*>(b);
  if (ra.lo != rb.lo) return ra.lo < rb.lo ? -1 : 1;
  if (ra.hi != rb.hi) return ra.hi < rb.hi ? -1 : 1;
  return 0;
}

bool isSorted(const KeyRange* list, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    if (compareRanges(&list[i - 1], &list[i], 0) > 0) return false;
  }
  return true;
}

int32_t checkList(const KeyRange* list, int32_t count) {
  if (count < 0) return -2;
  if (count == 0) return 1;
  if (list == nullptr) return -2;
  if (!std::all_of(list, list + count, isListRange)) return -1;
  return isSorted(list, count) ? 1 : 0;
}

int32_t sortRanges(KeyRange* list, int32_t count) {
  if (isSorted(list, count)) return 1;
  KeyRange scratch;
  return FcSort(list, count, sizeof(KeyRange), &scratch, compareRanges, 0);
}

int32_t coalesce(KeyRange* list, int32_t count) {
  // Reads and writes the same array, so it must be sorted by now. {1,2}, {3,5}, {9,9} becomes
  // {1,5}, {9,9} and gives 2; the entry past the new count keeps its old value.
  MergedRanges merged(list, count);
  int32_t written = 0;
  // Writing never overtakes reading: each merged range consumes at least one.
  for (KeyRange range; merged.next(range);) list[written++] = range;
  return written;
}

int32_t sortAndCoalesce(KeyRange* list, int32_t count) {
  const int32_t sorted = sortRanges(list, count);
  if (sorted < 0) return sorted;
  return coalesce(list, count);
}

bool MergedRanges::next(KeyRange& out) {
  if (next_ >= count_) return false;
  KeyRange range = list_[next_++];
  while (next_ < count_ && touches(range.hi, list_[next_].lo)) {
    // The maximum matters for nested ranges: after {1,9}, the range {3,4} must not pull hi back to
    // 4.
    range.hi = std::max(range.hi, list_[next_].hi);
    ++next_;
  }
  out = range;
  return true;
}

void RangeWriter::append(const KeyRange& range) {
  if (hasPending_ && touches(pending_.hi, range.lo)) {
    pending_.hi = std::max(pending_.hi, range.hi);
    return;
  }
  flush();
  pending_ = range;
  hasPending_ = true;
}

void RangeWriter::flush() {
  if (!hasPending_) return;
  if (count_ < capacity_) out_[count_] = pending_;
  // Counts ranges that did not fit too, so finish() can exceed the capacity.
  ++count_;
  hasPending_ = false;
}

int64_t RangeWriter::finish() {
  flush();
  return count_;
}

}  // namespace quadix

extern "C" {

int32_t QuadixF10(const KeyRange* list, int32_t count) { return quadix::checkList(list, count); }

int32_t QuadixF11(KeyRange* list, int32_t count) {
  // A result of 0 (valid but unsorted) passes, since sorting is the next step; -1 and -2 both come
  // back as -2.
  if (quadix::checkList(list, count) < 0) return -2;
  return quadix::sortRanges(list, count);
}

int32_t QuadixF12(KeyRange* list, int32_t count) {
  if (quadix::checkList(list, count) < 0) return -2;
  return quadix::sortAndCoalesce(list, count);
}
}
