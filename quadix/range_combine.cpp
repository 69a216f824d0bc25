/*
 * Computes difference, union and intersection of two sorted range lists in one forward pass over
 * both. combineRanges checks the arguments, wraps each list in an Operand that yields its merged
 * ranges one at a time, and lets the chosen function compare the two current ranges, append
 * results to the RangeWriter and advance. The walks depend on rising order, so unsorted operands
 * are refused up front.
 */
#include <algorithm>

#include "inconsistency.h"
#include "range_list.h"

namespace quadix {
namespace {

bool isSortedOperand(const KeyRange* list, int32_t count) { return checkList(list, count) == 1; }

// Walks the merged ranges of one operand with the current range at hand.
class Operand {
 public:
  // Loads the first range, so live() and current() can be used at once.
  Operand(const KeyRange* list, int32_t count) : ranges_(list, count) { advance(); }
  bool live() const { return live_; }
  KeyRange& current() { return current_; }
  void advance() { live_ = ranges_.next(current_); }

 private:
  MergedRanges ranges_;
  KeyRange current_{};
  bool live_ = false;
};

void differenceOf(Operand& a, Operand& b, RangeWriter& out) {
  while (a.live()) {
    // A reference, because the uncut rest of ra is kept in the operand.
    KeyRange& ra = a.current();
    if (!b.live() || ra.hi < b.current().lo) {
      out.append(ra);
      a.advance();
      continue;
    }
    const KeyRange& rb = b.current();
    if (rb.hi < ra.lo) {
      b.advance();
      continue;
    }
    // rb.lo is above ra.lo here, so the subtraction cannot wrap. Taking {12, 14} from {10, 20}
    // appends {10, 11} and leaves {15, 20} for the next round.
    if (ra.lo < rb.lo) out.append({ra.lo, rb.lo - 1});
    if (rb.hi >= ra.hi) {
      // b stays, as its range may also cut the next one of a.
      a.advance();
    } else {
      ra.lo = rb.hi + 1;
      b.advance();
    }
  }
}

void unionOf(Operand& a, Operand& b, RangeWriter& out) {
  while (a.live() || b.live()) {
    // Ranges go out by rising lo, a first on a tie; overlaps are left to the writer.
    const bool takeA = a.live() && (!b.live() || a.current().lo <= b.current().lo);
    Operand& next = takeA ? a : b;
    out.append(next.current());
    next.advance();
  }
}

void intersectionOf(Operand& a, Operand& b, RangeWriter& out) {
  while (a.live() && b.live()) {
    const KeyRange& ra = a.current();
    const KeyRange& rb = b.current();
    const QuadKey lo = std::max(ra.lo, rb.lo);
    const QuadKey hi = std::min(ra.hi, rb.hi);
    if (lo <= hi) out.append({lo, hi});
    // The range that ends first is used up, while the other may still meet its successor: {10, 20}
    // and {15, 30} give {15, 20}, then only a advances.
    if (ra.hi < rb.hi) {
      a.advance();
    } else if (rb.hi < ra.hi) {
      b.advance();
    } else {
      a.advance();
      b.advance();
    }
  }
}

using Combination = void (*)(Operand&, Operand&, RangeWriter&);

int32_t combineRanges(Combination combine, KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA,
                      const KeyRange* b, int32_t countB) {
  if (capacity < 0 || (out == nullptr && capacity > 0)) return -2;
  if (!isSortedOperand(a, countA) || !isSortedOperand(b, countB)) return -2;
  Operand operandA(a, countA);
  Operand operandB(b, countB);
  RangeWriter writer(out, capacity);
  combine(operandA, operandB, writer);
  const int64_t count = writer.finish();
  // Neither operation can give more ranges than the operands hold together.
  if (count > int64_t{countA} + countB) return reportInconsistency();
  return static_cast<int32_t>(count);
}

}  // namespace
}  // namespace quadix

extern "C" {

int32_t QuadixF13(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                  int32_t countB) {
  return quadix::combineRanges(quadix::differenceOf, out, capacity, a, countA, b, countB);
}

int32_t QuadixF14(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                  int32_t countB) {
  return quadix::combineRanges(quadix::unionOf, out, capacity, a, countA, b, countB);
}

int32_t QuadixF15(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                  int32_t countB) {
  return quadix::combineRanges(quadix::intersectionOf, out, capacity, a, countA, b, countB);
}
}
