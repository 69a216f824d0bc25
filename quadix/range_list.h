// Sorted lists of key ranges: validity, order, merging and a writer that keeps
// its output merged.
#ifndef QUADIX_RANGE_LIST_H
#define QUADIX_RANGE_LIST_H

#include <cstdint>

#include "quadix.h"

namespace quadix {

// A range as lists accept it: lo <= hi, both keys valid and of one level, or
// an upper end of level 1 (a merged run of level-0 keys may run on into the
// level-1 keys, which follow them directly).
bool isListRange(const KeyRange& range);

// A range as the byte form stores it: both ends of one level, or a level-0
// lower end with a level-1 upper end.
bool isStoredRange(const KeyRange& range);

// lo <= hi + 1: the range starting at lo overlaps or directly follows one
// ending at hi.
constexpr bool touches(QuadKey hi, QuadKey lo) { return static_cast<uint64_t>(lo) <= static_cast<uint64_t>(hi) + 1u; }

// Order by lo, then hi (unsigned); an FcCompare.
int32_t compareRanges(const void* a, const void* b, uintptr_t context);

// True when every lo is above the previous one, or equal with a hi not below.
bool isSorted(const KeyRange* list, int32_t count);

// 1 sorted and valid, 0 valid but unsorted, -1 a range is invalid, -2 for a
// negative count or a null list with ranges.
int32_t checkList(const KeyRange* list, int32_t count);

// Sorts by lo then hi unless already sorted: 1, or what the sort reports.
int32_t sortRanges(KeyRange* list, int32_t count);

// Merges a sorted list in place, joining overlapping and touching ranges:
// the new count.
int32_t coalesce(KeyRange* list, int32_t count);

// Sorts (when needed) and merges in place: the new count, or a negative sort
// result.
int32_t sortAndCoalesce(KeyRange* list, int32_t count);

// The byte form of the sorted and merged list: the bytes written, or the
// length needed (with 0xff in the first byte) when the buffer is short; -2 for
// bad arguments or ranges, -3 when the working copy cannot be allocated.
int32_t writeRangeBytes(const KeyRange* list, int32_t count, uint8_t* buffer, int32_t length);

// Reads the byte form: the stored count (ranges read only when it fits the
// capacity; otherwise out[0] = {0xffffffff, 0xffffffff}); -5 when the first
// byte is not 0; -2 for bad arguments or a count that the length cannot hold.
int32_t readRangeBytes(KeyRange* out, int32_t capacity, const uint8_t* buffer, int32_t length);

// Reads a sorted list as its merged ranges without changing it.
class MergedRanges {
 public:
  MergedRanges(const KeyRange* list, int32_t count) : list_(list), count_(count) {}
  // The next merged range into out; false at the end.
  bool next(KeyRange& out);

 private:
  const KeyRange* list_;
  int32_t count_;
  int32_t next_ = 0;
};

// Collects ranges appended in order of their lo, joining overlapping and
// touching ones, and writes as many as fit; finish() gives the full count.
class RangeWriter {
 public:
  RangeWriter(KeyRange* out, int32_t capacity) : out_(out), capacity_(capacity) {}
  void append(const KeyRange& range);
  int64_t finish();

 private:
  void flush();

  KeyRange* out_;
  int32_t capacity_;
  int64_t count_ = 0;
  KeyRange pending_{};
  bool hasPending_ = false;
};

}  // namespace quadix

#endif  // QUADIX_RANGE_LIST_H
