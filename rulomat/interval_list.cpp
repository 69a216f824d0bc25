/*
 * Builds the union, intersection and difference of interval lists in memory taken from a RulPool,
 * and merges a list in place. Intersection and difference first make merged copies of both
 * operands, so the inputs stay untouched and the sweeps see sorted, disjoint intervals. Union only
 * interleaves its operands, so both must already be sorted, and its result may overlap until
 * intervalMerge runs. Nothing is released here; results and copies last until the pool is reset or
 * freed.
 */
#include "interval_list.h"

#include <algorithm>

namespace rulomat {

namespace {

bool allocate(RulPool* pool, int64_t count, IntervalList* out) {
  out->count = 0;
  out->items = static_cast<RulInterval*>(
      poolAlloc(pool, static_cast<size_t>(std::max<int64_t>(count, 1)) * sizeof(RulInterval)));
  return out->items != nullptr;
}

bool before(const RulInterval& a, const RulInterval& b) { return a.from < b.from || (a.from == b.from && a.to < b.to); }

// A merged copy, so that intersection and difference see disjoint operands
// even after a union left overlapping intervals.
bool mergedCopy(RulPool* pool, const IntervalList& in, IntervalList* out) {
  if (!allocate(pool, in.count, out)) return false;
  std::copy(in.items, in.items + in.count, out->items);
  out->count = in.count;
  intervalMerge(out);
  return true;
}

}  // namespace

bool intervalUnion(RulPool* pool, const IntervalList& a, const IntervalList& b, IntervalList* out) {
  if (!allocate(pool, static_cast<int64_t>(a.count) + b.count, out)) return false;
  int32_t i = 0, j = 0;
  while (i < a.count || j < b.count) {
    // On a tie the item from a goes first. Testing j first keeps b.items[j] from being read past
    // its end.
    const bool takeA = j == b.count || (i < a.count && !before(b.items[j], a.items[i]));
    out->items[out->count++] = takeA ? a.items[i++] : b.items[j++];
  }
  return true;
}

bool intervalIntersection(RulPool* pool, const IntervalList& aIn, const IntervalList& bIn, IntervalList* out) {
  IntervalList a, b;
  if (!mergedCopy(pool, aIn, &a) || !mergedCopy(pool, bIn, &b)) return false;
  // Each emitted piece moves at least one index on, so the two counts together bound the output.
  if (!allocate(pool, static_cast<int64_t>(a.count) + b.count, out)) return false;
  int32_t i = 0, j = 0;
  while (i < a.count && j < b.count) {
    const RulInterval& x = a.items[i];
    const RulInterval& y = b.items[j];
    if (x.to < y.from) {
      ++i;
    } else if (y.to < x.from) {
      ++j;
    } else {
      out->items[out->count++] = {std::max(x.from, y.from), std::min(x.to, y.to)};
      // The interval that ends first can meet nothing later; on equal ends both move on. [1, 5],
      // [8, 9] against [4, 8] gives [4, 5], then the single moment [8, 8].
      if (x.to <= y.to) ++i;
      if (y.to <= x.to) ++j;
    }
  }
  return true;
}

// Intervals are closed stretches of time: removing [9, 10] from [8, 12]
// leaves [8, 9] and [10, 12], which merge back with [9, 10] since touching
// intervals merge. A remainder that shrank to a single moment is dropped.
bool intervalDifference(RulPool* pool, const IntervalList& aIn, const IntervalList& bIn, IntervalList* out) {
  IntervalList a, b;
  if (!mergedCopy(pool, aIn, &a) || !mergedCopy(pool, bIn, &b)) return false;
  if (!allocate(pool, static_cast<int64_t>(a.count) + b.count, out)) return false;
  int32_t j = 0;
  for (int32_t i = 0; i < a.count; ++i) {
    uint32_t from = a.items[i].from;
    const uint32_t to = a.items[i].to;
    bool cut = false;
    while (j < b.count && b.items[j].to < from) ++j;
    // k runs ahead while j stays, because one interval of b may reach into the next interval of a.
    for (int32_t k = j; k < b.count && b.items[k].from <= to; ++k) {
      if (b.items[k].from > from) out->items[out->count++] = {from, b.items[k].from};
      from = std::max(from, b.items[k].to);
      cut = true;
    }
    // An uncut single moment such as [5, 5] is kept.
    if (cut ? from < to : from <= to) out->items[out->count++] = {from, to};
  }
  return true;
}

void intervalMerge(IntervalList* list) {
  if (list->count == 0) return;
  // After sorting, comparing with the last kept interval is enough: [1, 3], [3, 5], [7, 8] becomes
  // [1, 5], [7, 8].
  std::sort(list->items, list->items + list->count, before);
  int32_t kept = 0;
  for (int32_t i = 1; i < list->count; ++i) {
    RulInterval& current = list->items[kept];
    const RulInterval& next = list->items[i];
    if (next.from <= current.to)
      current.to = std::max(current.to, next.to);
    else
      list->items[++kept] = next;
  }
  list->count = kept + 1;
}

}  // namespace rulomat
