// In-place sort and binary search over arrays of fixed-size elements ordered
// by a caller's compare function. Neither allocates: the sort keeps its
// pending partitions on a fixed stack and moves elements through the caller's
// scratch element.
#include <array>
#include <cstring>

#include "arith_internal.h"

namespace fixcalc {

namespace {

constexpr int32_t kBadArgument = -2;

// Partitions shorter than this are left to insertion sort.
constexpr size_t kMinPartition = 7;

// The smaller part of every split is sorted first, so each stacked (larger)
// part is at least twice the size of the next: depth stays below log2(2^31).
constexpr size_t kStackDepth = 32;

class ElementArray {
 public:
  ElementArray(void* base, size_t size, void* scratch, FcCompare compare, uintptr_t context)
      : base_(static_cast<unsigned char*>(base)),
        size_(size),
        scratch_(scratch),
        compare_(compare),
        context_(context) {}

  unsigned char* at(size_t index) const { return base_ + index * size_; }
  int32_t compare(const void* a, const void* b) const { return compare_(a, b, context_); }

  // Byte-wise exchange, so that the scratch element stays free for the pivot.
  void swap(size_t i, size_t j) const {
    if (i == j) return;
    unsigned char* a = at(i);
    unsigned char* b = at(j);
    for (size_t k = 0; k < size_; ++k) {
      const unsigned char t = a[k];
      a[k] = b[k];
      b[k] = t;
    }
  }

  void orderPair(size_t i, size_t j) const {
    if (compare(at(i), at(j)) > 0) swap(i, j);
  }

  // Splits [first, last] (at least kMinPartition elements) around the median
  // of its first, middle and last element; returns the pivot's final index.
  size_t partition(size_t first, size_t last) const {
    const size_t middle = first + (last - first) / 2;
    orderPair(first, middle);
    orderPair(first, last);
    orderPair(middle, last);
    // first <= pivot <= last now bound both scans; park the pivot before last.
    swap(middle, last - 1);
    std::memcpy(scratch_, at(last - 1), size_);
    size_t i = first;
    size_t j = last - 1;
    for (;;) {
      while (compare(at(++i), scratch_) < 0) {
      }
      while (compare(scratch_, at(--j)) < 0) {
      }
      if (i >= j) break;
      swap(i, j);
    }
    swap(i, last - 1);
    return i;
  }

  void insertionSort(size_t first, size_t last) const {
    for (size_t k = first + 1; k <= last; ++k) {
      if (compare(at(k - 1), at(k)) <= 0) continue;
      std::memcpy(scratch_, at(k), size_);
      size_t place = k - 1;
      while (place > first && compare(at(place - 1), scratch_) > 0) --place;
      std::memmove(at(place + 1), at(place), (k - place) * size_);
      std::memcpy(at(place), scratch_, size_);
    }
  }

 private:
  unsigned char* base_;
  size_t size_;
  void* scratch_;
  FcCompare compare_;
  uintptr_t context_;
};

struct Range {
  size_t first;
  size_t last;
};

}  // namespace

int32_t sortElements(void* array, int32_t count, int32_t size, void* scratch, FcCompare compare, uintptr_t context) {
  if (count < 0 || size < 0) return kBadArgument;
  if (count == 0 || size == 0) return 1;  // nothing to order, whatever the pointers
  if (array == nullptr || scratch == nullptr || compare == nullptr) return kBadArgument;
  if (count == 1) return 1;

  const ElementArray elements(array, static_cast<size_t>(size), scratch, compare, context);
  std::array<Range, kStackDepth> pending;
  size_t depth = 0;
  Range range{0, static_cast<size_t>(count) - 1};
  for (;;) {
    while (range.last - range.first + 1 >= kMinPartition) {
      const size_t pivot = elements.partition(range.first, range.last);
      const Range lower{range.first, pivot - 1};
      const Range upper{pivot + 1, range.last};
      const bool lowerIsSmaller = pivot - range.first < range.last - pivot;
      pending[depth++] = lowerIsSmaller ? upper : lower;
      range = lowerIsSmaller ? lower : upper;
    }
    if (range.first < range.last) elements.insertionSort(range.first, range.last);
    if (depth == 0) break;
    range = pending[--depth];
  }
  return 1;
}

int32_t searchSorted(const void* array, int32_t count, int32_t size, const void* probe, FcCompare compare,
                     uintptr_t context, const void** out) {
  if (array == nullptr || probe == nullptr || compare == nullptr || out == nullptr || count < 0 || size < 1) {
    return kBadArgument;
  }
  const auto* base = static_cast<const unsigned char*>(array);
  const auto element = [&](int32_t index) { return base + static_cast<size_t>(index) * size; };
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t order = compare(probe, element(middle), context);
    if (order < 0) {
      high = middle - 1;
    } else if (order > 0) {
      low = middle + 1;
    } else {
      *out = element(middle);
      return 1;
    }
  }
  *out = element(low);
  return 0;
}

}  // namespace fixcalc

extern "C" {

int32_t FcSort(void* array, int32_t count, int32_t size, void* scratch, FcCompare compare, uintptr_t context) {
  return fixcalc::sortElements(array, count, size, scratch, compare, context);
}

int32_t FcSearch(const void* array, int32_t count, int32_t size, const void* probe, FcCompare compare,
                 uintptr_t context, const void** out) {
  return fixcalc::searchSorted(array, count, size, probe, compare, context, out);
}

}  // extern "C"
