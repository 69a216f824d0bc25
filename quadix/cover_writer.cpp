/*
 * Gathers the ranges a descent emits into the caller's fixed array, then compacts them into a
 * sorted list. Each level has one open run that adjoining ranges extend. When the array fills up
 * it is compacted in place, and once that frees nothing, new runs are only counted.
 */
#include <algorithm>
#include <iterator>

#include "cover.h"

namespace quadix {

CoverWriter::CoverWriter(KeyRange* entries, int32_t capacity) : entries_(entries), capacity_(capacity) {
  std::fill(std::begin(open_), std::end(open_), OpenRun{false, kCountedOnly, 0});
}

void CoverWriter::emit(const KeyRange& range, int32_t level) {
  OpenRun& run = open_[level];
  // A run ending at 11 grows to 15 when 12 to 15 arrives, taking no new entry.
  if (run.open && uint64_t{run.hi} + 1 == range.lo) {
    run.hi = range.hi;
    if (run.index != kCountedOnly) entries_[run.index].hi = range.hi;
    return;
  }
  ++runs_;
  // Set to kCountedOnly before makeRoom runs, whose loop would otherwise search for an entry this
  // run does not have yet and close it.
  run = OpenRun{true, kCountedOnly, range.hi};
  if (count_ == capacity_ && !countOnly_) makeRoom();
  if (count_ == capacity_) {
    ++dropped_;
    return;
  }
  entries_[count_] = range;
  run.index = count_++;
}

void CoverWriter::makeRoom() {
  count_ = QuadixCoverCompact(entries_, count_);
  if (count_ == capacity_) countOnly_ = true;
  // Compaction moved the entries: find each open run again by its last key.
  for (OpenRun& run : open_) {
    if (!run.open || run.index == kCountedOnly) continue;
    run.index = findEntryEndingAt(run.hi);
    // The run now lies inside an entry that ends elsewhere, so the level's next range starts a new
    // run.
    if (run.index == kCountedOnly) run.open = false;
  }
}

// Needs the sorted, disjoint entries that compaction leaves. With entries 4 to 7 and 12 to 20, key
// 7 finds the first, while 15 falls inside the second and gives kCountedOnly.
int32_t CoverWriter::findEntryEndingAt(QuadKey hi) const {
  const KeyRange* begin = entries_;
  const KeyRange* after =
      std::upper_bound(begin, begin + count_, hi, [](QuadKey key, const KeyRange& entry) { return key < entry.lo; });
  if (after == begin || after[-1].hi != hi) return kCountedOnly;
  return static_cast<int32_t>(after - 1 - begin);
}

int32_t CoverWriter::finish() {
  // With runs dropped the entries stay as they are, so that the result
  // still exceeds the capacity and tells the caller the cover is incomplete.
  if (dropped_ == 0) count_ = QuadixCoverCompact(entries_, count_);
  return count_ + dropped_;
}

int32_t coverGeneric(uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount,
                     QuadixClassifier classify, const void* shape) {
  if (classify == nullptr || ranges == nullptr || capacity < 1) return kBadArgument;
  if ((levelMask & kAllLevels) == 0) {
    if (runCount != nullptr) *runCount = 0;
    return 0;
  }
  CoverWriter writer(ranges, capacity);
  const int32_t status = descendCover(levelMask, classify, shape, writer);
  if (status < 0) return status;
  const int32_t result = writer.finish();
  if (runCount != nullptr) *runCount = writer.runs();
  return result;
}

}  // namespace quadix
