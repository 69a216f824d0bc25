#include "range_list.h"

#include <algorithm>

#include "key_layout.h"

namespace quadix {
namespace {

// Its keys follow the level-0 keys directly (0x7fffffff + 1 = 0x80000000).
constexpr int32_t kLevelAfterFinest = 1;

}  // namespace

bool IsListRange(const KeyRange& range) {
  if (range.lo > range.hi) return false;
  const int32_t loLevel = KeyLevel(range.lo);
  const int32_t hiLevel = KeyLevel(range.hi);
  return loLevel >= 0 && (loLevel == hiLevel || hiLevel == kLevelAfterFinest);
}

bool IsStoredRange(const KeyRange& range) {
  if (range.lo > range.hi) return false;
  const int32_t loLevel = KeyLevel(range.lo);
  const int32_t hiLevel = KeyLevel(range.hi);
  return loLevel >= 0 &&
         (loLevel == hiLevel || (loLevel == kFinestLevel && hiLevel == kLevelAfterFinest));
}

int32_t CompareRanges(const void* a, const void* b, uintptr_t) {
  const KeyRange& ra = *static_cast<const KeyRange*>(a);
  const KeyRange& rb = *static_cast<const KeyRange*>(b);
  if (ra.lo != rb.lo) return ra.lo < rb.lo ? -1 : 1;
  if (ra.hi != rb.hi) return ra.hi < rb.hi ? -1 : 1;
  return 0;
}

bool IsSorted(const KeyRange* list, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    if (CompareRanges(&list[i - 1], &list[i], 0) > 0) return false;
  }
  return true;
}

int32_t CheckList(const KeyRange* list, int32_t count) {
  if (count < 0) return -2;
  if (count == 0) return 1;
  if (list == nullptr) return -2;
  if (!std::all_of(list, list + count, IsListRange)) return -1;
  return IsSorted(list, count) ? 1 : 0;
}

int32_t SortRanges(KeyRange* list, int32_t count) {
  if (IsSorted(list, count)) return 1;
  KeyRange scratch;
  return FcSort(list, count, sizeof(KeyRange), &scratch, CompareRanges, 0);
}

int32_t Coalesce(KeyRange* list, int32_t count) {
  MergedRanges merged(list, count);
  int32_t written = 0;
  // Writing never overtakes reading: each merged range consumes at least one.
  for (KeyRange range; merged.Next(range);) list[written++] = range;
  return written;
}

int32_t SortAndCoalesce(KeyRange* list, int32_t count) {
  const int32_t sorted = SortRanges(list, count);
  if (sorted < 0) return sorted;
  return Coalesce(list, count);
}

bool MergedRanges::Next(KeyRange& out) {
  if (next_ >= count_) return false;
  KeyRange range = list_[next_++];
  while (next_ < count_ && Touches(range.hi, list_[next_].lo)) {
    range.hi = std::max(range.hi, list_[next_].hi);
    ++next_;
  }
  out = range;
  return true;
}

void RangeWriter::Append(const KeyRange& range) {
  if (hasPending_ && Touches(pending_.hi, range.lo)) {
    pending_.hi = std::max(pending_.hi, range.hi);
    return;
  }
  Flush();
  pending_ = range;
  hasPending_ = true;
}

void RangeWriter::Flush() {
  if (!hasPending_) return;
  if (count_ < capacity_) out_[count_] = pending_;
  ++count_;
  hasPending_ = false;
}

int64_t RangeWriter::Finish() {
  Flush();
  return count_;
}

}  // namespace quadix

extern "C" {

int32_t QuadixF10(const KeyRange* list, int32_t count) { return quadix::CheckList(list, count); }

int32_t QuadixF11(KeyRange* list, int32_t count) {
  if (quadix::CheckList(list, count) < 0) return -2;
  return quadix::SortRanges(list, count);
}

int32_t QuadixF12(KeyRange* list, int32_t count) {
  if (quadix::CheckList(list, count) < 0) return -2;
  return quadix::SortAndCoalesce(list, count);
}
}
